/*
 * Gives one device its view of the shared store, where each asynchronous operation logs a call and
 * queues a job through submit. The job locks the store, turns the call down if the account is
 * unusable (the account query excepted), and then reads or changes the zones. Changes are found by
 * comparing sequence numbers: a token names the last number its holder has seen, and a fetch gives
 * what came after it. The view itself keeps no state but its device id, so all devices see the
 * same records at once.
 */
#include "platform/cloud/InMemoryCloudStore.h"

#include <QFile>

namespace tavlo::cloud {

namespace {

class InMemoryCloudDatabase final : public CloudDatabase {
public:
    InMemoryCloudDatabase(std::shared_ptr<InMemoryCloud::Store> store, QString deviceId)
        : store_(std::move(store)), deviceId_(std::move(deviceId))
    {
    }

    QString deviceId() const override { return deviceId_; }
    // Shared by the views of one store, so fetched copies of every device land in the same staging
    // area.
    std::shared_ptr<AssetStaging> assetStaging() const override { return store_->staging; }

    QFuture<CloudResult<AccountInfo>> account() override
    {
        auto store = store_;
        // This job skips accountBlock: an unusable account is an answer here, not a failure.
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
                // A badly named zone fails alone, and the call as a whole still succeeds.
                if (zone.zoneName.isEmpty() || zone.ownerName.isEmpty()) {
                    result.failedZones.append({zone, CloudError::make(CloudError::invalidArguments)});
                    continue;
                }
                // A zone that is already there is left untouched and still reported as saved. A
                // missing one is created empty, which also ends its userDeletedZone state.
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
            // Without a token the caller knows no zones yet, so there are no removals to tell it
            // about. A zone removed at 6 and made again at 7 is listed both as deleted and as
            // modified for a token at 5, so the caller can drop the old contents before fetching
            // the new.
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
            // The hash has no useful order; sorting gives the zones from the least to the most
            // recently changed.
            std::sort(modified.begin(), modified.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& entry : modified)
                changes.modifiedZones.append(entry.second);
            // The mutex has been held since the zones were read, so no change can fall between the
            // lists and this token.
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
            // The zone is checked before the token, so a removed zone is reported as such even to
            // a caller whose token has expired.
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
                // Points into the zone's hash, which stays valid because the mutex is held and the
                // job changes no records. Null marks a deletion.
                const InMemoryCloud::Store::StoredRecord* stored;
                QString name;
                QString type;
            };
            QList<Change> pending;
            for (auto it = zoneIt->records.cbegin(); it != zoneIt->records.cend(); ++it) {
                if (it->seq > after)
                    pending.append({it->seq, &*it, it.key(), QString()});
            }
            // Tombstones are listed without a token too, as `after` is then 0; a first fetch can
            // thus bring deletions of records the caller never had.
            for (auto it = zoneIt->tombstones.cbegin(); it != zoneIt->tombstones.cend(); ++it) {
                if (it->seq > after)
                    pending.append({it->seq, nullptr, it.key(), it->recordType});
            }
            // Paging depends on this order: the token of a page stands for everything up to its
            // last sequence number, so whatever is cut off must have a higher one.
            std::sort(pending.begin(), pending.end(), [](const Change& a, const Change& b) { return a.seq < b.seq; });
            // At least one change per page, or a page cut to nothing would leave no last entry to
            // take the token from.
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
                // The whole page fails, so the asset files already written for earlier records
                // would have no owner; they are removed here. The caller gets no new token and can
                // ask for the same page again.
                if (!record) {
                    for (const Record& given : std::as_const(changes.modifications))
                        removeAssetFiles(given);
                    return CloudResult<ZoneChanges>::failure(CloudError::make(CloudError::networkFailure));
                }
                changes.modifications.append(std::move(*record));
            }
            // With changes at 3, 5 and 8 and a page of two, the first page gives 3 and 5 with a
            // token at 5, and the next gives 8. A record saved again between the pages gets a
            // higher number and so still turns up later. The last page takes the store's own
            // number, which may lie beyond this zone's changes.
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
        // The log names each zone once, in the order it first appears in the saves and then in the
        // deletions.
        for (const Record& record : saves) {
            if (!made.zones.contains(record.id.zone))
                made.zones.append(record.id.zone);
        }
        for (const RecordID& id : deletes) {
            if (!made.zones.contains(id.zone))
                made.zones.append(id.zone);
        }
        // Copied because the job may run after this view is gone and so must not use its members.
        const QString device = deviceId_;
        return store_->submit<ModifyRecordsResult>(made, [store, saves, deletes, device] {
            std::lock_guard lock(store->mutex);
            if (auto blocked = store->accountBlock())
                return CloudResult<ModifyRecordsResult>::failure(*blocked);
            // Checked before any item, so a call over the limits changes nothing at all.
            if (store->overBatchLimits(saves, deletes))
                return CloudResult<ModifyRecordsResult>::failure(CloudError::make(CloudError::limitExceeded));
            ModifyRecordsResult result;
            // Items are handled one after another and each stands alone: the call succeeds even if
            // all of them fail. A second save of one record with the same tag meets the new tag
            // the first one set, and fails with serverRecordChanged. The asset files are read here
            // and not when the call was made, so they must exist until it completes.
            for (const Record& record : saves) {
                auto outcome = store->saveItem(record, device);
                if (auto* saved = std::get_if<Record>(&outcome))
                    result.savedRecords.append(std::move(*saved));
                else
                    result.failedSaves.append({record, std::get<CloudError>(outcome)});
            }
            // Deletions come after the saves, so a record named in both ends up deleted.
            for (const RecordID& id : deletes) {
                if (auto error = store->deleteItem(id))
                    result.failedDeletes.append({id, *error});
                else
                    result.deletedRecordIDs.append(id);
            }
            return CloudResult<ModifyRecordsResult>::success(result);
        });
    }

    QFuture<CloudResult<ZoneHoldings>> fetchHoldings(const ZoneID& zone, bool withVersions) override
    {
        auto store = store_;
        InMemoryCloud::Call made = call(InMemoryCloud::Operation::fetchHoldings);
        made.zones = {zone};
        return store_->submit<ZoneHoldings>(made, [store, zone, withVersions] {
            std::lock_guard lock(store->mutex);
            if (auto blocked = store->accountBlock())
                return CloudResult<ZoneHoldings>::failure(*blocked);
            const auto zoneIt = store->zones.constFind(zone);
            if (zoneIt == store->zones.cend())
                return CloudResult<ZoneHoldings>::failure(store->missingZoneError(zone));
            ZoneHoldings holdings;
            for (auto it = zoneIt->records.cbegin(); it != zoneIt->records.cend(); ++it) {
                holdings.live.insert(it.key());
                // These are the records as stored, with empty asset paths; no asset file is
                // written for them.
                if (withVersions)
                    holdings.versions.append(it->record);
            }
            // A name is never in both sets, since storing a record removes its tombstone and
            // removing it makes one.
            for (auto it = zoneIt->tombstones.cbegin(); it != zoneIt->tombstones.cend(); ++it)
                holdings.deleted.insert(it.key());
            return CloudResult<ZoneHoldings>::success(holdings);
        });
    }

    BatchLimits limits() const override
    {
        // Read at once, without a logged call; a batch is measured against the limits in force
        // when it completes, which may have changed by then.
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
        // An asset that names a missing file does no harm here: the removal merely fails and its
        // result is ignored.
        for (const auto& field : record.fields()) {
            if (const auto* asset = std::get_if<Asset>(&field.second))
                QFile::remove(asset->localPath);
        }
    }

    std::shared_ptr<InMemoryCloud::Store> store_;
    QString deviceId_;
};

}  // namespace

// The view shares ownership of the store, and views made for one device id are interchangeable, as
// nothing else is kept in them.
std::shared_ptr<CloudDatabase> makeInMemoryDatabase(std::shared_ptr<InMemoryCloud::Store> store, QString deviceId)
{
    return std::make_shared<InMemoryCloudDatabase>(std::move(store), std::move(deviceId));
}

}  // namespace tavlo::cloud
