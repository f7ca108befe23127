// What the folder holds against the history: sent is what the folder lacks.
#include "db/SessionStore.h"
#include "model/UuidText.h"
#include "platform/cloud/Futures.h"
#include "sync/CloudSyncService.h"
#include "sync/CloudSyncServiceLog.h"

namespace tavlo {

// Works in three stages: the fetch of what the zone holds, a job that compares it with the history
// and writes the folder's deletions, and a completion that queues saves and deletes on the engine.
// The engine may be replaced between any two stages, so it is checked again after the fetch and
// before anything is queued.
void CloudSyncService::compareWithFolder(const std::shared_ptr<cloud::SyncEngine>& engine)
{
    QPointer<SessionStore> store = sessionStoreRef_;
    if (!engine || !store || engine != syncEngine_)
        return;
    // The continuation holds the engine weakly: the database that keeps the
    // future must not keep its own engine alive.
    const std::weak_ptr<cloud::SyncEngine> weakEngine = engine;
    cloud::whenFinished(
        engine->database()->fetchHoldings(zoneID_, false), this,
        [this, weakEngine, store](const QFuture<cloud::CloudResult<cloud::ZoneHoldings>>& future) {
            // The fetch can finish after its engine was dropped or replaced. Then, as when the
            // fetch failed, nothing is compared and the history stays as it is.
            const std::shared_ptr<cloud::SyncEngine> engine = weakEngine.lock();
            if (!engine || engine != syncEngine_ || future.resultCount() == 0 || !future.result().ok())
                return;
            const cloud::ZoneHoldings holdings = *future.result().value;
            // Each comparison's deletions are announced once written,
            // whatever became of the engine or a later comparison; only
            // the newest of the current engine queues what to send (one
            // overtaken reads a folder that has moved on).
            const Read comparedFor = engineSource_.read();
            // Counted when the holdings arrive, not when they were asked for, so the newest
            // comparison is the one whose answer came last.
            const quint64 comparison = ++folderComparisons_;
            jobs_.start(
                jobs_.uniqueSlot(QStringLiteral("compare with folder")), JobSpec{},
                [store = SessionStore::held(store), holdings, key = linkOwner()]() -> std::optional<FolderComparison> {
                    SessionStore* s = store.get();
                    if (!s)
                        return std::nullopt;
                    try {
                        FolderComparison comparison = s->compareWithFolder(holdings.live, holdings.deleted, key);
                        // The folder holds them deleted: a deletion wins.
                        if (!comparison.deletedThere.isEmpty()) {
                            QList<FetchedSessionDeletion> deletions;
                            for (const QUuid& id : std::as_const(comparison.deletedThere))
                                deletions.append(FetchedSessionDeletion{id});
                            // Written under the key the comparison used, which was taken before
                            // the job began. If this throws, the whole comparison is dropped,
                            // toSend included.
                            s->applyCloudBatch({}, deletions, key);
                        }
                        return comparison;
                    } catch (const std::exception& error) {
                        qCWarning(lcCloudSyncService).noquote()
                            << QStringLiteral("Comparing the history with the folder failed: %1")
                                   .arg(privatePayload(QString::fromUtf8(error.what())));
                        return std::nullopt;
                    }
                },
                [this, weakEngine, store, comparedFor,
                 newest = comparison](std::optional<FolderComparison> comparison) {
                    if (!comparison)
                        return;
                    // Comes before the engine is checked, because these deletions are already in
                    // the history and have to be shown even when the engine is gone.
                    if (!comparison->deletedThere.isEmpty()) {
                        inboundChanged_ = true;
                        inboundStore_ = store;
                        flushInboundReload();
                    }
                    const std::shared_ptr<cloud::SyncEngine> engine = weakEngine.lock();
                    if (!engine || engine != syncEngine_ || !comparedFor.isCurrent() || newest != folderComparisons_)
                        return;
                    QList<cloud::PendingRecordZoneChange> changes;
                    for (const QUuid& id : std::as_const(comparison->toSend)) {
                        const auto save = cloud::PendingRecordZoneChange::saveRecord(
                            cloud::RecordID{DatabaseUuid::toStored(id), zoneID_});
                        // A save that already waits is not added twice. With every save waiting
                        // and nothing to delete, changes stays empty and no send is scheduled.
                        if (!engine->state().isPending(save))
                            changes.append(save);
                    }
                    for (const QUuid& id : std::as_const(comparison->toDelete))
                        changes.append(cloud::PendingRecordZoneChange::deleteRecord(
                            cloud::RecordID{DatabaseUuid::toStored(id), zoneID_}));
                    if (changes.isEmpty())
                        return;
                    engine->state().add(changes);
                    scheduleSendKick(kSendKickDelay);
                });
        });
}

}  // namespace tavlo
