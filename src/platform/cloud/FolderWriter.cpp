/*
 * Writes one call's saves and deletes for a zone as a single new numbered file in this device's
 * folder, and merges such files into a snapshot once there are enough of them. Both paths take
 * their number from the index, the disk and the ledger together, note the file's digest in the
 * ledger before writing it, and then bring index and ledger up to date. Assets go to disk before
 * the file that names them, and merged files are removed only after the snapshot is written.
 * Failures tied to the folder or its space are reported for each record, others for the call.
 */
#include "platform/cloud/FolderWriter.h"

#include "platform/LocalizedFormat.h"
#include "platform/cloud/DeviceLedger.h"
#include "platform/cloud/FolderLayout.h"
#include "platform/cloud/FolderLog.h"
#include "platform/cloud/OwnFileCheck.h"

#include <QSet>
#include <cerrno>
#include <cstring>

namespace tavlo::cloud {

namespace {

// The line counts from 0, so the third change in file 7 of a device gets "<device>:7:2".
QString tagOf(const QString& device, qint64 seq, qsizetype line)
{
    return QStringLiteral("%1:%2:%3").arg(device).arg(seq).arg(line);
}

// The first folder on the way from the root to `path` that is a link,
// relative to the root.
std::optional<QString> linkOnTheWay(FolderIo& io, const QString& root, const QString& path)
{
    // The slash makes this a test for a path inside the root: with root /a/sync, a path in
    // /a/sync2 is not taken for one.
    if (!path.startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    QString relative;
    // Tests one level at a time from the top: for zone/device it looks at zone, then at
    // zone/device. The last part of the path is tested too, the root itself is not.
    for (const QString& part : path.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        relative = relative.isEmpty() ? part : relative + QLatin1Char('/') + part;
        if (io.lstat(root + QLatin1Char('/') + relative).kind == FolderIo::Kind::link)
            return relative;
    }
    return std::nullopt;
}

// The versions held of a name, in the order's terms.
QList<Version> orderedVersions(const FolderIndex::Name& name)
{
    QList<Version> out;
    for (const FolderIndex::Held& h : name.versions)
        out.append(h.version.ordered());
    return out;
}

}  // namespace

// Tells errors that write() reports on each record from those that fail the whole call. EOVERFLOW
// and EFBIG are also set by write() itself, before anything is written, for a number or a size
// beyond what readers take.
bool FolderWriter::isItemError(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EACCES || error == EPERM || error == EROFS || error == ELOOP
           || error == EOVERFLOW || error == EFBIG;
}

// Text for the log. ELOOP, EOVERFLOW and EFBIG have a particular meaning in this class, so they
// get their own words instead of the system's.
QString FolderWriter::errorText(int error)
{
    if (error == ELOOP)
        return QStringLiteral("a folder on the way is a symbolic link, which is never written through");
    if (error == EOVERFLOW)
        return QStringLiteral("this computer's folder holds a file numbered %1, the highest readers take, so no "
                              "later file can be named; remove that stray file")
            .arg(FolderLayout::kMaxSeq);
    if (error == EFBIG)
        return QStringLiteral("the file would be over the %1 bytes readers take").arg(FolderFiles::kMaxFileBytes);
    return QString::fromLocal8Bit(strerror(error));
}

// With bytes, records the file's digest under its name; with null, takes that record back. The
// ledger keeps these notes by generation, so for an index without one nothing is noted.
void FolderWriter::noteOwnFile(const ZoneID& zone, const FolderIndex& index, FolderFiles::FileKey key,
                               const QByteArray* bytes) const
{
    if (!index.generation)
        return;
    const QString name = FolderLayout::segmentFileName(key.seq, key.snapshot);
    if (bytes)
        ledger.noteFile(account, zone.zoneName, *index.generation, device, name, OwnFileCheck::digest(*bytes));
    else
        ledger.forgetFiles(account, zone.zoneName, *index.generation, device, {name});
}

CloudError FolderWriter::itemError(int error, const QString& path) const
{
    // A link below the root makes the folder unusable as a read-only one
    // does. EOVERFLOW: no later file can be named. EFBIG: over what readers take.
    CloudError item = CloudError::make(error == ENOSPC || error == EDQUOT ? CloudError::quotaExceeded
                                       : error == EFBIG                   ? CloudError::limitExceeded
                                                                          : CloudError::permissionFailure);
    // The remedy is added only when the walk finds the link, since its text has to name it.
    // Otherwise the plain permission failure stands.
    if (error == ELOOP) {
        if (const auto link = linkOnTheWay(io, root, path)) {
            item.remedy = localizedFormat(QStringLiteral("cloud.folder.linkInside"),
                                          QStringLiteral("“%@” in the sync folder is a symbolic link, which Tavlo "
                                                         "never writes through. Replace it with a real folder."),
                                          {*link});
        }
    }
    return item;
}

// One above the highest number that the index, the folder on disk or the ledger knows for this
// device. With 4 in the index, 6 on disk and 5 in the ledger the result is 7. Any one of them may
// lag behind the others, and a number used twice would put two contents under one file name.
qint64 FolderWriter::nextSeq(const ZoneID& zone, const QString& zoneFolder, const FolderIndex& index) const
{
    qint64 highest = index.highestSeq(device);
    if (const auto folder = FolderLayout::deviceFolder(zoneFolder, device))
        highest = std::max(highest, FolderFiles::list(io, *folder).maxSeq);
    highest = std::max(highest, ledger.highestWritten(account, zone.zoneName).value(device, 0));
    return highest + 1;
}

// Gives a reason when this device can no longer add files here, or nothing when it can. A folder
// that does not exist yet is no obstacle, as write() creates it.
std::optional<QString> FolderWriter::whyOwnFilesStop(const QString& zoneFolder, const FolderIndex& index) const
{
    const auto folder = FolderLayout::deviceFolder(zoneFolder, device);
    if (!folder)
        return std::nullopt;
    // A link is refused by the write, which the user is told: it is never
    // written through, nor passed by for good.
    const FolderIo::Stat stat = io.lstat(*folder);
    if (stat.kind == FolderIo::Kind::regular || stat.kind == FolderIo::Kind::other)
        return QStringLiteral("its folder there is not a folder");
    if (stat.kind != FolderIo::Kind::directory)
        return std::nullopt;
    // Room for the next file and the snapshot it may make due.
    const qint64 highest = std::max(index.highestSeq(device), FolderFiles::list(io, *folder).maxSeq);
    // If the highest is kMaxSeq - 2, the next file takes kMaxSeq - 1 and a snapshot kMaxSeq, which
    // just fits. From kMaxSeq - 1 on there is no room for both, so it stops there.
    if (highest >= FolderLayout::kMaxSeq - 1)
        return QStringLiteral("it holds a file numbered %1, past which no file can be named").arg(highest);
    return std::nullopt;
}

// Checks every change first, then writes all accepted ones as one file. Refused items go into
// result with their own error. The return value is set only when the call as a whole failed; an
// empty one does not mean that each item was saved. The device must be one the layout has a folder
// for.
std::optional<CloudError> FolderWriter::write(const ZoneID& zone, const QString& zoneFolder, FolderIndex& index,
                                              const QList<Record>& saves, const QList<RecordID>& deletes,
                                              ModifyRecordsResult& result) const
{
    const qint64 seq = nextSeq(zone, zoneFolder, index);
    const QString deviceFolder = *FolderLayout::deviceFolder(zoneFolder, device);
    QList<FolderLine::Version> versions;
    QList<QByteArray> lines;
    QList<Record> accepted;
    QList<RecordID> acceptedDeletes;
    QHash<QString, QByteArray> assets;
    // Stamps given in this call, so two changes of one record in it are
    // ordered as they were asked.
    QHash<QString, qint64> stampedHere;

    // Builds the version for one change, without adding it to the lists. The tag uses
    // versions.size() as the line number, so an accepted version must be appended before the next
    // one is built; a refused one leaves its line number to the next.
    auto version = [&](const QString& name, bool deleted, const QString& type) {
        FolderLine::Version v;
        v.name = name;
        v.deleted = deleted;
        v.type = type;
        v.createdAt = nowMs;
        std::optional<qint64> latest = index.latestAt(name);
        if (const FolderIndex::Name* held = index.name(name)) {
            // A delete comes with an empty type and takes over the one held for the name.
            if (v.type.isEmpty())
                v.type = held->type;
            // The creation time carries over from the version that currently wins, so saving a
            // known record again does not make it look new.
            const auto best = winner(orderedVersions(*held));
            v.createdAt = held->versions[*best].version.createdAt;
        }
        // The index does not yet know the changes of this call, so the later of its stamp and the
        // one given here counts.
        if (stampedHere.contains(name))
            latest = std::max(latest.value_or(stampedHere.value(name)), stampedHere.value(name));
        // Within what readers take: from the epoch to the latest a clock
        // gives, whatever this clock reads.
        v.stamp = VersionStamp{nextStamp(nowMs, latest.value_or(kLowestStamp - 1)), device};
        v.origSeq = seq;
        v.tag = tagOf(device, seq, versions.size());
        return v;
    };
    auto fits = [&](const FolderLine::Version& v, const QByteArray& fields) {
        // Restated in a snapshot, a line gains its origSeq.
        const qint64 restated = qint64(sizeof("{\"origSeq\":,") - 1) + QByteArray::number(seq).size();
        // The added text is counted now, because a line that fits only as first written would
        // later keep its file from being compacted. For seq 120 that is 12 bytes for the key and
        // its signs plus 3 digits, 15 in all.
        return FolderLine::text(v, fields).size() + restated <= FolderLine::kMaxLineBytes;
    };

    for (const Record& record : saves) {
        // A record of another zone is passed by without an entry in result.
        if (record.id.zone != zone)
            continue;
        if (auto naming = checkRecordNaming(record)) {
            result.failedSaves.append({record, *naming});
            continue;
        }
        if (record.estimatedSize() > CloudDatabase::kMaxRecordSize) {
            result.failedSaves.append({record, CloudError::make(CloudError::limitExceeded)});
            continue;
        }
        // Kept apart from the call's assets until the record is accepted, so a record refused
        // below leaves no asset to be written.
        QHash<QString, QByteArray> recordAssets;
        const auto fields = FolderLine::encodeFields(record, recordAssets);
        if (const auto* error = std::get_if<CloudError>(&fields)) {
            result.failedSaves.append({record, *error});
            continue;
        }
        FolderLine::Version v = version(record.id.recordName, false, record.recordType);
        // The record's own type stands, even where the lambda filled an empty one from the index.
        v.type = record.recordType;
        if (!fits(v, std::get<QByteArray>(fields))) {
            qCWarning(lcFolderCloud) << "Refused a save: its line would be over the" << FolderLine::kMaxLineBytes
                                     << "bytes of a line that readers take";
            result.failedSaves.append({record, CloudError::make(CloudError::limitExceeded)});
            continue;
        }
        // Noted only once the save is accepted; a refused change must not push later stamps
        // forward.
        stampedHere.insert(v.name, v.stamp.at);
        assets.insert(recordAssets);
        accepted.append(record);
        lines.append(FolderLine::text(v, std::get<QByteArray>(fields)));
        versions.append(v);
    }
    // Deletes follow all the saves. When one name is in both, its delete has the later line and is
    // stamped with the save's stamp in view. The success loop at the end also relies on this
    // order.
    for (const RecordID& id : deletes) {
        if (id.zone != zone)
            continue;
        if (!isValidRecordName(id.recordName)) {
            result.failedDeletes.append({id, CloudError::make(CloudError::invalidArguments)});
            continue;
        }
        // Written even for a name unknown here: another device may hold it.
        FolderLine::Version v = version(id.recordName, true, {});
        stampedHere.insert(v.name, v.stamp.at);
        acceptedDeletes.append(id);
        lines.append(FolderLine::text(v, {}));
        versions.append(v);
    }
    // Nothing was accepted, so no file is made and the number stays free. The refusals are already
    // in result.
    if (versions.isEmpty())
        return std::nullopt;

    const QByteArray bytes = FolderLine::fileBytes(lines);
    const QString path = deviceFolder + QLatin1Char('/') + FolderLayout::segmentFileName(seq, false);
    // A name or a file readers would skip is never written.
    int error = seq > FolderLayout::kMaxSeq ? EOVERFLOW : bytes.size() > FolderFiles::kMaxFileBytes ? EFBIG : 0;
    // Assets first, then the line: a crash between leaves files nothing
    // names, which compaction removes.
    if (!error)
        error = io.makeDirectories(root, deviceFolder);
    // The assets folder is made only when this call has assets to put there.
    if (!error && !assets.isEmpty())
        error = io.makeDirectories(root, FolderLayout::assetsFolder(deviceFolder));
    // Stops at the first error, which then also keeps the file naming these assets from being
    // written.
    for (auto it = assets.cbegin(); !error && it != assets.cend(); ++it) {
        const QString assetPath = *FolderLayout::assetFile(deviceFolder, it.key());
        // One already there is kept only when it holds these bytes: a
        // damaged copy would make the record unreadable everywhere.
        const FolderIo::Stat stat = io.lstat(assetPath);
        if (stat.kind == FolderIo::Kind::regular && stat.size == it.value().size()) {
            const FolderIo::Read read = io.read(assetPath, CloudDatabase::kMaxAssetFileSize);
            if (read.ok() && read.bytes == it.value())
                continue;
        }
        error = io.writeAtomically(root, assetPath, it.value());
    }
    // Noted before it is written: a kill after the write leaves it known as
    // this computer's (OwnFileCheck).
    if (!error)
        noteOwnFile(zone, index, FolderFiles::FileKey{seq, false}, &bytes);
    // A failed write takes the note back, so the ledger does not claim a file that was not made.
    if (!error) {
        error = io.writeAtomically(root, path, bytes);
        if (error)
            noteOwnFile(zone, index, FolderFiles::FileKey{seq, false}, nullptr);
    }
    if (error) {
        qCWarning(lcFolderCloud) << "Cannot write to the sync folder:" << errorText(error);
        // An error outside the item list fails the call. The accepted changes are then not listed
        // in result, neither as saved nor as failed.
        if (!isItemError(error))
            return CloudError::make(CloudError::networkFailure);
        // The assets folder is the deepest one used here, so walking to it passes the zone's and
        // the device's folder too and finds a link at any of these levels.
        const CloudError failed = itemError(error, FolderLayout::assetsFolder(deviceFolder));
        for (const Record& record : std::as_const(accepted))
            result.failedSaves.append({record, failed});
        for (const RecordID& id : std::as_const(acceptedDeletes))
            result.failedDeletes.append({id, failed});
        return std::nullopt;
    }

    // Builds what reading the new file would give from the lines at hand, so the index learns of
    // it without a read. The stat has to be taken after the write, as it describes the file now on
    // disk.
    FolderFiles::Read written;
    written.outcome = FolderFiles::Read::Outcome::whole;
    written.version = io.lstat(path);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto parsed = FolderLine::parse(lines[i], device, seq, false, int(i));
        if (auto* line = std::get_if<FolderLine::Parsed>(&parsed))
            written.lines.append(std::move(*line));
    }
    index.take(device, FolderFiles::FileKey{seq, false}, written);
    // nextSeq() reads this number back, so the next file is numbered above it even if this one is
    // missing from the folder by then.
    ledger.noteWritten(account, zone.zoneName, index.generation.value_or(QString()), device, seq);
    // accepted[i] and versions[i] belong together because saves were appended before deletes and
    // both lists grew in step. With two saves and one delete, versions 0 and 1 are the saves and 2
    // is the delete.
    for (qsizetype i = 0; i < accepted.size(); ++i) {
        Record saved = accepted[i];
        saved.changeTag = versions[i].tag;
        saved.creationDate = QDateTime::fromMSecsSinceEpoch(versions[i].createdAt, Qt::UTC);
        saved.modificationDate = QDateTime::fromMSecsSinceEpoch(versions[i].stamp.at, Qt::UTC);
        saved.lastModifiedBy = device;
        result.savedRecords.append(std::move(saved));
    }
    result.deletedRecordIDs.append(acceptedDeletes);
    return std::nullopt;
}

// Merges this device's plain files, and some of its snapshots, into one new snapshot that keeps
// one version of each record. Runs once there are more than afterSegments plain files: with 8, the
// ninth makes it due. Each return before the snapshot is written leaves the files as they were, so
// a later call can try again.
void FolderWriter::compactIfDue(const ZoneID& zone, const QString& zoneFolder, FolderIndex& index,
                                int afterSegments) const
{
    const auto ownIt = index.devices().find(device);
    const auto folder = FolderLayout::deviceFolder(zoneFolder, device);
    if (ownIt == index.devices().end() || !folder)
        return;
    const auto& files = ownIt->second.files;
    QList<FolderFiles::FileKey> plain;
    QList<FolderFiles::FileKey> snapshots;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        (it.key().snapshot ? snapshots : plain).append(it.key());
    if (plain.size() <= afterSegments)
        return;
    // A snapshot would lose for good what has not arrived whole of a file
    // it stands for.
    if (std::any_of(files.cbegin(), files.cend(), [](const FolderIndex::File& f) { return f.damaged; })) {
        qCWarning(lcFolderCloud) << "Compaction put off: a segment of this device is damaged in this copy";
        return;
    }
    // The files merged: the plain ones, and the newest snapshots while each
    // is not much larger than what is merged so far.
    QList<FolderFiles::FileKey> merged = plain;
    // Example: the plain files hold 10 lines. A newest snapshot of 15 is within twice that and
    // joins, making 25; the next, with 60, is over 50 and ends the loop. Older snapshots behind it
    // are not looked at. Large snapshots are thus not rewritten for a few new lines.
    qsizetype mergedLines = 0;
    for (const FolderFiles::FileKey& key : plain)
        mergedLines += files.value(key).keys.size();
    for (auto it = snapshots.crbegin(); it != snapshots.crend(); ++it) {
        const qsizetype lines = files.value(*it).keys.size();
        if (lines > 2 * mergedLines)
            break;
        merged.append(*it);
        mergedLines += lines;
    }
    // Of each record they hold, this device's winner among their versions.
    QHash<QString, QList<const FolderIndex::Held*>> byName;
    // One version can be stated by several merged files. This set lets it into byName once.
    QSet<const FolderIndex::Held*> named;
    const QSet<FolderFiles::FileKey> mergedSet(merged.cbegin(), merged.cend());
    for (const FolderFiles::FileKey& key : merged) {
        // Follows each entry to its version: the name, then this device's part of where, then the
        // position in versions. An entry the index no longer leads to is left out.
        for (const auto& [name, versionKey] : files.value(key).keys) {
            const FolderIndex::Name* held = index.name(name);
            if (!held)
                continue;
            const auto own = held->where.constFind(device);
            if (own == held->where.cend())
                continue;
            const auto at = own->constFind(versionKey);
            if (at == own->cend())
                continue;
            // These pointers reach into the index and hold only while it is unchanged. Their last
            // use is in the reading loop below, before the snapshot is taken into the index.
            const FolderIndex::Held* h = &held->versions[*at];
            if (!named.contains(h)) {
                named.insert(h);
                byName[name].append(h);
            }
        }
    }
    // Grouped by file so that each file is read once, however many winners it supplies.
    QMap<FolderFiles::FileKey, QList<const FolderIndex::Held*>> byFile;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        QList<Version> ordered;
        for (const FolderIndex::Held* h : it.value())
            ordered.append(h->version.ordered());
        const FolderIndex::Held* best = it.value()[*winner(ordered)];
        // Read from a merged file that states it.
        const auto from = std::find_if(best->files.cbegin(), best->files.cend(),
                                       [&mergedSet](const FolderFiles::FileKey& k) { return mergedSet.contains(k); });
        byFile[from == best->files.cend() ? best->files.first() : *from].append(best);
    }
    QList<std::pair<std::pair<qint64, int>, QByteArray>> kept;
    for (auto it = byFile.cbegin(); it != byFile.cend(); ++it) {
        const FolderFiles::Read read = FolderFiles::read(io, *folder, device, it.key());
        // A file left out here would lose its records when the merged files are removed, so one
        // that does not read whole ends the compaction.
        if (read.outcome != FolderFiles::Read::Outcome::whole || read.damaged) {
            qCWarning(lcFolderCloud) << "Compaction put off: a segment of this device cannot be read";
            return;
        }
        for (const FolderIndex::Held* h : it.value()) {
            // The origSeq alone is not enough, since all changes of one call share it; name and
            // content tell them apart.
            const auto line = std::find_if(read.lines.cbegin(), read.lines.cend(), [h](const FolderLine::Parsed& l) {
                return l.version.origSeq == h->version.origSeq && l.version.content == h->version.content
                       && l.version.name == h->version.name;
            });
            if (line == read.lines.cend()) {
                qCWarning(lcFolderCloud) << "Compaction put off: an entry is not where the index says";
                return;
            }
            // Sorted by origSeq, then by line in the file read, so older changes come first and
            // those written together keep their order.
            kept.append({{line->version.origSeq, int(line - read.lines.cbegin())}, FolderLine::restated(*line)});
        }
    }
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QByteArray> lines;
    for (const auto& [order, line] : kept)
        lines.append(line);
    // Taken while the merged files are still there, so the snapshot's number is above all of
    // theirs.
    const qint64 seq = nextSeq(zone, zoneFolder, index);
    const QByteArray bytes = FolderLine::fileBytes(lines);
    // A snapshot readers would skip would take with it the files it stands for.
    const bool lineTooLong = std::any_of(
        lines.cbegin(), lines.cend(), [](const QByteArray& line) { return line.size() > FolderLine::kMaxLineBytes; });
    if (seq > FolderLayout::kMaxSeq || lineTooLong || bytes.size() > FolderFiles::kMaxFileBytes) {
        qCWarning(lcFolderCloud) << "Compaction put off: the snapshot would be one readers skip:"
                                 << (lineTooLong ? QStringLiteral("a line over the bytes readers take")
                                                 : errorText(seq > FolderLayout::kMaxSeq ? EOVERFLOW : EFBIG));
        return;
    }
    const QString path = *folder + QLatin1Char('/') + FolderLayout::segmentFileName(seq, true);
    // Noted first and taken back on failure, as in write(). A failed write returns with the merged
    // files still in place.
    noteOwnFile(zone, index, FolderFiles::FileKey{seq, true}, &bytes);
    if (const int error = io.writeAtomically(root, path, bytes)) {
        noteOwnFile(zone, index, FolderFiles::FileKey{seq, true}, nullptr);
        qCWarning(lcFolderCloud) << "Cannot write a snapshot:" << errorText(error);
        return;
    }
    FolderFiles::Read written = FolderFiles::read(io, *folder, device, FolderFiles::FileKey{seq, true});
    if (written.outcome == FolderFiles::Read::Outcome::whole)
        index.take(device, FolderFiles::FileKey{seq, true}, written);
    ledger.noteWritten(account, zone.zoneName, index.generation.value_or(QString()), device, seq);
    // Only now may the files it stands for go. A reader the removals reach
    // before the snapshot lacks their versions until it arrives.
    QStringList removed;
    for (const FolderFiles::FileKey& key : std::as_const(merged)) {
        removed.append(FolderLayout::segmentFileName(key.seq, key.snapshot));
        io.remove(root, *folder + QLatin1Char('/') + removed.last());
        index.forget(device, key);
    }
    if (index.generation)
        ledger.forgetFiles(account, zone.zoneName, *index.generation, device, removed);
    // Assets no version of this device names any more.
    QSet<QString> referenced;
    // Has to run after the merged files are forgotten: before that, versions only they stated
    // would still count and keep their assets.
    for (const FolderIndex::Name& name : index.names()) {
        for (const FolderIndex::Held& h : name.versions) {
            // The folder cleaned below is this device's own, so versions stamped by other devices
            // do not keep anything in it.
            if (h.version.stamp.device != device)
                continue;
            for (const FolderLine::AssetSpec& asset : h.version.assets)
                referenced.insert(asset.sha256);
        }
    }
    const QString assets = FolderLayout::assetsFolder(*folder);
    for (const QString& name : io.list(assets).names) {
        // Assets are stored under their hash. A file with any other kind of name was not put there
        // as one and is left alone.
        if (FolderLayout::isSha256Hex(name) && !referenced.contains(name))
            io.remove(root, assets + QLatin1Char('/') + name);
    }
    qCInfo(lcFolderCloud) << "Compacted" << zone.zoneName << "into snapshot" << seq << "with" << lines.size()
                          << "entries from" << merged.size() << "files";
}

}  // namespace tavlo::cloud
