/*
 * Keeps in memory the versions that a zone's files state, and brings them in line with the folder.
 * refresh lists the devices, drops files that went and reads those whose stat changed; dropFile
 * and addFile do the bookkeeping and must stay mirror images. A version is held once per device,
 * original seq and content, with the list of files that state it, and goes with the last of them.
 * Each name's where map gives a version's position in its versions list, so the two change
 * together, as do the counts in origins_.
 */
#include "platform/cloud/FolderIndex.h"

#include "platform/cloud/FolderLayout.h"
#include "platform/cloud/FolderLog.h"

#include <QScopeGuard>
#include <cerrno>
#include <cstring>

namespace tavlo::cloud {

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

}  // namespace

const FolderIndex::Name* FolderIndex::name(const QString& name) const
{
    const auto it = names_.constFind(name);
    return it == names_.cend() ? nullptr : &*it;
}

const FolderIndex::Origins* FolderIndex::origins(const QString& device) const
{
    const auto it = origins_.constFind(device);
    return it == origins_.cend() ? nullptr : &*it;
}

// dropFile leaves latestSeen_ alone, so the latest stamp of a name stays known after the files
// that stated it are gone.
std::optional<qint64> FolderIndex::latestAt(const QString& name) const
{
    const auto it = latestSeen_.constFind(name);
    return it == latestSeen_.cend() ? std::nullopt : std::optional(*it);
}

// Asks about the segment of that seq, not a snapshot with the same number; an unknown device or
// file counts as not damaged.
bool FolderIndex::damaged(const QString& device, qint64 seq) const
{
    const auto found = devices_.find(device);
    if (found == devices_.end())
        return false;
    const auto file = found->second.files.constFind(FolderFiles::FileKey{seq, false});
    return file != found->second.files.cend() && file->damaged;
}

// Takes in the original seqs of restated versions as well as the file numbers: with files up to 5
// and a held version first written in 7, the answer is 7. Nothing held gives 0.
qint64 FolderIndex::highestSeq(const QString& device) const
{
    qint64 highest = 0;
    const auto found = devices_.find(device);
    if (found != devices_.end() && !found->second.files.isEmpty())
        highest = found->second.files.lastKey().seq;
    if (const auto* seqs = origins(device); seqs && !seqs->isEmpty())
        highest = std::max(highest, seqs->lastKey());
    return highest;
}

// The key must not be held already, which is why take and refresh call dropFile first: the file's
// list of keys is appended to, not replaced. A version another file already states gains this file
// in its list instead of a second entry.
void FolderIndex::addFile(const QString& device, FolderFiles::FileKey key, const FolderFiles::Read& read)
{
    Device& owner = devices_[device];
    // Its snapshot, or any later file: the device has moved on past them.
    if (owner.onTheirWayUpTo > 0
        && (key.seq > owner.onTheirWayUpTo || (key.snapshot && key.seq == owner.onTheirWayUpTo))) {
        // With onTheirWayUpTo at 5, segment 6 or snapshot 5 ends the wait; segment 5 coming back
        // does not.
        owner.onTheirWay.clear();
        owner.onTheirWayUpTo = 0;
    }
    File& file = owner.files[key];
    file.version = read.version;
    file.damaged = read.damaged;
    for (const FolderLine::Parsed& line : read.lines) {
        const FolderLine::Version& v = line.version;
        const VersionKey versionKey{v.origSeq, v.content};
        file.keys.append({v.name, versionKey});
        Name& name = names_[v.name];
        qint64& latest = latestSeen_[v.name];
        latest = std::max(latest, v.stamp.at);
        if (!v.type.isEmpty() && !v.deleted)
            name.type = v.type;
        QHash<VersionKey, qsizetype>& where = name.where[device];
        ++lookedAt_;
        const auto held = where.constFind(versionKey);
        if (held == where.cend()) {
            where.insert(versionKey, name.versions.size());
            name.versions.append(Held{v, {key}});
            // Counted once per version, not per file that states it; dropFile takes it back when
            // the version itself goes.
            ++origins_[device][v.origSeq][v.name];
        } else if (!name.versions[*held].files.contains(key)) {
            name.versions[*held].files.append(key);
        }
    }
}

void FolderIndex::dropFile(const QString& device, FolderFiles::FileKey key)
{
    auto deviceIt = devices_.find(device);
    if (deviceIt == devices_.end())
        return;
    const auto fileIt = deviceIt->second.files.find(key);
    if (fileIt == deviceIt->second.files.end())
        return;
    for (const auto& [nameText, versionKey] : std::as_const(fileIt->keys)) {
        const auto nameIt = names_.find(nameText);
        if (nameIt == names_.end())
            continue;
        Name& name = *nameIt;
        QHash<VersionKey, qsizetype>& where = name.where[device];
        ++lookedAt_;
        const auto found = where.find(versionKey);
        // A file that states one version on two lines has its key listed twice; the second time
        // there is nothing left to take away.
        if (found == where.end() || !name.versions[*found].files.contains(key))
            continue;
        const qsizetype i = *found;
        Held& held = name.versions[i];
        held.files.removeAll(key);
        if (!held.files.isEmpty()) {
            if (held.version.at.fileSeq == key.seq && held.version.at.snapshot == key.snapshot) {
                // Read back from a file that still states it.
                held.version.at.fileSeq = held.files.first().seq;
                held.version.at.snapshot = held.files.first().snapshot;
                // addFile keeps no line number for a further file, so the line becomes unknown. A
                // version read from segment 3 and restated in snapshot 8 points to snapshot 8,
                // line -1, once segment 3 is dropped.
                held.version.at.line = -1;
            }
            continue;
        }
        Origins& seqs = origins_[device];
        const auto seq = seqs.find(versionKey.origSeq);
        // Emptied entries are removed, not left at zero, because highestSeq takes the last key of
        // this map as a seq still in use.
        if (seq != seqs.end() && --(*seq)[nameText] <= 0) {
            seq->remove(nameText);
            if (seq->isEmpty())
                seqs.erase(seq);
        }
        where.erase(found);
        if (where.isEmpty())
            name.where.remove(device);
        // The last version takes the place of the one that goes.
        const qsizetype last = name.versions.size() - 1;
        if (i != last) {
            const Held& moved = name.versions[last];
            // Dropping position 1 of five versions moves position 4 there, so its where entry must
            // change from 4 to 1. This comes before the move, while the key can still be read from
            // the old place.
            name.where[moved.version.stamp.device][VersionKey{moved.version.origSeq, moved.version.content}] = i;
            name.versions[i] = std::move(name.versions[last]);
        }
        name.versions.removeLast();
        if (name.versions.isEmpty())
            names_.erase(nameIt);
    }
    // Erased last, since the loop above walks the keys this entry owns.
    deviceIt->second.files.erase(fileIt);
}

// Remembers which names a vanished file stated, and whether each was a deletion. It must run
// before dropFile, which removes the versions it looks up. refresh calls it in ascending file
// order, so a later file overrides an earlier one: live in segment 3 and deleted in segment 5 is
// noted as deleted.
void FolderIndex::noteOnTheirWay(Device& owner, const QString& device, FolderFiles::FileKey key) const
{
    const auto file = owner.files.constFind(key);
    if (file == owner.files.cend())
        return;
    for (const auto& [nameText, versionKey] : file->keys) {
        const Name* held = name(nameText);
        if (!held)
            continue;
        const auto where = held->where.constFind(device);
        if (where == held->where.cend())
            continue;
        const auto found = where->constFind(versionKey);
        if (found != where->cend() && held->versions[*found].files.contains(key))
            owner.onTheirWay.insert(nameText, held->versions[*found].version.deleted);
    }
    owner.onTheirWayUpTo = std::max(owner.onTheirWayUpTo, key.seq);
}

void FolderIndex::dropDevice(const QString& device)
{
    const auto found = devices_.find(device);
    if (found == devices_.end())
        return;
    // The keys are copied because dropFile erases from the map they come from.
    const QList<FolderFiles::FileKey> keys = found->second.files.keys();
    for (const FolderFiles::FileKey& key : keys)
        dropFile(device, key);
    devices_.erase(device);
    origins_.remove(device);
}

void FolderIndex::take(const QString& device, FolderFiles::FileKey key, const FolderFiles::Read& read)
{
    dropFile(device, key);
    addFile(device, key, read);
}

void FolderIndex::refresh(FolderIo& io, const QString& zoneFolder, std::atomic<qint64>& foldersListed,
                          std::atomic<qint64>& entriesCompared)
{
    const qint64 lookedAtBefore = lookedAt_;
    // The guard adds the entries looked at on each way out, the early return included.
    const auto count = qScopeGuard([&] { entriesCompared += lookedAt_ - lookedAtBefore; });
    ++foldersListed;
    const QString devicesFolder = FolderLayout::devicesFolder(zoneFolder);
    const FolderIo::Listing listing = io.list(devicesFolder);
    if (listing.error && listing.error != ENOENT) {
        // Not a sign of folders gone: the index stays as it is.
        qCWarning(lcFolderCloud) << "Cannot list the devices of a zone:" << errnoText(listing.error);
        return;
    }
    QSet<QString> present;
    for (const QString& device : listing.names) {
        if (!FolderLayout::isDeviceId(device))
            continue;
        const FolderIo::Stat stat = io.lstat(devicesFolder + QLatin1Char('/') + device);
        // A link or a plain file is not put in present, so whatever was held under that device id
        // is dropped at the end.
        if (stat.kind == FolderIo::Kind::link) {
            qCWarning(lcFolderCloud) << "Cannot list a device folder:" << device
                                     << "is a symbolic link, never followed";
            continue;
        }
        if (stat.kind != FolderIo::Kind::directory) {
            if (stat.kind != FolderIo::Kind::missing)
                qCWarning(lcFolderCloud) << "Cannot list a device folder:" << device << "is not a folder";
            else if (stat.error)
                qCWarning(lcFolderCloud) << "Cannot list a device folder:" << device << errnoText(stat.error);
            continue;
        }
        const QString folder = *FolderLayout::deviceFolder(zoneFolder, device);
        ++foldersListed;
        const FolderFiles::Listing files = FolderFiles::list(io, folder);
        if (files.error && files.error != ENOENT) {
            // What was read of it stays until it can be listed again.
            qCWarning(lcFolderCloud) << "Cannot list a device folder:" << device << errnoText(files.error);
            present.insert(device);
            continue;
        }
        present.insert(device);
        Device& known = devices_[device];
        const QList<FolderFiles::FileKey> before = known.files.keys();
        for (const FolderFiles::FileKey& key : before) {
            if (!files.files.contains(key)) {
                noteOnTheirWay(known, device, key);
                dropFile(device, key);
            }
        }
        for (auto it = known.notWhole.begin(); it != known.notWhole.end();)
            it = files.files.contains(it.key()) ? std::next(it) : known.notWhole.erase(it);
        for (auto it = files.files.cbegin(); it != files.files.cend(); ++it) {
            const auto held = known.files.constFind(it.key());
            if (held != known.files.cend() && held->version.sameVersion(it.value()))
                continue;
            const auto waiting = known.notWhole.constFind(it.key());
            // A file found not whole is left alone until its stat changes, so the same partial
            // bytes are not read at each refresh.
            if (waiting != known.notWhole.cend() && waiting->sameVersion(it.value()))
                continue;
            const FolderFiles::Read read = FolderFiles::read(io, folder, device, it.key());
            // Nothing is dropped or noted on a failed read: lines held from before stay, and the
            // file is tried again at the next refresh.
            if (read.outcome == FolderFiles::Read::Outcome::failed) {
                qCWarning(lcFolderCloud) << "Cannot read segment" << it.key().seq << ":" << errnoText(read.error);
                continue;
            }
            for (const QString& skipped : read.skipped)
                qCWarning(lcFolderCloud).noquote() << skipped;
            // Not whole (on its way, or replaced half-way): what it said
            // before goes until it is whole again.
            dropFile(device, it.key());
            if (read.outcome != FolderFiles::Read::Outcome::whole) {
                // The stat noted is the listing's, taken before the read, so a file that grew in
                // between differs next time and is read again. A file that vanished after the
                // listing also lands here, and is forgotten once a listing lacks it.
                known.notWhole.insert(it.key(), it.value());
                continue;
            }
            known.notWhole.remove(it.key());
            if (read.damaged) {
                qCInfo(lcFolderCloud).noquote()
                    << QStringLiteral("Segment %1 of a device arrived with damaged lines; its other lines are taken "
                                      "in, the rest once it arrives whole")
                           .arg(it.key().seq);
            }
            addFile(device, it.key(), read);
        }
    }
    // Collected first and dropped afterwards, since dropDevice erases from the map being walked.
    QStringList gone;
    for (const auto& [device, state] : devices_) {
        if (!present.contains(device))
            gone.append(device);
    }
    for (const QString& device : std::as_const(gone))
        dropDevice(device);
}

}  // namespace tavlo::cloud
