#pragma once

#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/FolderIndex.h"

#include <QString>
#include <optional>

namespace tavlo::cloud {

class DeviceLedger;

// This device's writes into a zone of the sync folder: each call's saves
// and deletions as one new file of its own, and the compaction of its files.
//
// Every save and deletion goes in: none is refused for what this copy of
// the folder holds or lacks. Each is a version stamped after every version
// of its record held here (VersionOrder's nextStamp), so it is the newest
// of them; the order settles it against what others wrote meanwhile.
// Assets are written before the line that names them. A file seq is never
// used twice: the next is past every file of this device ever seen here
// and every one it noted as written. Used on the folder's queue.
struct FolderWriter {
    QString root;
    QString device;
    QString account;
    FolderIo& io;
    DeviceLedger& ledger;
    qint64 nowMs = 0;

    // Writes the zone's part of a modifyRecords into `result`; an error for
    // the whole operation (the folder cannot be reached at all) or none.
    std::optional<CloudError> write(const ZoneID& zone, const QString& zoneFolder, FolderIndex& index,
                                    const QList<Record>& saves, const QList<RecordID>& deletes,
                                    ModifyRecordsResult& result) const;

    // Past `afterSegments` files of its own since its last snapshot, this
    // device restates its newest version of each record they hold in a new
    // snapshot and removes them; snapshots are merged when the newest is
    // not much smaller than the one before, so each version is rewritten a
    // few times over the years, not at every compaction. Deletions stay for
    // good.
    void compactIfDue(const ZoneID& zone, const QString& zoneFolder, FolderIndex& index, int afterSegments) const;

    // The seq this device writes next in the zone; past FolderLayout::kMaxSeq
    // when no more can be named.
    qint64 nextSeq(const ZoneID& zone, const QString& zoneFolder, const FolderIndex& index) const;
    // Why this device's next file in the zone would be one that readers never
    // take, or none: its folder there is no folder, or holds a file numbered
    // so high that no file, or no snapshot after it, can be named.
    std::optional<QString> whyOwnFilesStop(const QString& zoneFolder, const FolderIndex& index) const;

    // The error of an item whose write on the way to `path` failed with
    // `error`; a link there is a stall only the user can mend: it is named.
    CloudError itemError(int error, const QString& path) const;
    // Whether a write failing with `error` fails its items (the place can't
    // be written now), not the whole operation.
    static bool isItemError(int error);
    static QString errorText(int error);

    // A file of this device's is noted in the ledger before it is written
    // (`bytes`), and forgotten when its write failed (none), so that a file
    // under its id that it did not write is known (OwnFileCheck).
    void noteOwnFile(const ZoneID& zone, const FolderIndex& index, FolderFiles::FileKey key,
                     const QByteArray* bytes) const;
};

}  // namespace tavlo::cloud
