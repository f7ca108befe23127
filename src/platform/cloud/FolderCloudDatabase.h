#pragma once

#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/FolderIo.h"
#include "platform/cloud/FolderLine.h"

#include <memory>

namespace tavlo {
class Clock;
class SerialQueue;
}  // namespace tavlo

namespace tavlo::cloud {

class DeviceLedger;

// The private database of the account a folder holds, as one device sees it.
// The folder is mirrored between computers by a file-sync tool of the user's,
// so no file is ever written by two devices (FolderLayout): each device
// appends immutable files of its own, one per modifyRecords call, and every
// device reads everyone's.
//
// The folder keeps versions; the one order picks among them. Every line of
// every whole file is a version of one record (FolderLine), held while a
// file states it (FolderIndex): files are taken in any order, and nothing
// waits for a file that may never come. A record's current value is
// VersionOrder's winner over the versions held; a reader is given, whenever
// a version of a record is news to its token, what RecordVersions gives of
// it now (FolderPages): a deletion alone, else every device's newest
// version, so a text's name and words are settled apart by the caller. A
// version whose asset has not arrived whole is owed to the reader until it
// has, holding back nothing else. Every save and deletion goes in, stamped
// after every version of its record held here (FolderWriter); none is
// refused for what this copy holds or lacks. A device compacts its files
// into snapshots that restate its newest version of each record, deletions
// for good. Only zone.json tells of a zone started again (a generation
// other than a token's).
//
// All file work runs on SerialQueue::named("com.tavlo.cloud.folder") (or the
// queue given: a test's computers each their own); the futures complete
// there. The clock, the io and a given queue must outlive the database.
class FolderCloudDatabase final : public CloudDatabase {
public:
    // `ledger`: where this computer keeps what it wrote into the folder and
    // the id it took there (none: in memory, for this database only).
    // `staging`: where fetched assets are copied (none: one of its own in the
    // standard place, over `clock`).
    FolderCloudDatabase(QString root, QString deviceId, const Clock& clock,
                        std::shared_ptr<FolderIo> io = FolderIo::standard(),
                        std::shared_ptr<DeviceLedger> ledger = nullptr, SerialQueue* workQueue = nullptr,
                        std::shared_ptr<AssetStaging> staging = nullptr);
    ~FolderCloudDatabase() override;

    // The id it writes under now: the given one until this computer's files
    // in the folder could not be continued. Any thread.
    QString deviceId() const override;
    QFuture<CloudResult<AccountInfo>> account() override;
    QFuture<CloudResult<SaveZonesResult>> saveZones(const QList<ZoneID>& zones) override;
    QFuture<CloudResult<DatabaseChanges>> fetchDatabaseChanges(const std::optional<QByteArray>& token) override;
    QFuture<CloudResult<ZoneChanges>> fetchZoneChanges(const ZoneID& zone, const std::optional<QByteArray>& token,
                                                       int maxRecords) override;
    QFuture<CloudResult<ModifyRecordsResult>> modifyRecords(const QList<Record>& saves,
                                                            const QList<RecordID>& deletes) override;
    QFuture<CloudResult<ZoneHoldings>> fetchHoldings(const ZoneID& zone, bool withVersions) override;
    BatchLimits limits() const override;
    std::shared_ptr<AssetStaging> assetStaging() const override;

    const QString& root() const;
    QString place() const override { return root(); }

    // What reading has cost this database so far, for tests: entries looked
    // at while taking lines in and choosing what pages give, the asset
    // copies made for the caller, and the folders listed.
    struct ReadWork {
        qint64 entriesCompared = 0;
        qint64 assetFilesCopied = 0;
        qint64 assetBytesCopied = 0;
        qint64 mostAssetBytesInAPage = 0;
        qint64 foldersListed = 0;
    };
    ReadWork readWork() const;

    // Past how many segments of its own in a zone this device compacts
    // (kCompactAfterSegments); a test sets a small world that compacts soon.
    void setCompactAfterSegments(int segments);

    // How many records and segments one reader's token may owe (about 100
    // bytes each, well within what a token may hold): a segment that would
    // take a page past it waits, with its device's later files, as they did
    // before anything was owed. A test sets a small one.
    void setMaxOwed(qsizetype items);
    static constexpr qsizetype kMaxOwed = 4000;

    static constexpr int kCompactAfterSegments = 256;
    static constexpr qint64 kMaxLineBytes = FolderLine::kMaxLineBytes;
    // What one page copies of assets at most: what one send may carry.
    static constexpr qint64 kMaxAssetBytesInAPage = BatchLimits{}.maxAssetBytes;
    // What a database made from now on starts with in place of
    // kCompactAfterSegments: a world of many databases that forces
    // compaction often. Process-wide; set it while no database works.
    static void setDefaultCompactAfterSegments(int segments);

    static SerialQueue& queue();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace tavlo::cloud
