// The batches the engine sends and what its send results change.
#include "db/DatabaseQueue.h"
#include "db/DatabaseWriter.h"
#include "db/SessionStore.h"
#include "db/SessionStoreLog.h"
#include "model/UuidText.h"
#include "platform/Clock.h"
#include "platform/cloud/Futures.h"
#include "sync/CloudSyncService.h"
#include "sync/CloudSyncServiceLog.h"
#include "sync/SessionCloudCodec.h"

#include <atomic>
#include <mutex>

namespace tavlo {

struct CloudSyncService::OutboundTally {
    std::atomic<qint64> produced{0};
    std::mutex staleMutex;
    QList<cloud::RecordID> stale;

    void markStale(const cloud::RecordID& id)
    {
        std::lock_guard lock(staleMutex);
        stale.append(id);
    }
};

QFuture<std::optional<cloud::RecordZoneChangeBatch>>
CloudSyncService::nextBatch(const cloud::SendChangesContext& context, cloud::SyncEngine& engine)
{
    using Answer = std::optional<cloud::RecordZoneChangeBatch>;
    QPointer<SessionStore> store = sessionStoreRef_;
    if (!store) {
        qCWarning(lcCloudSyncService).noquote() << QStringLiteral("nextBatch called but sessionStoreRef is nil");
        return cloud::finishedFuture(Answer());
    }
    // The asking engine's changes: during a reboot it may not be syncEngine.
    QList<cloud::PendingRecordZoneChange> inScope;
    // What each change was when read here: one queued again while the batch
    // is packed is not the one found stale.
    QHash<cloud::PendingRecordZoneChange, quint64> versions;
    for (const cloud::PendingRecordZoneChange& change : engine.state().pendingRecordZoneChanges()) {
        if (context.options.scope.contains(change)) {
            inScope.append(change);
            versions.insert(change, engine.state().versionOf(change));
        }
    }
    qCInfo(lcCloudSyncService).noquote() << QStringLiteral("nextBatch: %1 pending in scope").arg(inScope.size());
    if (inScope.isEmpty())
        return cloud::finishedFuture(Answer());

    auto tally = std::make_shared<OutboundTally>();
    // Runs on the pool: it holds the store while it reads.
    cloud::RecordProvider provider = [store = SessionStore::held(store), tally](const cloud::RecordID& id) {
        return materialiseRecord(store.get(), id, *tally);
    };
    auto promise = std::make_shared<QPromise<Answer>>();
    promise->start();
    QFuture<Answer> future = promise->future();
    QPointer<cloud::SyncEngine> asking(&engine);
    cloud::whenFinished(
        cloud::RecordZoneChangeBatch::make(inScope, std::move(provider), engine.database()->limits()), this,
        [this, asking, tally, promise, versions](const QFuture<cloud::RecordZoneChangeBatch>& made) {
            cloud::RecordZoneChangeBatch batch =
                made.resultCount() > 0 ? made.result() : cloud::RecordZoneChangeBatch{};
            QList<cloud::RecordID> stale;
            {
                std::lock_guard lock(tally->staleMutex);
                stale = tally->stale;
            }
            if (!stale.isEmpty()) {
                qCInfo(lcCloudSyncService).noquote()
                    << QStringLiteral("Clearing %1 stale pending change(s) from sync state").arg(stale.size());
                for (const cloud::RecordID& id : stale) {
                    const auto save = cloud::PendingRecordZoneChange::saveRecord(id);
                    if (asking)
                        asking->state().removeIfVersion(save, versions.value(save));
                    // A save that can never be sent no longer holds the upload open.
                    initialUploadIds_.remove(id.recordName);
                }
                setPendingInitialUploads(initialUploadIds_.size());
            }
            qCInfo(lcCloudSyncService).noquote()
                << QStringLiteral("nextBatch: produced %1 record(s)").arg(tally->produced.load());
            promise->addResult(Answer(std::move(batch)));
            promise->finish();
        });
    return future;
}

std::optional<cloud::Record> CloudSyncService::materialiseRecord(SessionStore* store, const cloud::RecordID& id,
                                                                 OutboundTally& tally)
{
    const QString& name = id.recordName;
    const std::optional<QUuid> uuid = DatabaseUuid::fromText(name);
    if (!uuid) {
        qCWarning(lcCloudSyncService).noquote()
            << QStringLiteral("Skipping non-UUID recordName %1").arg(hashedPayload(name));
        tally.markStale(id);
        return std::nullopt;
    }
    const auto failed = [&](const QString& description) {
        qCWarning(lcCloudSyncService).noquote() << QStringLiteral("Failed to materialise record for %1: %2")
                                                       .arg(hashedPayload(name), privatePayload(description));
        tally.markStale(id);
        return std::nullopt;
    };
    if (!store)
        return failed(QStringLiteral("The history is no longer available."));
    std::optional<OutboundSession> outbound;
    try {
        outbound = store->fetchFullForOutbound(*uuid);
    } catch (const std::exception& error) {
        return failed(QString::fromUtf8(error.what()));
    }
    if (!outbound) {
        qCWarning(lcCloudSyncService).noquote()
            << QStringLiteral("fetchFullForOutbound returned nil for %1").arg(hashedPayload(name));
        tally.markStale(id);
        return std::nullopt;
    }
    try {
        cloud::Record record = SessionCloudCodec::makeRecord(outbound->result, id, outbound->profileId);
        ++tally.produced;
        return record;
    } catch (const SessionCloudCodec::CodecError& error) {
        return failed(error.localizedDescription());
    } catch (const std::exception& error) {
        return failed(QString::fromUtf8(error.what()));
    }
}

QFuture<void> CloudSyncService::handleSentRecordZoneChanges(const cloud::SentRecordZoneChanges& event)
{
    if (!sessionStoreRef_)
        return cloud::finishedFuture();
    QList<SessionLinkPair> synced;
    QList<SessionLinkPair> adopted;
    QList<QUuid> confirmedDeletions;
    bool progress = false;
    bool zoneLost = false;
    std::optional<QString> message;

    for (const cloud::Record& record : event.savedRecords) {
        const std::optional<QUuid> id = DatabaseUuid::fromText(record.id.recordName);
        if (!id)
            continue;
        synced.append({*id, record.id.recordName});
        initialUploadIds_.remove(record.id.recordName);
        progress = true;
    }
    for (const cloud::RecordID& recordID : event.deletedRecordIDs) {
        const std::optional<QUuid> id = DatabaseUuid::fromText(recordID.recordName);
        if (!id)
            continue;
        confirmedDeletions.append(*id);
        // Deleted, it no longer has to go up.
        initialUploadIds_.remove(recordID.recordName);
        progress = true;
    }
    for (const cloud::FailedRecordSave& failure : event.failedRecordSaves) {
        const QString& name = failure.record.id.recordName;
        qCWarning(lcCloudSyncService).noquote()
            << QStringLiteral("Save failed for %1: %2")
                   .arg(hashedPayload(name), privatePayload(failure.error.description));
        if (failure.error.is(cloud::CloudError::zoneNotFound) || failure.error.is(cloud::CloudError::userDeletedZone))
            zoneLost = true;
        if (isNonRecoverableError(failure.error)) {
            if (!message)
                message = userMessage(failure.error);
            continue;  // still to upload: the name stays in the set
        }
        if (failure.error.is(cloud::CloudError::serverRecordChanged)) {
            if (const std::optional<QUuid> id = DatabaseUuid::fromText(name)) {
                adopted.append({*id, name});
                qCInfo(lcCloudSyncService).noquote()
                    << QStringLiteral("Adopting server record for %1 (serverRecordChanged)").arg(hashedPayload(name));
            }
        }
        // Recoverable: not sent again here; a later backfill queues it.
        initialUploadIds_.remove(name);
        progress = true;
    }
    // A permanent delete failure would otherwise be replayed silently for months.
    for (const cloud::FailedRecordDelete& failure : event.failedRecordDeletes) {
        qCWarning(lcCloudSyncService).noquote()
            << QStringLiteral("Delete failed for %1: %2")
                   .arg(hashedPayload(failure.id.recordName), privatePayload(failure.error.description));
        // The history keeps the deletion pending: the zone made again gets it.
        if (failure.error.is(cloud::CloudError::zoneNotFound) || failure.error.is(cloud::CloudError::userDeletedZone))
            zoneLost = true;
        if (!message && isNonRecoverableError(failure.error))
            message = userMessage(failure.error);
    }
    if (zoneLost)
        handleZoneLoss();

    synced.append(adopted);
    if (!synced.isEmpty() || !confirmedDeletions.isEmpty())
        recordSendResults(synced, confirmedDeletions);
    setPendingInitialUploads(initialUploadIds_.size());
    if (progress)
        lastProgressAt_ = clock().monotonic();
    if (message) {
        setErrorStatus(*message);
        if (watchdogTask_)
            watchdogTask_->cancel();
    } else if (initialUploadIds_.isEmpty() && totalInitialUploads_ > 0 && !initialUploadContinues_) {
        setTotalInitialUploads(0);
        setPendingInitialUploads(0);
        // A zone this send could not make (a full disk) stays shown: the
        // sessions it held back wait for the next send.
        if (errorsShown_ == errorsAtSendStart_)
            setStatus(SyncStatus::idle(clock().nowDate()));
        if (watchdogTask_)
            watchdogTask_->cancel();
    }
    return cloud::finishedFuture();
}

JobRunner CloudSyncService::historyRunner()
{
    return JobRunner::onPool(DatabaseQueue::pool());
}

void CloudSyncService::recordSendResults(const QList<SessionLinkPair>& pairs, const QList<QUuid>& confirmedDeletions)
{
    QPointer<SessionStore> store = sessionStoreRef_;
    // One time for every pair of the event. Each event's results are a job
    // of their own: a later send does not call off an earlier one's links.
    jobs_.start(
        jobs_.uniqueSlot(QStringLiteral("send results")), JobSpec{.priority = TaskPriority::userInitiated},
        [store = SessionStore::held(store), pairs, confirmedDeletions, syncedAt = clock().now(), key = linkOwner()] {
            SessionStore* s = store.get();
            if (!s)
                return;
            if (!pairs.isEmpty()) {
                try {
                    // Written only while the links still belong to the folder
                    // this send went to.
                    s->markSynced(pairs, syncedAt, key);
                } catch (const std::exception&) {
                    // Left unlinked: a later backfill queues them again.
                }
            }
            for (const QUuid& id : confirmedDeletions) {
                try {
                    s->dbProvider()()->write([&](Connection& db) { SessionStore::clearPendingCloudDeletion(id, db); });
                } catch (const std::exception& error) {
                    qCWarning(lcSessionStore).noquote() << QStringLiteral("clearPendingCloudDeletion failed: %1")
                                                               .arg(privatePayload(QString::fromUtf8(error.what())));
                }
            }
        },
        [this] {
            refreshUnsyncedCount();
            // The links are written: the next round's read cannot take these
            // sessions again.
            continueInitialUpload();
        });
}

QFuture<void> CloudSyncService::handleSentDatabaseChanges(const cloud::SentDatabaseChanges& event)
{
    // The zone is made again: a later loss of it is a loss of its own.
    if (event.savedZones.contains(zoneID_))
        zoneLossHandledFor_.reset();
    for (const cloud::ZoneFailure& failure : event.failedZoneSaves) {
        qCWarning(lcCloudSyncService).noquote()
            << QStringLiteral("Zone save failed: %1").arg(privatePayload(failure.error.description));
        if (isNonRecoverableError(failure.error)) {
            setErrorStatus(userMessage(failure.error));
            if (watchdogTask_)
                watchdogTask_->cancel();
            break;
        }
    }
    return cloud::finishedFuture();
}

}  // namespace tavlo
