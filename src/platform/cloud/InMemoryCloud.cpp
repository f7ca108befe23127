#include "platform/cloud/InMemoryCloud.h"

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

namespace {

constexpr int kOperationCount = 5;
constexpr char kMemoryTokenPrefix[] = "mem1";
constexpr char kInMemoryAccountId[] = "in-memory-account";

int operationIndex(InMemoryCloud::Operation operation) { return static_cast<int>(operation); }

}  // namespace

QString operationName(InMemoryCloud::Operation operation)
{
    switch (operation) {
    case InMemoryCloud::Operation::account: return QStringLiteral("account");
    case InMemoryCloud::Operation::saveZones: return QStringLiteral("saveZones");
    case InMemoryCloud::Operation::fetchDatabaseChanges: return QStringLiteral("fetchDatabaseChanges");
    case InMemoryCloud::Operation::fetchZoneChanges: return QStringLiteral("fetchZoneChanges");
    case InMemoryCloud::Operation::modifyRecords: return QStringLiteral("modifyRecords");
    }
    return QString();
}

struct InMemoryCloud::Store : std::enable_shared_from_this<InMemoryCloud::Store> {
    struct StoredRecord {
        Record record;  // asset fields hold an empty path
        QHash<QString, QByteArray> assets;
        qint64 seq = 0;
        qint64 bytes = 0;
    };
    struct Tombstone {
        QString recordType;
        qint64 seq = 0;
    };
    struct Zone {
        QHash<QString, StoredRecord> records;
        QHash<QString, Tombstone> tombstones;
        qint64 lastChangeSeq = 0;
    };
    struct ZoneRemoval {
        ZoneID zone;
        ZoneDeletionReason reason;
        qint64 seq;
    };

    explicit Store(const Clock& c) : clock(c), staging(std::make_shared<AssetStaging>(c)), context(new QObject) {}
    ~Store()
    {
        // The last reference may go inside a completion running on the
        // context itself.
        context->deleteLater();
    }

    const Clock& clock;
    // Where every device's fetched copies go.
    const std::shared_ptr<AssetStaging> staging;
    QObject* context;
    mutable std::recursive_mutex mutex;  // recursive: an item-failure predicate may inspect the store

    QHash<ZoneID, Zone> zones;
    QHash<ZoneID, bool> removedZones;  // true: removed by the user
    QList<ZoneRemoval> zoneRemovals;
    qint64 seq = 0;
    qint64 epoch = 1;
    qint64 tagCounter = 0;
    qint64 usedBytes = 0;
    AccountInfo account{AccountStatus::available, QString::fromLatin1(kInMemoryAccountId)};
    std::optional<CloudError> accountQueryError;
    std::array<QList<CloudError>, kOperationCount> injected;
    ItemFailure itemFailure;
    std::optional<qint64> quota;
    BatchLimits limits;
    bool dropAssets = false;
    bool corruptAssets = false;
    bool containerGivesDatabase = true;
    QList<Call> calls;
    std::array<bool, kOperationCount> held{};
    QList<std::pair<Operation, std::function<void()>>> heldJobs;

    // Makes the call's future and runs `work` on a later turn of the event
    // loop (or at release), unless an injected failure takes its place.
    template <class T>
    QFuture<CloudResult<T>> submit(Call call, std::function<CloudResult<T>()> work)
    {
        auto promise = std::make_shared<QPromise<CloudResult<T>>>();
        QFuture<CloudResult<T>> future = promise->future();
        promise->start();
        const Operation operation = call.operation;
        std::function<void()> job = [self = shared_from_this(), operation, promise, work = std::move(work)] {
            std::optional<CloudError> failure = self->takeInjected(operation);
            CloudResult<T> result = failure ? CloudResult<T>::failure(*failure) : work();
            promise->addResult(std::move(result));
            promise->finish();
        };
        std::lock_guard lock(mutex);
        calls.append(std::move(call));
        if (held[operationIndex(operation)])
            heldJobs.append({operation, std::move(job)});
        else
            post(std::move(job));
        return future;
    }

    void post(std::function<void()> job) { QMetaObject::invokeMethod(context, std::move(job), Qt::QueuedConnection); }

    std::optional<CloudError> takeInjected(Operation operation)
    {
        std::lock_guard lock(mutex);
        auto& queue = injected[operationIndex(operation)];
        if (queue.isEmpty())
            return std::nullopt;
        return queue.takeFirst();
    }

    // The failure of every call but the account query while the account
    // cannot be used. Call with the mutex held.
    std::optional<CloudError> accountBlock() const
    {
        switch (account.status) {
        case AccountStatus::noAccount: return CloudError::make(CloudError::notAuthenticated);
        case AccountStatus::restricted: return CloudError::make(CloudError::managedAccountRestricted);
        case AccountStatus::temporarilyUnavailable: return CloudError::make(CloudError::networkUnavailable);
        case AccountStatus::available:
        case AccountStatus::couldNotDetermine: break;
        }
        return std::nullopt;
    }

    CloudError missingZoneError(const ZoneID& zone) const
    {
        return CloudError::make(removedZones.value(zone, false) ? CloudError::userDeletedZone
                                                                : CloudError::zoneNotFound);
    }

    QByteArray token(qint64 at) const
    {
        return QByteArray(kMemoryTokenPrefix) + ':' + QByteArray::number(epoch) + ':' + QByteArray::number(at);
    }

    // The sequence number a token stands for, or the error for a token of an
    // earlier epoch (or none of ours).
    std::variant<qint64, CloudError> tokenSeq(const std::optional<QByteArray>& value) const
    {
        if (!value)
            return qint64(0);
        const QList<QByteArray> parts = value->split(':');
        bool epochOk = false;
        bool seqOk = false;
        if (parts.size() == 3 && parts[0] == kMemoryTokenPrefix) {
            const qint64 tokenEpoch = parts[1].toLongLong(&epochOk);
            const qint64 at = parts[2].toLongLong(&seqOk);
            if (epochOk && seqOk && tokenEpoch == epoch && at >= 0 && at <= seq)
                return at;
        }
        return CloudError::make(CloudError::changeTokenExpired);
    }

    // A copy of a stored record whose assets are temporary files the caller
    // owns. None when a file cannot be written.
    std::optional<Record> materialise(const StoredRecord& stored, bool fetched) const
    {
        Record record = stored.record;
        if (stored.assets.isEmpty())
            return record;
        const std::optional<QString> folder = staging->folder();
        if (!folder)
            return std::nullopt;
        for (auto it = stored.assets.cbegin(); it != stored.assets.cend(); ++it) {
            if (fetched && dropAssets) {
                record.setField(it.key(), Asset{*folder + QStringLiteral("/missing-")
                                                + QUuid::createUuid().toString(QUuid::WithoutBraces)});
                continue;
            }
            QByteArray bytes = it.value();
            if (fetched && corruptAssets) {
                if (bytes.isEmpty())
                    bytes = QByteArray(1, '\xff');
                for (char& byte : bytes)
                    byte = static_cast<char>(byte ^ 0x5a);
            }
            const std::optional<QString> copy = staging->write(bytes);
            if (!copy)
                return std::nullopt;
            record.setField(it.key(), Asset{*copy});
        }
        return record;
    }

    CloudError serverChanged(const StoredRecord& stored) const
    {
        CloudError error = CloudError::make(CloudError::serverRecordChanged);
        if (auto copy = materialise(stored, false))
            error.serverRecord = std::make_shared<const Record>(std::move(*copy));
        return error;
    }

    Zone& zoneFor(const ZoneID& id)
    {
        auto it = zones.find(id);
        if (it == zones.end()) {
            it = zones.insert(id, Zone{});
            it->lastChangeSeq = ++seq;
            removedZones.remove(id);
        }
        return *it;
    }

    // Stores a record read from its asset files, stamped now by `device`.
    Record store(Zone& zone, const Record& incoming, QHash<QString, QByteArray> assets, qint64 bytes,
                 const QString& device)
    {
        StoredRecord stored;
        const auto existing = zone.records.constFind(incoming.id.recordName);
        const QDateTime now = clock.nowDate();
        Record saved = incoming;
        saved.changeTag = QStringLiteral("t%1").arg(++tagCounter);
        saved.creationDate = existing != zone.records.cend() ? existing->record.creationDate : now;
        saved.modificationDate = now;
        saved.lastModifiedBy = device;
        if (existing != zone.records.cend())
            usedBytes -= existing->bytes;
        stored.record = saved;
        for (auto it = assets.cbegin(); it != assets.cend(); ++it)
            stored.record.setField(it.key(), Asset{});
        stored.assets = std::move(assets);
        stored.seq = ++seq;
        stored.bytes = bytes;
        usedBytes += bytes;
        zone.lastChangeSeq = stored.seq;
        zone.tombstones.remove(incoming.id.recordName);
        zone.records.insert(incoming.id.recordName, std::move(stored));
        return saved;
    }

    void removeRecord(Zone& zone, const RecordID& id)
    {
        const auto existing = zone.records.constFind(id.recordName);
        if (existing == zone.records.cend())
            return;
        const qint64 at = ++seq;
        zone.tombstones.insert(id.recordName, Tombstone{existing->record.recordType, at});
        usedBytes -= existing->bytes;
        zone.records.erase(existing);
        zone.lastChangeSeq = at;
    }

    // Reads the record's asset files; the error of the first that cannot be
    // read or is too large.
    static std::variant<QHash<QString, QByteArray>, CloudError> readAssets(const Record& record)
    {
        QHash<QString, QByteArray> assets;
        for (const auto& [key, value] : record.fields()) {
            const auto* asset = std::get_if<Asset>(&value);
            if (!asset)
                continue;
            Files::CappedRead read = Files::readCapped(asset->localPath, CloudDatabase::kMaxAssetFileSize);
            if (!read) {
                return CloudError::make(read.error == Files::ReadError::tooLarge ? CloudError::limitExceeded
                                                                                 : CloudError::invalidArguments);
            }
            assets.insert(key, std::move(read).bytes);
        }
        return assets;
    }

    // One save of a modifyRecords, under the mutex.
    std::variant<Record, CloudError> saveItem(const Record& incoming, const QString& device)
    {
        if (auto naming = checkRecordNaming(incoming))
            return *naming;
        auto zoneIt = zones.find(incoming.id.zone);
        if (zoneIt == zones.end())
            return missingZoneError(incoming.id.zone);
        if (incoming.estimatedSize() > CloudDatabase::kMaxRecordSize)
            return CloudError::make(CloudError::limitExceeded);
        auto assets = readAssets(incoming);
        if (auto* error = std::get_if<CloudError>(&assets))
            return *error;
        if (itemFailure) {
            if (auto error = itemFailure(incoming.id, ItemOp::save))
                return *error;
        }
        Zone& zone = *zoneIt;
        const auto existing = zone.records.constFind(incoming.id.recordName);
        const bool exists = existing != zone.records.cend();
        if (incoming.changeTag.isEmpty() && exists)
            return serverChanged(*existing);
        if (!incoming.changeTag.isEmpty() && !exists)
            return CloudError::make(CloudError::unknownItem);
        if (exists && incoming.changeTag != existing->record.changeTag)
            return serverChanged(*existing);

        auto& contents = std::get<QHash<QString, QByteArray>>(assets);
        qint64 bytes = incoming.estimatedSize();
        for (const QByteArray& data : std::as_const(contents))
            bytes += data.size();
        if (quota && usedBytes - (exists ? existing->bytes : 0) + bytes > *quota)
            return CloudError::make(CloudError::quotaExceeded);
        return store(zone, incoming, std::move(contents), bytes, device);
    }

    std::optional<CloudError> deleteItem(const RecordID& id)
    {
        if (!isValidRecordName(id.recordName))
            return CloudError::make(CloudError::invalidArguments);
        auto zoneIt = zones.find(id.zone);
        if (zoneIt == zones.end())
            return missingZoneError(id.zone);
        if (itemFailure) {
            if (auto error = itemFailure(id, ItemOp::remove))
                return error;
        }
        removeRecord(*zoneIt, id);
        return std::nullopt;
    }

    // The whole call's limit check: too many items, bytes or asset bytes.
    bool overBatchLimits(const QList<Record>& saves, const QList<RecordID>& deletes) const
    {
        if (saves.size() + deletes.size() > limits.maxRecords)
            return true;
        qint64 bytes = 0;
        qint64 assetBytes = 0;
        for (const Record& record : saves) {
            bytes += record.estimatedSize();
            assetBytes += record.assetBytes();
        }
        return bytes > limits.maxRecordBytes || assetBytes > limits.maxAssetBytes;
    }
};

namespace {

class InMemoryCloudDatabase final : public CloudDatabase {
public:
    InMemoryCloudDatabase(std::shared_ptr<InMemoryCloud::Store> store, QString deviceId)
        : store_(std::move(store)), deviceId_(std::move(deviceId))
    {
    }

    QString deviceId() const override { return deviceId_; }
    std::shared_ptr<AssetStaging> assetStaging() const override { return store_->staging; }

    QFuture<CloudResult<AccountInfo>> account() override
    {
        auto store = store_;
        return store_->submit<AccountInfo>(call(InMemoryCloud::Operation::account), [store] {
            std::lock_guard lock(store->mutex);
            if (store->accountQueryError)
                return CloudResult<AccountInfo>::failure(*store->accountQueryError);
            AccountInfo info = store->account;
            if (info.status != AccountStatus::available)
                info.accountId.clear();
            return CloudResult<AccountInfo>::success(info);
        });
    }

    QFuture<CloudResult<SaveZonesResult>> saveZones(const QList<ZoneID>& zones) override
    {
        auto store = store_;
        InMemoryCloud::Call made = call(InMemoryCloud::Operation::saveZones);
        made.zones = zones;
        return store_->submit<SaveZonesResult>(made, [store, zones] {
            std::lock_guard lock(store->mutex);
            if (auto blocked = store->accountBlock())
                return CloudResult<SaveZonesResult>::failure(*blocked);
            SaveZonesResult result;
            for (const ZoneID& zone : zones) {
                if (zone.zoneName.isEmpty() || zone.ownerName.isEmpty()) {
                    result.failedZones.append({zone, CloudError::make(CloudError::invalidArguments)});
                    continue;
                }
                store->zoneFor(zone);
                result.savedZones.append(zone);
            }
            return CloudResult<SaveZonesResult>::success(result);
        });
    }

    QFuture<CloudResult<DatabaseChanges>> fetchDatabaseChanges(const std::optional<QByteArray>& token) override
    {
        auto store = store_;
        return store_->submit<DatabaseChanges>(call(InMemoryCloud::Operation::fetchDatabaseChanges), [store, token] {
            std::lock_guard lock(store->mutex);
            if (auto blocked = store->accountBlock())
                return CloudResult<DatabaseChanges>::failure(*blocked);
            const auto since = store->tokenSeq(token);
            if (const auto* error = std::get_if<CloudError>(&since))
                return CloudResult<DatabaseChanges>::failure(*error);
            const qint64 after = std::get<qint64>(since);
            DatabaseChanges changes;
            if (token) {
                for (const auto& removal : std::as_const(store->zoneRemovals)) {
                    if (removal.seq > after)
                        changes.deletedZones.append({removal.zone, removal.reason});
                }
            }
            QList<std::pair<qint64, ZoneID>> modified;
            for (auto it = store->zones.cbegin(); it != store->zones.cend(); ++it) {
                if (!token || it->lastChangeSeq > after)
                    modified.append({it->lastChangeSeq, it.key()});
            }
            std::sort(modified.begin(), modified.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& entry : modified)
                changes.modifiedZones.append(entry.second);
            changes.token = store->token(store->seq);
            return CloudResult<DatabaseChanges>::success(changes);
        });
    }

    QFuture<CloudResult<ZoneChanges>> fetchZoneChanges(const ZoneID& zone, const std::optional<QByteArray>& token,
                                                       int maxRecords) override
    {
        auto store = store_;
        InMemoryCloud::Call made = call(InMemoryCloud::Operation::fetchZoneChanges);
        made.zones = {zone};
        return store_->submit<ZoneChanges>(made, [store, zone, token, maxRecords] {
            std::lock_guard lock(store->mutex);
            if (auto blocked = store->accountBlock())
                return CloudResult<ZoneChanges>::failure(*blocked);
            const auto zoneIt = store->zones.constFind(zone);
            if (zoneIt == store->zones.cend())
                return CloudResult<ZoneChanges>::failure(store->missingZoneError(zone));
            const auto since = store->tokenSeq(token);
            if (const auto* error = std::get_if<CloudError>(&since))
                return CloudResult<ZoneChanges>::failure(*error);
            const qint64 after = std::get<qint64>(since);

            // Each record is either stored or a tombstone, so it comes once.
            struct Change {
                qint64 seq;
                const InMemoryCloud::Store::StoredRecord* stored;
                QString name;
                QString type;
            };
            QList<Change> pending;
            for (auto it = zoneIt->records.cbegin(); it != zoneIt->records.cend(); ++it) {
                if (it->seq > after)
                    pending.append({it->seq, &*it, it.key(), QString()});
            }
            for (auto it = zoneIt->tombstones.cbegin(); it != zoneIt->tombstones.cend(); ++it) {
                if (it->seq > after)
                    pending.append({it->seq, nullptr, it.key(), it->recordType});
            }
            std::sort(pending.begin(), pending.end(), [](const Change& a, const Change& b) { return a.seq < b.seq; });
            const qsizetype pageSize = std::max(1, maxRecords);
            ZoneChanges changes;
            changes.moreComing = pending.size() > pageSize;
            if (changes.moreComing)
                pending.resize(pageSize);
            for (const Change& change : std::as_const(pending)) {
                if (!change.stored) {
                    changes.deletions.append({RecordID{change.name, zone}, change.type});
                    continue;
                }
                auto record = store->materialise(*change.stored, true);
                if (!record) {
                    for (const Record& given : std::as_const(changes.modifications))
                        removeAssetFiles(given);
                    return CloudResult<ZoneChanges>::failure(CloudError::make(CloudError::networkFailure));
                }
                changes.modifications.append(std::move(*record));
            }
            changes.token = store->token(changes.moreComing ? pending.last().seq : store->seq);
            return CloudResult<ZoneChanges>::success(changes);
        });
    }

    QFuture<CloudResult<ModifyRecordsResult>> modifyRecords(const QList<Record>& saves,
                                                            const QList<RecordID>& deletes) override
    {
        auto store = store_;
        InMemoryCloud::Call made = call(InMemoryCloud::Operation::modifyRecords);
        made.saves = int(saves.size());
        made.deletes = int(deletes.size());
        for (const Record& record : saves) {
            if (!made.zones.contains(record.id.zone))
                made.zones.append(record.id.zone);
        }
        for (const RecordID& id : deletes) {
            if (!made.zones.contains(id.zone))
                made.zones.append(id.zone);
        }
        const QString device = deviceId_;
        return store_->submit<ModifyRecordsResult>(made, [store, saves, deletes, device] {
            std::lock_guard lock(store->mutex);
            if (auto blocked = store->accountBlock())
                return CloudResult<ModifyRecordsResult>::failure(*blocked);
            if (store->overBatchLimits(saves, deletes))
                return CloudResult<ModifyRecordsResult>::failure(CloudError::make(CloudError::limitExceeded));
            ModifyRecordsResult result;
            for (const Record& record : saves) {
                auto outcome = store->saveItem(record, device);
                if (auto* saved = std::get_if<Record>(&outcome))
                    result.savedRecords.append(std::move(*saved));
                else
                    result.failedSaves.append({record, std::get<CloudError>(outcome)});
            }
            for (const RecordID& id : deletes) {
                if (auto error = store->deleteItem(id))
                    result.failedDeletes.append({id, *error});
                else
                    result.deletedRecordIDs.append(id);
            }
            return CloudResult<ModifyRecordsResult>::success(result);
        });
    }

    BatchLimits limits() const override
    {
        std::lock_guard lock(store_->mutex);
        return store_->limits;
    }

private:
    InMemoryCloud::Call call(InMemoryCloud::Operation operation) const
    {
        InMemoryCloud::Call made;
        made.deviceId = deviceId_;
        made.operation = operation;
        return made;
    }

    static void removeAssetFiles(const Record& record)
    {
        for (const auto& field : record.fields()) {
            if (const auto* asset = std::get_if<Asset>(&field.second))
                QFile::remove(asset->localPath);
        }
    }

    std::shared_ptr<InMemoryCloud::Store> store_;
    QString deviceId_;
};

class InMemoryCloudContainer final : public CloudContainer {
public:
    InMemoryCloudContainer(std::shared_ptr<InMemoryCloud::Store> store, QString deviceId)
        : store_(std::move(store)), database_(std::make_shared<InMemoryCloudDatabase>(store_, deviceId)),
          deviceId_(std::move(deviceId))
    {
    }

    QFuture<CloudResult<AccountStatus>> accountStatus() override
    {
        auto store = store_;
        InMemoryCloud::Call made;
        made.deviceId = deviceId_;
        made.operation = InMemoryCloud::Operation::account;
        return store_->submit<AccountStatus>(made, [store] {
            std::lock_guard lock(store->mutex);
            if (store->accountQueryError)
                return CloudResult<AccountStatus>::failure(*store->accountQueryError);
            return CloudResult<AccountStatus>::success(store->account.status);
        });
    }

    std::shared_ptr<CloudDatabase> privateDatabase() override
    {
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
    store_->held.fill(false);
}

std::shared_ptr<CloudDatabase> InMemoryCloud::database(const QString& deviceId)
{
    return std::make_shared<InMemoryCloudDatabase>(store_, deviceId);
}

std::shared_ptr<CloudContainer> InMemoryCloud::container(const QString& deviceId)
{
    return std::make_shared<InMemoryCloudContainer>(store_, deviceId);
}

void InMemoryCloud::failNext(Operation operation, const CloudError& error, int times)
{
    std::lock_guard lock(store_->mutex);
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
    store_->quota = bytes;
}

void InMemoryCloud::deleteZone(const ZoneID& zone, bool byUser)
{
    std::lock_guard lock(store_->mutex);
    const auto it = store_->zones.constFind(zone);
    if (it == store_->zones.cend())
        return;
    for (const auto& stored : it->records)
        store_->usedBytes -= stored.bytes;
    store_->zones.erase(it);
    store_->removedZones.insert(zone, byUser);
    store_->zoneRemovals.append(
        {zone, byUser ? ZoneDeletionReason::purged : ZoneDeletionReason::deleted, ++store_->seq});
}

void InMemoryCloud::expireTokens()
{
    std::lock_guard lock(store_->mutex);
    ++store_->epoch;
}

Record InMemoryCloud::putFromOtherDevice(const Record& record, const QString& deviceId)
{
    std::lock_guard lock(store_->mutex);
    auto assets = Store::readAssets(record);
    auto* contents = std::get_if<QHash<QString, QByteArray>>(&assets);
    QHash<QString, QByteArray> kept = contents ? std::move(*contents) : QHash<QString, QByteArray>();
    qint64 bytes = record.estimatedSize();
    for (const QByteArray& data : std::as_const(kept))
        bytes += data.size();
    return store_->store(store_->zoneFor(record.id.zone), record, std::move(kept), bytes, deviceId);
}

void InMemoryCloud::deleteFromOtherDevice(const RecordID& id, const QString& deviceId)
{
    Q_UNUSED(deviceId);  // deletions carry no modifier
    std::lock_guard lock(store_->mutex);
    const auto it = store_->zones.find(id.zone);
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
    store_->held[operationIndex(operation)] = true;
}

void InMemoryCloud::release(Operation operation)
{
    std::lock_guard lock(store_->mutex);
    store_->held[operationIndex(operation)] = false;
    QList<std::pair<Operation, std::function<void()>>> kept;
    for (auto& [heldOperation, job] : store_->heldJobs) {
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
    if (stored == zone->records.cend() || !stored->assets.contains(key))
        return std::nullopt;
    return stored->assets.value(key);
}

int InMemoryCloud::count(const ZoneID& zone) const
{
    std::lock_guard lock(store_->mutex);
    const auto it = store_->zones.constFind(zone);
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
