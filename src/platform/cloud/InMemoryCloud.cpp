/*
 * Changes and inspects one shared in-memory store, and hands out the device views that work on it.
 * The setters, fault switches and inspections here act at once, under the store's mutex, and leave
 * no entry in the call log. Calls made through a view go through the store's submit instead and
 * take effect when their queued job runs. A fault switched on here therefore also meets calls
 * already made but not yet completed, while holding is decided at the moment a call is made. The
 * cloud, its views and their pending jobs share ownership of the store, so a view may outlive the
 * cloud.
 */
#include "platform/cloud/InMemoryCloudStore.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/cloud/AssetStaging.h"

#include <QObject>
#include <QPromise>
#include <QUuid>
#include <algorithm>
#include <array>
#include <mutex>

namespace tavlo::cloud {

QString operationName(InMemoryCloud::Operation operation)
{
    // There is no default case, so a compiler can warn when an operation is added without a name.
    switch (operation) {
    case InMemoryCloud::Operation::account:
        return QStringLiteral("account");
    case InMemoryCloud::Operation::saveZones:
        return QStringLiteral("saveZones");
    case InMemoryCloud::Operation::fetchDatabaseChanges:
        return QStringLiteral("fetchDatabaseChanges");
    case InMemoryCloud::Operation::fetchZoneChanges:
        return QStringLiteral("fetchZoneChanges");
    case InMemoryCloud::Operation::modifyRecords:
        return QStringLiteral("modifyRecords");
    case InMemoryCloud::Operation::fetchHoldings:
        return QStringLiteral("fetchHoldings");
    }
    return QString();
}

namespace {

class InMemoryCloudContainer final : public CloudContainer {
public:
    // The initialisers run in member order: database_ copies the device id before deviceId_ moves
    // it away. Reordering the members would give the database an empty id.
    InMemoryCloudContainer(std::shared_ptr<InMemoryCloud::Store> store, QString deviceId)
        : store_(std::move(store)), database_(makeInMemoryDatabase(store_, deviceId)), deviceId_(std::move(deviceId))
    {
    }

    QFuture<CloudResult<AccountStatus>> accountStatus() override
    {
        auto store = store_;
        InMemoryCloud::Call made;
        made.deviceId = deviceId_;
        made.operation = InMemoryCloud::Operation::account;
        // The job captures the store and not this container, which may be gone by the time it
        // runs. submit does not hold the mutex while running it, so the job takes the lock itself.
        return store_->submit<AccountStatus>(made, [store] {
            std::lock_guard lock(store->mutex);
            if (store->accountQueryError)
                return CloudResult<AccountStatus>::failure(*store->accountQueryError);
            return CloudResult<AccountStatus>::success(store->account.status);
        });
    }

    std::shared_ptr<CloudDatabase> privateDatabase() override
    {
        // Answers directly, without a future or a logged call, and hands out the same database
        // object each time.
        std::lock_guard lock(store_->mutex);
        return store_->containerGivesDatabase ? database_ : nullptr;
    }

private:
    std::shared_ptr<InMemoryCloud::Store> store_;
    std::shared_ptr<CloudDatabase> database_;
    QString deviceId_;
};

}  // namespace

InMemoryCloud::InMemoryCloud(const Clock& clock) : store_(std::make_shared<Store>(clock)) {}

InMemoryCloud::~InMemoryCloud()
{
    // Held calls keep the store alive; dropping them cancels their futures.
    QList<std::pair<Operation, std::function<void()>>> dropped;
    std::lock_guard lock(store_->mutex);
    dropped.swap(store_->heldJobs);
    // Views may still make calls after this; with no release left to come, those calls must be
    // posted straight away.
    store_->held.fill(false);
}

std::shared_ptr<CloudDatabase> InMemoryCloud::database(const QString& deviceId)
{
    return makeInMemoryDatabase(store_, deviceId);
}

std::shared_ptr<CloudContainer> InMemoryCloud::container(const QString& deviceId)
{
    return std::make_shared<InMemoryCloudContainer>(store_, deviceId);
}

void InMemoryCloud::failNext(Operation operation, const CloudError& error, int times)
{
    std::lock_guard lock(store_->mutex);
    // Errors queue up behind those already injected and are used one per completing call. After
    // failNext(op, a, 2) and failNext(op, b), the first two calls to complete get a and the third
    // gets b.
    for (int i = 0; i < times; ++i)
        store_->injected[operationIndex(operation)].append(error);
}

void InMemoryCloud::failItems(ItemFailure failure)
{
    std::lock_guard lock(store_->mutex);
    store_->itemFailure = std::move(failure);
}

void InMemoryCloud::setQuota(std::optional<qint64> bytes)
{
    std::lock_guard lock(store_->mutex);
    // Nothing is evicted when the store is already past the new quota; only later saves are
    // measured against it.
    store_->quota = bytes;
}

void InMemoryCloud::deleteZone(const ZoneID& zone, bool byUser)
{
    std::lock_guard lock(store_->mutex);
    const auto it = store_->zones.constFind(zone);
    if (it == store_->zones.cend())
        return;
    // Keeps usedBytes equal to the sum over the stored records, which go with the zone, as do its
    // tombstones.
    for (const auto& stored : it->records)
        store_->usedBytes -= stored.bytes;
    store_->zones.erase(it);
    // The flag picks the error of later calls on the zone, and the entry below, with a new
    // sequence number, lets fetchDatabaseChanges report the removal to holders of older tokens.
    store_->removedZones.insert(zone, byUser);
    store_->zoneRemovals.append(
        {zone, byUser ? ZoneDeletionReason::purged : ZoneDeletionReason::deleted, ++store_->seq});
}

void InMemoryCloud::expireTokens()
{
    std::lock_guard lock(store_->mutex);
    // Tokens carry the epoch they were made in, so raising it refuses them all while records and
    // sequence numbers stay as they are.
    ++store_->epoch;
}

Record InMemoryCloud::putFromOtherDevice(const Record& record, const QString& deviceId)
{
    std::lock_guard lock(store_->mutex);
    auto assets = Store::readAssets(record);
    auto* contents = std::get_if<QHash<QString, QByteArray>>(&assets);
    // One unreadable asset leaves out the contents of all of them, because readAssets gives an
    // error in place of the whole hash.
    QHash<QString, QByteArray> kept = contents ? std::move(*contents) : QHash<QString, QByteArray>();
    qint64 bytes = record.estimatedSize();
    for (const QByteArray& data : std::as_const(kept))
        bytes += data.size();
    // Goes past saveItem, so naming, change tag, quota and injected item failures play no part.
    return store_->store(store_->zoneFor(record.id.zone), record, std::move(kept), bytes, deviceId);
}

void InMemoryCloud::deleteFromOtherDevice(const RecordID& id, const QString& deviceId)
{
    Q_UNUSED(deviceId);  // deletions carry no modifier
    std::lock_guard lock(store_->mutex);
    const auto it = store_->zones.find(id.zone);
    // A missing zone or record is left as it is, with no tombstone made.
    if (it != store_->zones.end())
        store_->removeRecord(*it, id);
}

void InMemoryCloud::setAccount(AccountStatus status, const QString& accountId)
{
    std::lock_guard lock(store_->mutex);
    store_->account = AccountInfo{status, status == AccountStatus::available ? accountId : QString()};
}

void InMemoryCloud::failAccountQuery(std::optional<CloudError> error)
{
    std::lock_guard lock(store_->mutex);
    store_->accountQueryError = std::move(error);
}

void InMemoryCloud::hold(Operation operation)
{
    std::lock_guard lock(store_->mutex);
    // Calls already posted still complete; only those made from now on wait.
    store_->held[operationIndex(operation)] = true;
}

void InMemoryCloud::release(Operation operation)
{
    std::lock_guard lock(store_->mutex);
    store_->held[operationIndex(operation)] = false;
    QList<std::pair<Operation, std::function<void()>>> kept;
    for (auto& [heldOperation, job] : store_->heldJobs) {
        // Posting only queues the job, so none runs while the mutex is held here. Walking the list
        // from the front keeps the released calls in the order they were made, and the others keep
        // theirs in `kept`.
        if (heldOperation == operation)
            store_->post(std::move(job));
        else
            kept.append({heldOperation, std::move(job)});
    }
    store_->heldJobs.swap(kept);
}

void InMemoryCloud::setLimits(const BatchLimits& limits)
{
    std::lock_guard lock(store_->mutex);
    store_->limits = limits;
}

void InMemoryCloud::setDropAssetsOnFetch(bool drop)
{
    std::lock_guard lock(store_->mutex);
    store_->dropAssets = drop;
}

void InMemoryCloud::setCorruptAssetsOnFetch(bool corrupt)
{
    std::lock_guard lock(store_->mutex);
    store_->corruptAssets = corrupt;
}

void InMemoryCloud::setContainerGivesDatabase(bool gives)
{
    std::lock_guard lock(store_->mutex);
    store_->containerGivesDatabase = gives;
}

QList<InMemoryCloud::Call> InMemoryCloud::calls() const
{
    std::lock_guard lock(store_->mutex);
    return store_->calls;
}

int InMemoryCloud::callCount(Operation operation) const
{
    std::lock_guard lock(store_->mutex);
    // Counts calls as they were made, so held calls and calls that failed are included.
    return int(std::count_if(store_->calls.cbegin(), store_->calls.cend(),
                             [operation](const Call& call) { return call.operation == operation; }));
}

void InMemoryCloud::clearCalls()
{
    std::lock_guard lock(store_->mutex);
    store_->calls.clear();
}

std::optional<Record> InMemoryCloud::record(const RecordID& id) const
{
    std::lock_guard lock(store_->mutex);
    const auto zone = store_->zones.constFind(id.zone);
    if (zone == store_->zones.cend())
        return std::nullopt;
    const auto stored = zone->records.constFind(id.recordName);
    if (stored == zone->records.cend())
        return std::nullopt;
    return stored->record;
}

std::optional<QByteArray> InMemoryCloud::assetData(const RecordID& id, const QString& key) const
{
    std::lock_guard lock(store_->mutex);
    const auto zone = store_->zones.constFind(id.zone);
    if (zone == store_->zones.cend())
        return std::nullopt;
    const auto stored = zone->records.constFind(id.recordName);
    // Checked with contains because value would give an empty array both for an empty asset and
    // for a missing one.
    if (stored == zone->records.cend() || !stored->assets.contains(key))
        return std::nullopt;
    return stored->assets.value(key);
}

int InMemoryCloud::count(const ZoneID& zone) const
{
    std::lock_guard lock(store_->mutex);
    const auto it = store_->zones.constFind(zone);
    // Tombstones are not counted, and a missing zone gives 0 just as an empty one does; hasZone
    // tells them apart.
    return it == store_->zones.cend() ? 0 : int(it->records.size());
}

bool InMemoryCloud::hasZone(const ZoneID& zone) const
{
    std::lock_guard lock(store_->mutex);
    return store_->zones.contains(zone);
}

qint64 InMemoryCloud::storedBytes() const
{
    std::lock_guard lock(store_->mutex);
    return store_->usedBytes;
}

}  // namespace tavlo::cloud
