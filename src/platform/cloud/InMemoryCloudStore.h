/*
 * Holds the zones, records and faults behind the in-memory cloud, and decides what each operation
 * does to them. submit logs a call and queues its job, or keeps it while the operation is held;
 * the job then takes an injected error or runs its work. A single counter, seq, numbers each
 * change across all zones, and tokens, paging and tombstones are built on it. The mutex guards the
 * state: public entry points and jobs take it, while most helpers here expect it to be held.
 */
#pragma once

// The one store an InMemoryCloud's databases share, and its rules; included
// by InMemoryCloud*.cpp alone.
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

// Sizes the per-operation arrays, which operationIndex indexes by the enumerator's value.
inline constexpr int kOperationCount = 6;
inline constexpr char kMemoryTokenPrefix[] = "mem1";
inline constexpr char kInMemoryAccountId[] = "in-memory-account";

inline int operationIndex(InMemoryCloud::Operation operation)
{
    return static_cast<int>(operation);
}
// The check looks at the last enumerator, so a new operation goes before fetchHoldings, or this
// line must name the new last one.
static_assert(int(InMemoryCloud::Operation::fetchHoldings) + 1 == kOperationCount, "one slot per operation");

// Must be owned by a shared_ptr, because submit calls shared_from_this to keep the store alive
// inside its jobs.
struct InMemoryCloud::Store : std::enable_shared_from_this<InMemoryCloud::Store> {
    struct StoredRecord {
        Record record;  // asset fields hold an empty path
        QHash<QString, QByteArray> assets;
        qint64 seq = 0;
        // The record's estimated size plus its asset contents, remembered so that exactly this
        // amount is given back on replacement or removal.
        qint64 bytes = 0;
    };
    // Remains after a deletion so that fetches with an older token learn of it; the type is kept
    // because the record itself is gone.
    struct Tombstone {
        QString recordType;
        qint64 seq = 0;
    };
    struct Zone {
        QHash<QString, StoredRecord> records;
        QHash<QString, Tombstone> tombstones;
        // The highest number given to a change in this zone, its creation included.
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
    // Created with the store, so it belongs to that thread, and jobs posted to it run there.
    QObject* context;
    mutable std::recursive_mutex mutex;  // recursive: an item-failure predicate may inspect the store

    QHash<ZoneID, Zone> zones;
    // Holds only zones that are missing now: zoneFor drops the entry when it makes the zone again,
    // whereas zoneRemovals keeps its history.
    QHash<ZoneID, bool> removedZones;  // true: removed by the user
    QList<ZoneRemoval> zoneRemovals;
    // Only ever grows, and is raised before use, so the first change is 1 and 0 means before
    // everything.
    qint64 seq = 0;
    qint64 epoch = 1;
    // Shared by all records, so a tag never comes back, not even when a record is deleted and
    // saved anew.
    qint64 tagCounter = 0;
    // The sum of `bytes` over the stored records of all zones; whatever adds, replaces or removes
    // a record must adjust it.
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
        // Shared because std::function needs a copyable callable, while a QPromise can only be
        // moved.
        auto promise = std::make_shared<QPromise<CloudResult<T>>>();
        QFuture<CloudResult<T>> future = promise->future();
        promise->start();
        // Taken out first, since `call` is moved into the log further down.
        const Operation operation = call.operation;
        // The mutex is not held across the job: takeInjected and the work each lock for
        // themselves, and the promise finishes after they have unlocked. When an error was
        // injected the work never runs, so the store stays unchanged.
        std::function<void()> job = [self = shared_from_this(), operation, promise, work = std::move(work)] {
            std::optional<CloudError> failure = self->takeInjected(operation);
            CloudResult<T> result = failure ? CloudResult<T>::failure(*failure) : work();
            promise->addResult(std::move(result));
            promise->finish();
        };
        std::lock_guard lock(mutex);
        calls.append(std::move(call));
        // Logging and queueing happen under one lock, so jobs are queued in the order of the log.
        if (held[operationIndex(operation)])
            heldJobs.append({operation, std::move(job)});
        else
            post(std::move(job));
        return future;
    }

    // The queued connection defers the job even when the caller is already on the context's
    // thread. A posted job owns a reference to the store, so the context is not given up before
    // the job has run.
    void post(std::function<void()> job) { QMetaObject::invokeMethod(context, std::move(job), Qt::QueuedConnection); }

    std::optional<CloudError> takeInjected(Operation operation)
    {
        std::lock_guard lock(mutex);
        auto& queue = injected[operationIndex(operation)];
        if (queue.isEmpty())
            return std::nullopt;
        // Removed as it is handed out, so each injected error fails a single call.
        return queue.takeFirst();
    }

    // The failure of every call but the account query while the account
    // cannot be used. Call with the mutex held.
    std::optional<CloudError> accountBlock() const
    {
        switch (account.status) {
        case AccountStatus::noAccount:
            return CloudError::make(CloudError::notAuthenticated);
        case AccountStatus::restricted:
            return CloudError::make(CloudError::managedAccountRestricted);
        case AccountStatus::temporarilyUnavailable:
            return CloudError::make(CloudError::networkUnavailable);
        case AccountStatus::available:
        // An undetermined status does not block: calls go through as if the account were
        // available.
        case AccountStatus::couldNotDetermine:
            break;
        }
        return std::nullopt;
    }

    CloudError missingZoneError(const ZoneID& zone) const
    {
        // A zone that never existed has no entry and so falls to zoneNotFound, like one removed by
        // other means than the user.
        return CloudError::make(removedZones.value(zone, false) ? CloudError::userDeletedZone
                                                                : CloudError::zoneNotFound);
    }

    QByteArray token(qint64 at) const
    {
        // In epoch 1 at sequence number 12 this gives mem1:1:12. No zone is named in it, so
        // database and zone fetches share one format.
        return QByteArray(kMemoryTokenPrefix) + ':' + QByteArray::number(epoch) + ':' + QByteArray::number(at);
    }

    // The sequence number a token stands for, or the error for a token of an
    // earlier epoch (or none of ours).
    std::variant<qint64, CloudError> tokenSeq(const std::optional<QByteArray>& value) const
    {
        // No token stands for 0, which lies before every change, so everything counts as new.
        if (!value)
            return qint64(0);
        const QList<QByteArray> parts = value->split(':');
        bool epochOk = false;
        bool seqOk = false;
        if (parts.size() == 3 && parts[0] == kMemoryTokenPrefix) {
            const qint64 tokenEpoch = parts[1].toLongLong(&epochOk);
            const qint64 at = parts[2].toLongLong(&seqOk);
            // The number must not lie past the counter, or changes up to it would be skipped
            // silently. After expireTokens has raised the epoch to 2, mem1:1:12 is refused
            // whatever its number.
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
        // Records without assets need no staging folder, so they can be given even when there is
        // none.
        if (stored.assets.isEmpty())
            return record;
        const std::optional<QString> folder = staging->folder();
        if (!folder)
            return std::nullopt;
        for (auto it = stored.assets.cbegin(); it != stored.assets.cend(); ++it) {
            // Both asset faults apply to fetched copies only; the copy put into a conflict error
            // passes false and gets the true bytes. When both are set, the missing file wins.
            if (fetched && dropAssets) {
                // A fresh name under the real folder that is never written, so opening it fails.
                record.setField(it.key(), Asset{*folder + QStringLiteral("/missing-")
                                                + QUuid::createUuid().toString(QUuid::WithoutBraces)});
                continue;
            }
            QByteArray bytes = it.value();
            if (fetched && corruptAssets) {
                // An empty asset has no byte to alter, so it is given one to make sure the
                // contents differ.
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
        // If the copy cannot be written the conflict is still reported, only without the server's
        // record.
        if (auto copy = materialise(stored, false))
            error.serverRecord = std::make_shared<const Record>(std::move(*copy));
        return error;
    }

    Zone& zoneFor(const ZoneID& id)
    {
        auto it = zones.find(id);
        if (it == zones.end()) {
            it = zones.insert(id, Zone{});
            // Creation counts as a change, so a new and still empty zone shows up in
            // fetchDatabaseChanges.
            it->lastChangeSeq = ++seq;
            removedZones.remove(id);
        }
        // The reference points into the hash and holds only until a zone is next added or removed.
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
        // A replaced record keeps its first creation date; one saved again after a deletion starts
        // with a new one.
        saved.creationDate = existing != zone.records.cend() ? existing->record.creationDate : now;
        saved.modificationDate = now;
        saved.lastModifiedBy = device;
        // The old size comes off before the insert below overwrites it. Replacing 300 bytes by 500
        // in a store of 1000 gives 700 here and 1200 after the addition.
        if (existing != zone.records.cend())
            usedBytes -= existing->bytes;
        stored.record = saved;
        // Only the stored copy loses its paths, because the files belong to the caller; the
        // returned record still has them as they came in.
        for (auto it = assets.cbegin(); it != assets.cend(); ++it)
            stored.record.setField(it.key(), Asset{});
        stored.assets = std::move(assets);
        stored.seq = ++seq;
        stored.bytes = bytes;
        usedBytes += bytes;
        zone.lastChangeSeq = stored.seq;
        // Keeps each name either stored or a tombstone, which the fetches rely on to list it once.
        zone.tombstones.remove(incoming.id.recordName);
        zone.records.insert(incoming.id.recordName, std::move(stored));
        return saved;
    }

    void removeRecord(Zone& zone, const RecordID& id)
    {
        const auto existing = zone.records.constFind(id.recordName);
        // Deleting what is not there uses no sequence number, and an earlier tombstone keeps its
        // own.
        if (existing == zone.records.cend())
            return;
        const qint64 at = ++seq;
        // Must come before the erase, as the type is read from the record being removed.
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
            // The cap applies to each file by itself; the total over a batch is the business of
            // overBatchLimits.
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
            // The predicate runs between finding the zone and using it, so it may inspect the
            // store but must not add or remove zones, which would invalidate the iterator.
            if (auto error = itemFailure(incoming.id, ItemOp::save))
                return *error;
        }
        Zone& zone = *zoneIt;
        const auto existing = zone.records.constFind(incoming.id.recordName);
        const bool exists = existing != zone.records.cend();
        // An empty tag means the caller believes the record is new, and a set tag must match the
        // stored one exactly. With t4 stored, no tag or t3 gives a conflict that carries the
        // stored record; any tag for an absent record gives unknownItem.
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
        // The record being replaced is credited first. With 900 bytes used and a quota of 1000,
        // replacing 200 bytes by 250 makes 950 and passes, while a new record of 250 makes 1150
        // and fails. Landing exactly on the quota is allowed.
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
        // No change tag is compared, so a deletion wins over any version, and deleting an absent
        // record counts as success.
        removeRecord(*zoneIt, id);
        return std::nullopt;
    }

    // The whole call's limit check: too many items, bytes or asset bytes.
    bool overBatchLimits(const QList<Record>& saves, const QList<RecordID>& deletes) const
    {
        // Saves and deletions share one item limit, while the byte limits concern saves alone.
        // Reaching a limit exactly is still within it.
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

// Defined next to the class it makes, which stays local to that source file; callers see only the
// CloudDatabase interface.
std::shared_ptr<CloudDatabase> makeInMemoryDatabase(std::shared_ptr<InMemoryCloud::Store> store, QString deviceId);

}  // namespace tavlo::cloud
