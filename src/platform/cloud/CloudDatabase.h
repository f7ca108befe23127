#pragma once

#include "platform/cloud/CloudError.h"
#include "platform/cloud/Record.h"
#include "platform/cloud/RecordIdentity.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace tavlo::cloud {

class AssetStaging;

// The outcome of an asynchronous call: a value, or the error that ended the
// operation. Failures travel here; no exception crosses a future.
template <class T>
struct CloudResult {
    std::optional<T> value;
    std::optional<CloudError> error;

    static CloudResult success(T v) { return CloudResult{std::move(v), std::nullopt}; }
    static CloudResult failure(CloudError e) { return CloudResult{std::nullopt, std::move(e)}; }
    bool ok() const { return value.has_value() && !error; }
};

enum class AccountStatus { couldNotDetermine, available, restricted, noAccount, temporarilyUnavailable };

struct AccountInfo {
    AccountStatus status = AccountStatus::couldNotDetermine;
    QString accountId;  // set only when available
    // Other ids the same account was started under (two computers that each
    // started it): a change from one of them to accountId is no switch.
    QStringList aliases = {};
};

// How much one modifyRecords call may carry; beyond it the whole call fails
// with limitExceeded.
struct BatchLimits {
    int maxRecords = 200;
    qint64 maxRecordBytes = 4 * 1024 * 1024;
    qint64 maxAssetBytes = 20 * 1024 * 1024;

    friend bool operator==(const BatchLimits&, const BatchLimits&) = default;
};

struct ZoneFailure {
    ZoneID zone;
    CloudError error;
};

struct SaveZonesResult {
    QList<ZoneID> savedZones;
    QList<ZoneFailure> failedZones;
};

enum class ZoneDeletionReason { deleted, purged, encryptedDataReset };

struct DeletedZone {
    ZoneID zone;
    ZoneDeletionReason reason = ZoneDeletionReason::deleted;
};

// What changed in the database since a token: the zones with changes (every
// zone present when there was no token), the zones removed, and the token to
// ask with next time.
struct DatabaseChanges {
    QList<ZoneID> modifiedZones;
    QList<DeletedZone> deletedZones;
    QByteArray token;
};

struct RecordDeletion {
    RecordID id;
    QString recordType;
};

// One page of a zone's changes since a token: for each record with news, its
// whole state now: its deletion alone (with its record type), or the versions
// a reader needs to settle it, the current one last (the folder gives each
// device's newest; a backend of one version per record gives that one).
struct ZoneChanges {
    QList<Record> modifications;
    QList<RecordDeletion> deletions;
    QByteArray token;
    bool moreComing = false;
    // This device's own records the database no longer holds whole (an
    // asset of theirs gone from the folder): the engine sends them again.
    QList<RecordID> sendAgain;
};

// What a zone holds now, whatever any token was given: the names whose
// record is live and those whose record is deleted, and, when asked for,
// every version a reader would be given of the live ones that is there whole
// (their fields; asset fields name no file): a version whose asset is missing
// or damaged is not held. A computer compares what it holds with this, not
// with marks of its own, to send what the zone lacks.
struct ZoneHoldings {
    QSet<QString> live;
    QSet<QString> deleted;
    QList<Record> versions;
    // Live names held only by files that went while what restates them is
    // still on its way (a compaction's removals before its snapshot): held,
    // with no version to show for now.
    QSet<QString> onTheirWay;
};

struct FailedRecordSave {
    Record record;
    CloudError error;
};

struct FailedRecordDelete {
    RecordID id;
    CloudError error;
};

// Item failures are results of a modifyRecords that itself succeeded.
struct ModifyRecordsResult {
    QList<Record> savedRecords;  // with their new system fields
    QList<FailedRecordSave> failedSaves;
    QList<RecordID> deletedRecordIDs;
    QList<FailedRecordDelete> failedDeletes;
};

// The private database of one account as one device sees it. Every call but
// deviceId() is asynchronous: its future completes on a later turn of the
// event loop of the thread the backend lives on, never inside the call, and
// never blocks the GUI thread.
//
// The rules every backend keeps: a save without a change tag of a record that
// exists fails with serverRecordChanged carrying the full server record; a
// save with the current tag succeeds with a new tag, a stale tag fails with
// serverRecordChanged, a tag of a record that is gone with unknownItem;
// deleting a missing record succeeds; a record name is 1 to 255 characters
// without control characters and a record type 1 to 64 ASCII letters, digits
// or "_" (else invalidArguments); a record over 1 MiB (estimatedSize) or an
// asset file over 8 MiB fails with limitExceeded; a save into a zone never
// saved fails with zoneNotFound. Fetched assets are temporary copies the
// caller owns, in assetStaging().
class CloudDatabase {
public:
    virtual ~CloudDatabase() = default;

    // The id this device writes into lastModifiedBy.
    virtual QString deviceId() const = 0;
    virtual QFuture<CloudResult<AccountInfo>> account() = 0;
    virtual QFuture<CloudResult<SaveZonesResult>> saveZones(const QList<ZoneID>& zones) = 0;
    virtual QFuture<CloudResult<DatabaseChanges>> fetchDatabaseChanges(const std::optional<QByteArray>& token) = 0;
    virtual QFuture<CloudResult<ZoneChanges>>
    fetchZoneChanges(const ZoneID& zone, const std::optional<QByteArray>& token, int maxRecords) = 0;
    virtual QFuture<CloudResult<ModifyRecordsResult>> modifyRecords(const QList<Record>& saves,
                                                                    const QList<RecordID>& deletes) = 0;
    virtual QFuture<CloudResult<ZoneHoldings>> fetchHoldings(const ZoneID& zone, bool withVersions) = 0;
    virtual BatchLimits limits() const = 0;
    // Where this database keeps its data (the folder of an account), so an
    // engine's state saved for another place is told apart; empty where
    // there is one place only.
    virtual QString place() const { return QString(); }
    // Where the assets of records on their way wait: the copies this
    // database hands over, and what its callers write for a send.
    virtual std::shared_ptr<AssetStaging> assetStaging() const = 0;

    // Per-record limits of every backend.
    static constexpr qint64 kMaxRecordSize = 1024 * 1024;
    static constexpr qint64 kMaxAssetFileSize = 8 * 1024 * 1024;
};

// Where a service finds its database.
class CloudContainer {
public:
    virtual ~CloudContainer() = default;
    virtual QFuture<CloudResult<AccountStatus>> accountStatus() = 0;
    // None when the container cannot give one.
    virtual std::shared_ptr<CloudDatabase> privateDatabase() = 0;
};

// The naming rules of records, shared by every backend: none when valid, else
// the invalidArguments error.
std::optional<CloudError> checkRecordNaming(const Record& record);
bool isValidRecordName(const QString& name);
bool isValidRecordType(const QString& type);

}  // namespace tavlo::cloud
