#include "sync/CustomTextSyncService.h"

#include "customtext/CustomTextStore.h"
#include "customtext/ForwardingCustomTextSyncHooks.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "platform/AppActivation.h"
#include "platform/Clock.h"
#include "platform/Observable.h"
#include "platform/cloud/CloudErrorJudgement.h"
#include "platform/cloud/EngineStateStore.h"
#include "platform/cloud/Futures.h"
#include "platform/cloud/SyncRoutines.h"
#include "settings/SettingDeclarations.h"
#include "sync/CustomTextCloudCodec.h"
#include "sync/CustomTextSyncLog.h"
#include "sync/ZoneDelegateBridge.h"

#include <QPromise>

TAVLO_LOGGING_CATEGORY(lcCustomTextSync, "com.tavlo.CustomTextSync")

namespace tavlo {

namespace {

// A pass that ended without an answer (its engine went away) counts as
// cancelled.
std::optional<cloud::CloudError> textPassOutcome(const QFuture<std::optional<cloud::CloudError>>& future)
{
    if (future.isCanceled() || future.resultCount() == 0)
        return cloud::CloudError::make(cloud::CloudError::operationCancelled);
    return future.result();
}

}  // namespace

CustomTextSyncService::CustomTextSyncService() : CustomTextSyncService(Dependencies{}) {}

CustomTextSyncService::CustomTextSyncService(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      dependencies_(dependencies),
      libraryHooks_(dependencies.libraryHooks ? dependencies.libraryHooks
                    : dependencies.store      ? nullptr
                                              : &ForwardingCustomTextSyncHooks::shared()),
      zoneID_{QString::fromLatin1(CustomTextCloudCodec::kZoneName)}
{
    // From now on the library's changes reach this service.
    if (libraryHooks_)
        libraryHooks_->install(*this);
}

CustomTextSyncService::~CustomTextSyncService()
{
    // First, so no request of the library arrives while the rest goes.
    if (libraryHooks_)
        libraryHooks_->remove(*this);
    if (syncEngine_)
        syncEngine_->invalidate();
}

CustomTextSyncService& CustomTextSyncService::shared()
{
    static auto* service = new CustomTextSyncService;
    return *service;
}

CustomTextStore& CustomTextSyncService::store()
{
    return dependencies_.store ? *dependencies_.store : CustomTextStore::shared();
}

UserDefaults& CustomTextSyncService::defaults()
{
    return dependencies_.defaults ? *dependencies_.defaults : Setting::standardStore();
}

Scheduler& CustomTextSyncService::scheduler()
{
    return dependencies_.scheduler ? *dependencies_.scheduler : Scheduler::gui();
}

AppActivation& CustomTextSyncService::activation()
{
    return dependencies_.activation ? *dependencies_.activation : AppActivation::application();
}

cloud::EngineStateStore& CustomTextSyncService::stateStore()
{
    return dependencies_.stateStore ? *dependencies_.stateStore : cloud::EngineStateStore::standard();
}

const Clock& CustomTextSyncService::clock() const
{
    return dependencies_.clock ? *dependencies_.clock : Clock::system();
}

bool CustomTextSyncService::switchedOn()
{
    return Setting::value(Setting::cloudSyncEnabled, defaults());
}

void CustomTextSyncService::setContainer(std::shared_ptr<cloud::CloudContainer> container)
{
    container_ = std::move(container);
}

void CustomTextSyncService::setStatus(const SyncStatus& status)
{
    setIfChanged(this, status_, status, &CustomTextSyncService::statusChanged);
}

void CustomTextSyncService::surfaceSyncError(const QString& message)
{
    ++syncFailures_;
    setStatus(SyncStatus::error(message));
}

void CustomTextSyncService::noteSyncFailure()
{
    ++syncFailures_;
}

void CustomTextSyncService::markSynced()
{
    const QDateTime now = clock().nowDate();
    setIfChanged(this, lastSyncDate_, now, &CustomTextSyncService::lastSyncDateChanged);
    Setting::set(Setting::customTextLastSyncDate, now, defaults());
    setStatus(SyncStatus::idle(now));
}

void CustomTextSyncService::queueWhatTheFolderLacks()
{
    CustomTextStore& library = store();
    library.loadIfNeeded();
    for (const QString& id : library.pendingContentUploadIds())
        queueContentUpload(id);
    for (const QString& id : library.pendingPositionUploadIds())
        queuePositionUpload(id);
}

QFuture<void> CustomTextSyncService::syncNow()
{
    if (!syncEngine_) {
        if (switchedOn())
            startBoot();
        return cloud::finishedFuture();
    }
    queueWhatTheFolderLacks();
    return finishExchange(cloud::runSyncPass(*syncEngine_), [this](const cloud::CloudError& error) {
        qCWarning(lcCustomTextSync).noquote()
            << QStringLiteral("syncNow failed: %1").arg(privatePayload(error.description));
        surfaceSyncError(error.description);
        DiagnosticRecorder::record(QStringLiteral("cloud"), QStringLiteral("textSyncError"),
                                   {{QStringLiteral("error"), errorDomainAndCode(error.domain, error.code)}});
    });
}

void CustomTextSyncService::scheduleSendKick(double seconds)
{
    if (!syncEngine_)
        return;
    if (!sendKickTask_)
        sendKickTask_ = std::make_unique<ScheduledItem>(scheduler());
    // A burst of changes is sent once, `seconds` after the last.
    sendKickTask_->schedule(seconds, [this] { sendPendingChanges(); });
}

QFuture<void> CustomTextSyncService::sendPendingChanges()
{
    if (!syncEngine_)
        return cloud::finishedFuture();
    queueWhatTheFolderLacks();
    // This send carries what was just queued. The kick the queueing armed
    // would send it again in three seconds, and again for as long as a text
    // cannot go up; it waits for the next change or Sync Now instead.
    if (sendKickTask_)
        sendKickTask_->cancel();
    return finishExchange(cloud::sendAllChanges(*syncEngine_), [this](const cloud::CloudError& error) {
        qCWarning(lcCustomTextSync).noquote()
            << QStringLiteral("Manual sendChanges failed: %1").arg(privatePayload(error.description));
        // What the user must mend is shown; otherwise the status stays and
        // the next kick or pass retries.
        if (error.isAboutThePlace())
            surfaceSyncError(cloud::userMessage(error));
    });
}

QFuture<void> CustomTextSyncService::finishExchange(QFuture<std::optional<cloud::CloudError>> exchange,
                                                    std::function<void(const cloud::CloudError&)> onError)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    const quint64 failuresBefore = syncFailures_;
    std::shared_ptr<cloud::SyncEngine> engine = syncEngine_;
    cloud::whenFinished(exchange, this,
                        [this, engine, promise, failuresBefore,
                         onError = std::move(onError)](const QFuture<std::optional<cloud::CloudError>>& done) {
                            // An engine dropped meanwhile (switched off, booted again) decides nothing.
                            if (engine == syncEngine_) {
                                if (const std::optional<cloud::CloudError> error = textPassOutcome(done))
                                    onError(*error);
                                else if (failuresBefore == syncFailures_)
                                    markSynced();
                            }
                            promise->finish();
                        });
    return future;
}

void CustomTextSyncService::queuePositionUpload(const QString& textId)
{
    if (!CustomTextStore::isValidTextId(textId))
        return;
    queueRecordSave(CustomTextCloudCodec::positionRecordName(textId));
}

void CustomTextSyncService::queueContentUpload(const QString& textId)
{
    if (!CustomTextStore::isValidTextId(textId))
        return;
    // A deletion goes up as the removal of its record, which wins for good.
    const std::optional<CustomText> local = store().entryIncludingDeleted(textId);
    if (syncEngine_ && local && local->isDeleted()) {
        syncEngine_->state().add({cloud::PendingRecordZoneChange::deleteRecord(cloud::RecordID{textId, zoneID_})});
        scheduleSendKick(kSendKickDelay);
        return;
    }
    queueRecordSave(textId);
}

void CustomTextSyncService::queueRecordSave(const QString& recordName)
{
    // Without an engine nothing is remembered: the library's flag stays and
    // the next boot queues the text again.
    if (!syncEngine_)
        return;
    syncEngine_->state().add({cloud::PendingRecordZoneChange::saveRecord(cloud::RecordID{recordName, zoneID_})});
    scheduleSendKick(kSendKickDelay);
}

void CustomTextSyncService::deferHeal(const QString& textId)
{
    deferredHealTombstoneId_ = textId;
}

void CustomTextSyncService::flushDeferredHeal()
{
    if (!deferredHealTombstoneId_)
        return;
    // Taken before the call: a heal that deletes again may park a new id.
    const QString id = *std::exchange(deferredHealTombstoneId_, std::nullopt);
    if (healDeletedSelection)
        healDeletedSelection(id);
}

}  // namespace tavlo
