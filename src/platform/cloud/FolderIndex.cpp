#include "platform/cloud/FolderIndex.h"

#include "platform/cloud/FolderLayout.h"
#include "platform/cloud/FolderLog.h"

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

const QMap<qint64, QSet<QString>>* FolderIndex::origins(const QString& device) const
{
    const auto it = origins_.constFind(device);
    return it == origins_.cend() ? nullptr : &*it;
}

std::optional<qint64> FolderIndex::latestAt(const QString& name) const
{
    const Name* held = this->name(name);
    if (!held || held->versions.isEmpty())
        return std::nullopt;
    qint64 latest = held->versions.first().version.stamp.at;
    for (const Held& v : held->versions)
        latest = std::max(latest, v.version.stamp.at);
    return latest;
}

bool FolderIndex::damaged(const QString& device, qint64 seq) const
{
    const auto found = devices_.find(device);
    if (found == devices_.end())
        return false;
    const auto file = found->second.files.constFind(FolderFiles::FileKey{seq, false});
    return file != found->second.files.cend() && file->damaged;
}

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

void FolderIndex::addFile(const QString& device, FolderFiles::FileKey key, const FolderFiles::Read& read)
{
    Device& owner = devices_[device];
    // Its snapshot, or any later file: the device has moved on past them.
    if (owner.onTheirWayUpTo > 0
        && (key.seq > owner.onTheirWayUpTo || (key.snapshot && key.seq == owner.onTheirWayUpTo))) {
        owner.onTheirWay.clear();
        owner.onTheirWayUpTo = 0;
    }
    File& file = owner.files[key];
    file.version = read.version;
    file.damaged = read.damaged;
    for (const FolderLine::Parsed& line : read.lines) {
        const FolderLine::Version& v = line.version;
        file.keys.append({v.name, v.content});
        Name& name = names_[v.name];
        if (!v.type.isEmpty() && !v.deleted)
            name.type = v.type;
        auto held = std::find_if(name.versions.begin(), name.versions.end(), [&v](const Held& h) {
            return h.version.origSeq == v.origSeq && h.version.content == v.content
                   && h.version.stamp.device == v.stamp.device;
        });
        if (held == name.versions.end()) {
            name.versions.append(Held{v, {key}});
            origins_[device][v.origSeq].insert(v.name);
        } else if (!held->files.contains(key)) {
            held->files.append(key);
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
    for (const auto& [nameText, content] : std::as_const(fileIt->keys)) {
        const auto nameIt = names_.find(nameText);
        if (nameIt == names_.end())
            continue;
        QList<Held>& versions = nameIt->versions;
        for (qsizetype i = 0; i < versions.size(); ++i) {
            Held& held = versions[i];
            if (held.version.stamp.device != device || held.version.content != content || !held.files.contains(key))
                continue;
            held.files.removeAll(key);
            if (held.files.isEmpty()) {
                auto& seqs = origins_[device];
                auto seq = seqs.find(held.version.origSeq);
                const bool sameSeqElsewhere = std::any_of(versions.cbegin(), versions.cend(), [&](const Held& other) {
                    return &other != &held && other.version.stamp.device == device
                           && other.version.origSeq == held.version.origSeq;
                });
                if (seq != seqs.end() && !sameSeqElsewhere) {
                    seq->remove(nameText);
                    if (seq->isEmpty())
                        seqs.erase(seq);
                }
                versions.removeAt(i);
            } else if (held.version.at.fileSeq == key.seq && held.version.at.snapshot == key.snapshot) {
                // Read back from a file that still states it.
                held.version.at.fileSeq = held.files.first().seq;
                held.version.at.snapshot = held.files.first().snapshot;
                held.version.at.line = -1;
            }
            break;
        }
        if (versions.isEmpty())
            names_.erase(nameIt);
    }
    deviceIt->second.files.erase(fileIt);
}

void FolderIndex::noteOnTheirWay(Device& owner, const QString& device, FolderFiles::FileKey key) const
{
    const auto file = owner.files.constFind(key);
    if (file == owner.files.cend())
        return;
    for (const auto& [nameText, content] : file->keys) {
        const Name* held = name(nameText);
        if (!held)
            continue;
        for (const Held& h : held->versions) {
            if (h.version.stamp.device == device && h.version.content == content && h.files.contains(key)) {
                owner.onTheirWay.insert(nameText, h.version.deleted);
                break;
            }
        }
    }
    owner.onTheirWayUpTo = std::max(owner.onTheirWayUpTo, key.seq);
}

void FolderIndex::dropDevice(const QString& device)
{
    const auto found = devices_.find(device);
    if (found == devices_.end())
        return;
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

void FolderIndex::refresh(FolderIo& io, const QString& zoneFolder, std::atomic<qint64>& foldersListed)
{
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
        for (auto it = files.files.cbegin(); it != files.files.cend(); ++it) {
            const auto held = known.files.constFind(it.key());
            if (held != known.files.cend() && held->version.sameVersion(it.value()))
                continue;
            const FolderFiles::Read read = FolderFiles::read(io, folder, device, it.key());
            if (read.outcome == FolderFiles::Read::Outcome::failed) {
                qCWarning(lcFolderCloud) << "Cannot read segment" << it.key().seq << ":" << errnoText(read.error);
                continue;
            }
            for (const QString& skipped : read.skipped)
                qCWarning(lcFolderCloud).noquote() << skipped;
            // Not whole (on its way, or replaced half-way): what it said
            // before goes until it is whole again.
            dropFile(device, it.key());
            if (read.outcome != FolderFiles::Read::Outcome::whole)
                continue;
            if (read.damaged) {
                qCInfo(lcFolderCloud).noquote()
                    << QStringLiteral("Segment %1 of a device arrived with damaged lines; its other lines are taken "
                                      "in, the rest once it arrives whole")
                           .arg(it.key().seq);
            }
            addFile(device, it.key(), read);
        }
    }
    QStringList gone;
    for (const auto& [device, state] : devices_) {
        if (!present.contains(device))
            gone.append(device);
    }
    for (const QString& device : std::as_const(gone))
        dropDevice(device);
}

}  // namespace tavlo::cloud
