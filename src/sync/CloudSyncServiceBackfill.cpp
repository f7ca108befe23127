// The initial upload at the end of a boot, and its stall watchdog.
#include "db/SessionStore.h"
#include "model/UuidText.h"
#include "platform/Clock.h"
#include "platform/Localized.h"
#include "platform/Observable.h"
#include "platform/cloud/Futures.h"
#include "platform/cloud/SyncRoutines.h"
#include "sync/CloudSyncService.h"
#include "sync/CloudSyncServiceLog.h"

namespace tavlo {

namespace {

// What the backfill reads from the history in one job: the pending
// deletions (an unreadable list counts as empty) and the unsynced sessions
// or the description of why they could not be read.
struct BackfillReadResult {
    QList<QUuid> pendingDeletions;
    std::variant<QList<QUuid>, QString> unsynced;
};

QString backfillStalledText()
{
    return localized("backup.cloud.error.backfillStalled",
                     "The sync folder isn't responding. Check that it's available, or turn off sync and use local "
                     "backups instead.");
}

}  // namespace

QFuture<void> CloudSyncService::runInitialBackfill()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();

    std::shared_ptr<cloud::SyncEngine> engine = syncEngine_;
    QPointer<SessionStore> store = sessionStoreRef_;
    if (!engine) {
        nextRoundStarted_ = false;
        setStatus(SyncStatus::idle(lastSyncDate_.isValid() ? std::optional(lastSyncDate_) : std::nullopt));
        promise->finish();
        return future;
    }
    if (!store) {
        // The coordinator attaches the store later; its arrival runs the
        // backfill, so the history is not left behind until the next boot.
        backfillWaitingFor_ = engine;
        nextRoundStarted_ = false;
        setStatus(SyncStatus::enabling());
        promise->finish();
        return future;
    }
    backfillWaitingFor_.reset();
    const QString profileId = store->profileId();

    // Up to 10,000 rows: read on the database queue, not the GUI thread.
    // The store lives on the GUI thread while sync uses it; the work holds
    // it while it reads. Links written for another folder (or a
    // zone since lost) are dropped first, in their own write: whatever was
    // killed before, the sessions that folder lacks are read as unsynced.
    jobs_.start(
        QStringLiteral("backfill"), JobSpec{.reads = {engineSource_}},
        [store = SessionStore::held(store), key = linkOwner(), trust = trustUnownedLinks_]() {
            BackfillReadResult result;
            SessionStore* s = store.get();
            if (!s) {
                result.unsynced = QStringLiteral("The history is no longer available.");
                return result;
            }
            try {
                s->adoptCloudLinks(key, trust);
            } catch (const std::exception& error) {
                // Links kept as they are until the next backfill (a restored
                // history waiting for the relaunch refuses writes).
                qCWarning(lcCloudSyncService).noquote() << QStringLiteral("Failed to check the links' folder: %1")
                                                               .arg(privatePayload(QString::fromUtf8(error.what())));
            }
            try {
                result.pendingDeletions = s->pendingCloudDeletionIds();
            } catch (const std::exception&) {
                // Replayed at the next backfill; nothing to report now.
            }
            try {
                result.unsynced = s->unsyncedSessionIds();
            } catch (const std::exception& error) {
                result.unsynced = QString::fromUtf8(error.what());
            }
            return result;
        },
        [this, engine, profileId, promise](BackfillReadResult result) {
            continueBackfill(engine, profileId, result.pendingDeletions, result.unsynced, promise);
        });
    return future;
}

void CloudSyncService::continueBackfill(const std::shared_ptr<cloud::SyncEngine>& engine, const QString& profileId,
                                        const QList<QUuid>& pendingDeletions,
                                        const std::variant<QList<QUuid>, QString>& unsynced,
                                        std::shared_ptr<QPromise<void>> promise)
{
    nextRoundStarted_ = false;

    if (!pendingDeletions.isEmpty()) {
        QList<cloud::PendingRecordZoneChange> deletes;
        deletes.reserve(pendingDeletions.size());
        for (const QUuid& id : pendingDeletions)
            deletes.append(cloud::PendingRecordZoneChange::deleteRecord({DatabaseUuid::toStored(id), zoneID_}));
        engine->state().add(deletes);
        qCInfo(lcCloudSyncService).noquote()
            << QStringLiteral("Backfill: replaying %1 pending deletion(s)").arg(deletes.size());
    }

    if (const auto* failure = std::get_if<QString>(&unsynced)) {
        qCWarning(lcCloudSyncService).noquote()
            << QStringLiteral("Initial backfill scheduling failed: %1").arg(privatePayload(*failure));
        setErrorStatus(*failure);
        if (watchdogTask_)
            watchdogTask_->cancel();
        promise->finish();
        return;
    }

    const QList<QUuid>& ids = std::get<QList<QUuid>>(unsynced);
    const qint64 count = ids.size();
    const qint64 readLimit = sessionStoreRef_ ? sessionStoreRef_->unsyncedIdsLimit() : SessionStore::kUnsyncedIdsLimit;
    initialUploadContinues_ = count >= readLimit;
    QList<cloud::PendingRecordZoneChange> saves;
    QSet<QString> names;
    saves.reserve(ids.size());
    names.reserve(ids.size());
    for (const QUuid& id : ids) {
        const QString name = DatabaseUuid::toStored(id);
        saves.append(cloud::PendingRecordZoneChange::saveRecord({name, zoneID_}));
        names.insert(name);
    }
    setTotalInitialUploads(count);
    setInitialUploadIds(std::move(names));
    // A count read before this one would land later with less in it.
    jobs_.cancel(QStringLiteral("count"));
    setUnsyncedCount(count);
    qCInfo(lcCloudSyncService).noquote()
        << QStringLiteral("Backfill: %1 unsynced session(s) for profile %2").arg(count).arg(profileId);

    const quint64 errorsBefore = errorsShown_;
    if (count > 0) {
        setStatus(SyncStatus::uploadingInitial());
        startBackfillWatchdog();
        engine->state().add(saves);
        qCInfo(lcCloudSyncService).noquote() << QStringLiteral("Backfill: round-trip start");
    } else {
        qCInfo(lcCloudSyncService).noquote() << QStringLiteral("Backfill: no local uploads — fetching inbound changes");
    }

    const bool uploading = count > 0;
    cloud::whenFinished(
        cloud::runSyncPass(*engine), this,
        [this, engine, promise, errorsBefore, uploading](const QFuture<std::optional<cloud::CloudError>>& done) {
            if (engine == syncEngine_) {
                const std::optional<cloud::CloudError> error =
                    done.resultCount() > 0 ? done.result()
                                           : cloud::CloudError::make(cloud::CloudError::operationCancelled);
                if (!error) {
                    if (uploading) {
                        qCInfo(lcCloudSyncService).noquote()
                            << QStringLiteral("Backfill: round-trip returned, pending=%1").arg(pendingInitialUploads_);
                    }
                    markSyncSucceeded(errorsBefore);
                } else if (uploading) {
                    // What was queued stays in the engine state for the next send.
                    qCWarning(lcCloudSyncService).noquote() << QStringLiteral("Initial backfill scheduling failed: %1")
                                                                   .arg(privatePayload(error->description));
                    setErrorStatus(error->description);
                    if (watchdogTask_)
                        watchdogTask_->cancel();
                } else {
                    qCWarning(lcCloudSyncService).noquote()
                        << QStringLiteral("Inbound fetch failed: %1").arg(privatePayload(error->description));
                    setErrorStatus(error->description);
                }
            }
            promise->finish();
        });
}

void CloudSyncService::continueInitialUpload()
{
    if (!initialUploadContinues_ || nextRoundStarted_ || !initialUploadIds_.isEmpty() || !syncEngine_
        || status_ != SyncStatus::uploadingInitial())
        return;
    nextRoundStarted_ = true;
    qCInfo(lcCloudSyncService).noquote() << QStringLiteral("Backfill: round done, reading the next");
    runInitialBackfill();
}

void CloudSyncService::setInitialUploadIds(QSet<QString> ids)
{
    initialUploadIds_ = std::move(ids);
    setPendingInitialUploads(initialUploadIds_.size());
}

void CloudSyncService::startBackfillWatchdog()
{
    if (!watchdogTask_)
        watchdogTask_ = std::make_unique<ScheduledItem>(scheduler());
    watchdogTask_->cancel();
    // Monotonic: a change of the wall clock neither fakes nor hides a stall.
    lastProgressAt_ = clock().monotonic();
    watchdogTask_->schedule(kBackfillWatchdogTick, [this] { backfillWatchdogTick(); });
}

void CloudSyncService::backfillWatchdogTick()
{
    if (status_ != SyncStatus::uploadingInitial())
        return;
    const double elapsed = lastProgressAt_ ? clock().monotonic() - *lastProgressAt_ : 0.0;
    if (elapsed > kBackfillStallLimit) {
        qCWarning(lcCloudSyncService).noquote()
            << QStringLiteral("Backfill stalled for %1s — surfacing error").arg(static_cast<qint64>(elapsed));
        setErrorStatus(backfillStalledText());
        return;
    }
    watchdogTask_->schedule(kBackfillWatchdogTick, [this] { backfillWatchdogTick(); });
}

}  // namespace tavlo
