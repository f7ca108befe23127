// Switching text sync on and off, and the boot that brings the engine up.
#include "sync/CustomTextSyncService.h"

#include "customtext/CustomTextStore.h"
#include "platform/AppActivation.h"
#include "platform/Clock.h"
#include "platform/Localized.h"
#include "platform/cloud/Futures.h"
#include "platform/cloud/SyncRoutines.h"
#include "sync/CustomTextCloudCodec.h"
#include "sync/CustomTextSyncLog.h"
#include "sync/ZoneDelegateBridge.h"

#include <QPromise>
#include <QTimer>

#include <utility>

namespace tavlo {

void CustomTextSyncService::startAtLaunch()
{
    // Sync switched on in an earlier run comes back up by itself.
    if (switchedOn())
        startBoot();
}

void CustomTextSyncService::startBoot()
{
    if (!container_)
        return;
    // A boot started earlier stops at its next step.
    boot_.changed();
    const Read boot = boot_.read();
    cloud::whenFinished(cloud::waitUntilAppActive(activation()), this, [this, boot](const QFuture<void>&) {
        if (boot.isCurrent())
            runBoot(boot);
    });
}

void CustomTextSyncService::runBoot(const Read& boot)
{
    // A second boot never runs beside an old engine.
    dropEngine();
    setStatus(SyncStatus::enabling());
    cloud::whenFinished(fetchAccountStatus(), this, [this, boot](const QFuture<cloud::AccountStatus>& answer) {
        if (!boot.isCurrent())
            return;
        const cloud::AccountStatus account =
            answer.resultCount() > 0 ? answer.result() : cloud::AccountStatus::couldNotDetermine;
        if (account != cloud::AccountStatus::available) {
            setStatus(
                SyncStatus::unavailable(localized("backup.cloud.unavailable.generic", "Cloud sync isn't available.")));
            return;
        }
        bringEngineUp();
    });
}

void CustomTextSyncService::bringEngineUp()
{
    std::shared_ptr<cloud::CloudDatabase> database = container_ ? container_->privateDatabase() : nullptr;
    if (!database) {
        const cloud::CloudError error = cloud::CloudError::wrapping(QStringLiteral("com.tavlo.cloudsync"), -1,
                                                                    QStringLiteral("Cloud container unavailable"));
        qCWarning(lcCustomTextSync).noquote()
            << QStringLiteral("Failed to init text sync engine: %1").arg(privatePayload(error.description));
        surfaceSyncError(error.description);
        return;
    }
    std::optional<cloud::StateSerialization> state = restoreEngineState();
    delegateBridge_ = std::make_shared<ZoneDelegateBridge>(
        *this, zoneID_,
        [this](const cloud::Event& event, cloud::SyncEngine& engine) { return handleEvent(event, engine); },
        [this](const cloud::SendChangesContext& context, cloud::SyncEngine& engine) {
            return nextRecordZoneChangeBatch(context, engine);
        });
    auto engine = std::make_shared<cloud::SyncEngine>(
        cloud::SyncEngine::Configuration{database, std::move(state), delegateBridge_.get(), false, &clock()});
    // The zone exists before the first record is sent; asked at every boot.
    engine->state().add({cloud::PendingDatabaseChange::saveZone(zoneID_)});
    syncEngine_ = engine;

    database->assetStaging()->prune();
    // The library is loaded before the held-back texts are replayed: on an
    // unloaded library every held text would count as new and overwrite a
    // newer local one.
    CustomTextStore& library = store();
    library.loadIfNeeded();
    // Equal stamps of two computers' changes go to the greater device id.
    library.setWriterId(database->deviceId());
    // Texts an earlier process was writing when it ended; none of this
    // process's pages has been fetched yet.
    if (!std::exchange(stagedFilesSwept_, true))
        removeStagedFiles(library.directory());
    replayPendingSidecars();
    // What changed while sync was off goes up now.
    queueWhatTheFolderLacks();

    const quint64 failuresBefore = syncFailures_;
    cloud::whenFinished(
        cloud::runSyncPass(*engine), this,
        [this, engine, failuresBefore](const QFuture<std::optional<cloud::CloudError>>& pass) {
            // Dropped meanwhile (switched off, booted again): nothing to report.
            if (engine != syncEngine_)
                return;
            const std::optional<cloud::CloudError> error =
                pass.resultCount() > 0 ? pass.result() : cloud::CloudError::make(cloud::CloudError::operationCancelled);
            if (!error) {
                if (failuresBefore == syncFailures_)
                    markSynced();
                return;
            }
            // The engine stays up with its pending changes; the next pass,
            // kick or queued change retries.
            qCWarning(lcCustomTextSync).noquote()
                << QStringLiteral("Text sync boot round-trip failed: %1").arg(privatePayload(error->description));
            surfaceSyncError(error->description);
        });
}

QFuture<cloud::AccountStatus> CustomTextSyncService::fetchAccountStatus()
{
    return cloud::queryAccountStatus(container_.get(), this, lcCustomTextSync());
}

void CustomTextSyncService::disable()
{
    boot_.changed();
    if (stateWriteTask_)
        stateWriteTask_->cancel();
    // The state waiting for its delayed write is written now.
    persistEngineState();
    dropEngine();
    setStatus(SyncStatus::disabled());
    // The send kick is left alone: when it fires it finds no engine.
}

void CustomTextSyncService::dropEngine()
{
    // An old engine delivers nothing more; its running operation ends with
    // 20. What it holds is written first: the next engine starts from it.
    if (syncEngine_) {
        persistEngineState();
        syncEngine_->invalidate();
    }
    syncEngine_.reset();
    // The bridge may be the caller (an event handler that switched sync
    // off): it goes on a later turn.
    if (std::shared_ptr<ZoneDelegateBridge> bridge = std::move(delegateBridge_))
        QTimer::singleShot(0, QCoreApplication::instance(), [bridge] {});
}

}  // namespace tavlo
