/*
 * Feeds session changes into a sync engine, runs passes on it and turns their outcomes into the
 * status, date and counts that observers see. A queued save or delete goes into the engine's state
 * and then asks for a delayed send; syncNow and sendChangesNow start work at once and handle the
 * result in a callback. Each callback compares the engine it captured with syncEngine_, so the
 * outcome of a dropped engine leaves the status alone. Success goes through markSyncSucceeded,
 * which uses errorsShown_, read before the pass began, to tell whether an error appeared
 * meanwhile.
 */
#include "sync/CloudSyncService.h"

#include "db/SessionStore.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "model/UuidText.h"
#include "platform/AppActivation.h"
#include "platform/Clock.h"
#include "platform/Observable.h"
#include "platform/cloud/CloudErrorJudgement.h"
#include "platform/cloud/EngineStateStore.h"
#include "platform/cloud/Futures.h"
#include "platform/cloud/SyncRoutines.h"
#include "settings/SettingDeclarations.h"
#include "sync/CloudSyncServiceLog.h"
#include "sync/ZoneDelegateBridge.h"

#include <QPromise>

TAVLO_LOGGING_CATEGORY(lcCloudSyncService, "com.tavlo.CloudSyncService")

namespace tavlo {

CloudSyncService::CloudSyncService() : CloudSyncService(Dependencies{}) {}

CloudSyncService::CloudSyncService(Dependencies dependencies, QObject* parent)
    : QObject(parent), dependencies_(dependencies), zoneID_{QString::fromLatin1(cloud::kSessionsZoneName)}
{
    qRegisterMetaType<cloud::SyncStatus>();
}

CloudSyncService::~CloudSyncService()
{
    // A pass in flight holds its own shared pointer to the engine, so releasing the member here
    // need not end it.
    if (syncEngine_)
        syncEngine_->invalidate();
}

CloudSyncService& CloudSyncService::shared()
{
    // Held by pointer, so no destructor runs at exit. The first caller's thread becomes the
    // object's thread.
    static auto* instance = new CloudSyncService;
    return *instance;
}

UserDefaults& CloudSyncService::defaults()
{
    return dependencies_.defaults ? *dependencies_.defaults : Setting::standardStore();
}

Scheduler& CloudSyncService::scheduler()
{
    return dependencies_.scheduler ? *dependencies_.scheduler : Scheduler::gui();
}

AppActivation& CloudSyncService::activation()
{
    return dependencies_.activation ? *dependencies_.activation : AppActivation::application();
}

cloud::EngineStateStore& CloudSyncService::stateStore()
{
    return dependencies_.stateStore ? *dependencies_.stateStore : cloud::EngineStateStore::standard();
}

const Clock& CloudSyncService::clock() const
{
    return dependencies_.clock ? *dependencies_.clock : Clock::system();
}

SessionStore* CloudSyncService::sessionStoreRef() const
{
    return sessionStoreRef_.data();
}

void CloudSyncService::setSessionStoreRef(SessionStore* store)
{
    sessionStoreRef_ = store;
    // A backfill that found no store runs now, for the engine it was meant for.
    const std::shared_ptr<cloud::SyncEngine> waiting = backfillWaitingFor_.lock();
    if (store && waiting && waiting == syncEngine_) {
        // Cleared before the run, so a mark set anew during it is not wiped.
        backfillWaitingFor_.reset();
        runInitialBackfill();
    }
}

void CloudSyncService::setContainer(std::shared_ptr<cloud::CloudContainer> container)
{
    container_ = std::move(container);
}

void CloudSyncService::setStatus(const SyncStatus& status)
{
    setIfChanged(this, status_, status, &CloudSyncService::statusChanged);
}

void CloudSyncService::setErrorStatus(const QString& text)
{
    // Counted even when the text equals the one already shown, and before the status changes, so
    // slots of statusChanged see the new count.
    ++errorsShown_;
    setStatus(SyncStatus::error(text));
}

void CloudSyncService::setPendingInitialUploads(qint64 value)
{
    setIfChanged(this, pendingInitialUploads_, value, &CloudSyncService::pendingInitialUploadsChanged);
}

void CloudSyncService::setTotalInitialUploads(qint64 value)
{
    setIfChanged(this, totalInitialUploads_, value, &CloudSyncService::totalInitialUploadsChanged);
}

void CloudSyncService::setUnsyncedCount(qint64 value)
{
    setIfChanged(this, unsyncedCount_, value, &CloudSyncService::unsyncedCountChanged);
}

void CloudSyncService::queueSessionSave(const QUuid& sessionId)
{
    queuePendingChange(sessionId, true);
}

void CloudSyncService::queueSessionDelete(const QUuid& sessionId)
{
    queuePendingChange(sessionId, false);
}

void CloudSyncService::queuePendingChange(const QUuid& sessionId, bool save)
{
    // Without an engine nothing is remembered: the next boot's initial
    // upload sends what the database still marks.
    if (!syncEngine_)
        return;
    // The record name is the id's stored text form, the same form initialUploadIds_ is searched
    // for below.
    const cloud::RecordID id{DatabaseUuid::toStored(sessionId), zoneID_};
    syncEngine_->state().add(
        {save ? cloud::PendingRecordZoneChange::saveRecord(id) : cloud::PendingRecordZoneChange::deleteRecord(id)});
    // A deletion takes the place of its save: the upload waits for it no more.
    if (!save && initialUploadIds_.remove(id.recordName))
        setPendingInitialUploads(initialUploadIds_.size());
    scheduleSendKick(kSendKickDelay);
}

QFuture<void> CloudSyncService::syncNow()
{
    if (!syncEngine_) {
        if (Setting::value(Setting::cloudSyncEnabled, defaults()))
            startBoot();
        // Finished at once, even when a boot was just started: the caller learns nothing here
        // about how that boot ends.
        return cloud::finishedFuture();
    }
    // Sessions wait that no send holds (an initial upload cut short, a
    // session left unlinked): the backfill queues them, then runs the pass.
    if (unsyncedCount_ > 0 && initialUploadIds_.isEmpty() && !nextRoundStarted_
        && status_ != SyncStatus::uploadingInitial()) {
        // While this flag stands, a second call skips this branch and runs an ordinary pass
        // instead of starting the same read twice.
        nextRoundStarted_ = true;
        return runInitialBackfill();
    }
    // Shared because a QPromise cannot be copied, while the callback and this function both need
    // it.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    // Read before the pass starts. With 2 errors shown now and one more during the pass, the count
    // is 3 at the end, and the success leaves that error visible.
    const quint64 errorsBefore = errorsShown_;
    // The copy keeps the engine alive while the pass works on it by reference, and makes the later
    // identity check reliable, as its address cannot be reused meanwhile.
    std::shared_ptr<cloud::SyncEngine> engine = syncEngine_;
    cloud::whenFinished(cloud::runSyncPass(*engine), this,
                        [this, engine, promise, errorsBefore](const QFuture<std::optional<cloud::CloudError>>& future) {
                            // An engine dropped meanwhile (switched off, rebooted) decides nothing.
                            if (engine == syncEngine_) {
                                // A cancelled future carries no result to read, so it is treated
                                // as an operationCancelled error.
                                const std::optional<cloud::CloudError> error =
                                    future.resultCount() > 0
                                        ? future.result()
                                        : cloud::CloudError::make(cloud::CloudError::operationCancelled);
                                if (!error) {
                                    markSyncSucceeded(errorsBefore);
                                    DiagnosticRecorder::record(QStringLiteral("cloud"), QStringLiteral("sync"),
                                                               {{QStringLiteral("result"), QStringLiteral("ok")}});
                                } else {
                                    qCWarning(lcCloudSyncService).noquote()
                                        << QStringLiteral("syncNow failed: %1").arg(privatePayload(error->description));
                                    setErrorStatus(error->description);
                                    DiagnosticRecorder::record(
                                        QStringLiteral("cloud"), QStringLiteral("error"),
                                        {{QStringLiteral("error"), errorDomainAndCode(error->domain, error->code)}});
                                }
                            }
                            // Outside the engine check, so the caller's future finishes even when
                            // the engine was replaced during the pass.
                            promise->finish();
                        });
    return future;
}

void CloudSyncService::sendChangesNow()
{
    if (!syncEngine_)
        return;
    const quint64 errorsBefore = errorsShown_;
    std::shared_ptr<cloud::SyncEngine> engine = syncEngine_;
    cloud::whenFinished(
        cloud::sendAllChanges(*engine), this,
        [this, engine, errorsBefore](const QFuture<std::optional<cloud::CloudError>>& future) {
            // A late result must not put an old engine's success or error over the state of the
            // present one.
            if (engine != syncEngine_)
                return;
            const std::optional<cloud::CloudError> error =
                future.resultCount() > 0 ? future.result()
                                         : cloud::CloudError::make(cloud::CloudError::operationCancelled);
            if (!error) {
                markSyncSucceeded(errorsBefore);
                return;
            }
            qCWarning(lcCloudSyncService).noquote()
                << QStringLiteral("Manual sendChanges failed: %1").arg(privatePayload(error->description));
            // What the user must mend is shown; anything else waits for the
            // next kick or pass.
            if (error->isAboutThePlace())
                setErrorStatus(cloud::userMessage(*error));
        });
}

void CloudSyncService::markSyncSucceeded(std::optional<quint64> errorsBefore)
{
    // One reading of the clock serves the property, the stored setting and the idle status, so the
    // three agree.
    const QDateTime now = clock().nowDate();
    setIfChanged(this, lastSyncDate_, now, &CloudSyncService::lastSyncDateChanged);
    Setting::set(Setting::sessionLastSyncDate, now, defaults());
    // An item or zone error shown during the pass that just succeeded stays
    // visible: the success does not hide it.
    const bool errorShownMeanwhile = errorsBefore && *errorsBefore != errorsShown_;
    // Between rounds the pending count can be 0 while more sessions wait; the status then stays at
    // uploading rather than falling to idle.
    const bool moreRounds = initialUploadContinues_ && status_ == SyncStatus::uploadingInitial();
    // The date above is recorded even when this keeps the status as it is. Without errorsBefore,
    // an error shown earlier does not hold idle back.
    if (pendingInitialUploads_ == 0 && !errorShownMeanwhile && !moreRounds)
        setStatus(SyncStatus::idle(now));
    // The count decides whether the next syncNow starts a backfill or a plain pass, so it is
    // renewed after each success.
    refreshUnsyncedCount();
}

}  // namespace tavlo
