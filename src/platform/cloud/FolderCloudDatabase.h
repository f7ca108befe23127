#pragma once

#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/FolderIo.h"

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
// appends immutable segments of its own, one per modifyRecords call, and
// every device reads everyone's.
//
// Every entry names what its writer had taken in ("seen": the highest
// origSeq per other device; origSeq being the seq of the segment that first
// held the entry): a save its base and what the base had seen, a deletion
// everything of the name its copy held. An entry no other supersedes (by
// "seen", or a later one of its own device) is a head. Two computers that
// change one record before each other's files arrive leave two heads; a
// fetch delivers every head, never two of one name in one page, so the
// receiver's own rules settle the crossing. A save must name a live head as
// its base, else the record changed. Lines written before "seen" existed
// supersede every entry of a lower (modifiedAt, deviceId, origSeq), as they
// always did, but an entry written after them. The index of heads is built
// once per database and refreshed at the start of every call but the fetch of
// the next page of a page that said more is coming; a missing seq or a
// segment without its end line is waited for, never skipped, and so is a
// device whose files fall below what was read; a device with no files here
// (its folder removed with a retired computer) never is. A file that ends
// with its end line is all there: a line of it that did not arrive whole,
// and a record whose asset has not (on its way, short, damaged), are owed to
// the reader by its token and given once they arrive whole, holding back
// nothing else. A zone token is the seq read per device and the zone's
// generation; a page ends on a segment boundary. Only zone.json tells of a
// zone started again (a generation other than the one read), never files
// missing from a copy. A device with more than kCompactAfterSegments segments
// in a zone writes a snapshot of its own heads, deletions included for good,
// and removes its older files but the newest segment.
//
// A device never writes a file that readers would not reach: when its own
// files in a zone cannot be continued (a gap below its newest, its folder
// gone or its files ending below what it wrote there, a file numbered as
// high as readers take), it takes a new id for the account, kept in the
// DeviceLedger, and starts at 1. When its files no longer hold what it wrote
// there, a fetch of the database changes tells the zone as deleted, once per
// token, so that its services send everything again.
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
    BatchLimits limits() const override;
    std::shared_ptr<AssetStaging> assetStaging() const override;

    const QString& root() const;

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
    static constexpr qint64 kMaxLineBytes = 4 * 1024 * 1024;
    // A snapshot holds every record a device wins; far above any real one.
    static constexpr qint64 kMaxSegmentBytes = 512LL * 1024 * 1024;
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
