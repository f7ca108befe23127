#pragma once

#include "platform/cloud/CloudDatabase.h"

#include <QHash>
#include <functional>
#include <memory>
#include <optional>

namespace tavlo {
class Clock;
}

namespace tavlo::cloud {

// A cloud database held in memory: one store shared by any number of device
// views, so two engines on one store act as two machines. What tests run the
// sync engines on. Faults are injected per operation or per item, and calls
// can be held until the test releases them.
//
// Lives on the thread that makes it (the GUI thread in practice): every
// future completes there on a later turn of the event loop, in the order the
// calls were made. The store's effects happen when a call completes, not when
// it is made, so a held call changes nothing until released.
class InMemoryCloud {
public:
    enum class Operation { account, saveZones, fetchDatabaseChanges, fetchZoneChanges, modifyRecords, fetchHoldings };
    enum class ItemOp { save, remove };

    // One call as it was made.
    struct Call {
        QString deviceId;
        Operation operation = Operation::account;
        int saves = 0;
        int deletes = 0;
        QList<ZoneID> zones;  // the zones named by the call
    };

    using ItemFailure = std::function<std::optional<CloudError>(const RecordID&, ItemOp)>;

    // Dates of saved records come from `clock`, which must outlive the store
    // and every view of it.
    explicit InMemoryCloud(const Clock& clock);
    ~InMemoryCloud();
    InMemoryCloud(const InMemoryCloud&) = delete;
    InMemoryCloud& operator=(const InMemoryCloud&) = delete;

    // Views of the store for one device. They keep the store alive.
    std::shared_ptr<CloudDatabase> database(const QString& deviceId);
    std::shared_ptr<CloudContainer> container(const QString& deviceId);

    // --- Faults
    // The next `times` calls of `operation` fail with `error` and change nothing.
    void failNext(Operation operation, const CloudError& error, int times = 1);
    // Asked for every record saved or deleted (after the naming and zone
    // checks); an error fails that item alone. An empty function stops it.
    void failItems(ItemFailure failure);
    // Saves that would take the stored bytes (estimated sizes and assets)
    // past `bytes` fail with quotaExceeded; none lifts the quota.
    void setQuota(std::optional<qint64> bytes);
    // Removes a zone with its records. Later calls on it fail with
    // userDeletedZone (`byUser`) or zoneNotFound until a zone save recreates
    // it empty; database changes list it deleted, as purged when by the user.
    void deleteZone(const ZoneID& zone, bool byUser);
    // Every token given so far fails with changeTokenExpired from now on.
    void expireTokens();
    // Another machine's writes: unconditional, stamped with `deviceId`. The
    // zone is made when missing. Returns the record as stored.
    Record putFromOtherDevice(const Record& record, const QString& deviceId);
    void deleteFromOtherDevice(const RecordID& id, const QString& deviceId);
    // The account every view sees. The id is kept only while available. Every
    // call but the account query fails while there is no usable account
    // (noAccount: notAuthenticated, restricted: managedAccountRestricted,
    // temporarilyUnavailable: networkUnavailable).
    void setAccount(AccountStatus status, const QString& accountId = {});
    // The account query (database and container) fails with `error`; none
    // answers again.
    void failAccountQuery(std::optional<CloudError> error);
    // Calls of `operation` wait until released, then complete in order.
    void hold(Operation operation);
    void release(Operation operation);
    void setLimits(const BatchLimits& limits);
    // Fetched assets name a file that is not there / hold other bytes.
    void setDropAssetsOnFetch(bool drop);
    void setCorruptAssetsOnFetch(bool corrupt);
    // Containers give no database while false.
    void setContainerGivesDatabase(bool gives);

    // --- Inspection
    QList<Call> calls() const;
    int callCount(Operation operation) const;
    void clearCalls();
    // The stored record; asset fields hold an empty path (see assetData).
    std::optional<Record> record(const RecordID& id) const;
    std::optional<QByteArray> assetData(const RecordID& id, const QString& key) const;
    int count(const ZoneID& zone) const;
    bool hasZone(const ZoneID& zone) const;
    qint64 storedBytes() const;

    struct Store;

private:
    std::shared_ptr<Store> store_;
};

QString operationName(InMemoryCloud::Operation operation);

}  // namespace tavlo::cloud
