// Switching sync on and off, and the boot that brings the engine up.
#include "platform/Clock.h"
#include "platform/Localized.h"
#include "platform/cloud/Futures.h"
#include "platform/cloud/SyncRoutines.h"
#include "settings/SettingDeclarations.h"
#include "sync/CloudSyncService.h"
#include "sync/CloudSyncServiceLog.h"
#include "sync/ZoneDelegateBridge.h"

#include <QPromise>

namespace tavlo {

QFuture<void> CloudSyncService::enable()
{
    if (!Setting::value(Setting::cloudSyncEnabled, defaults()))
        Setting::set(Setting::cloudSyncEnabled, true, defaults());
    startBoot();
    return cloud::finishedFuture();
}

void CloudSyncService::disable()
{
    Setting::set(Setting::cloudSyncEnabled, false, defaults());
    stopEngine();
}

void CloudSyncService::stopEngine()
{
    // A boot under way goes no further.
    engineSource_.changed();
    if (stateWriteTask_)
        stateWriteTask_->cancel();
    // The state waiting for its delayed write is written now.
    persistStateSerialization();
    dropEngine();
    setStatus(SyncStatus::disabled());
    initialUploadContinues_ = false;
    setInitialUploadIds({});
    setTotalInitialUploads(0);
    if (watchdogTask_)
        watchdogTask_->cancel();
    // The send kick is left alone: when it fires it finds no engine.
}

void CloudSyncService::dropEngine()
{
    // An old engine delivers nothing more; its operation ends with 20. What
    // it holds is written first: the next engine starts from it.
    if (syncEngine_) {
        persistStateSerialization();
        syncEngine_->invalidate();
        engineSource_.changed();
    }
    syncEngine_.reset();
    delegateBridge_.reset();
    // What the next engine reads and sends starts from the history again.
    nextRoundStarted_ = false;
    initialUploadContinues_ = false;
    // A fetch cut short still reloads what its batches changed.
    flushInboundReload();
}

void CloudSyncService::startBoot()
{
    if (!container_)
        return;
    // An earlier boot goes no further.
    engineSource_.changed();
    const Read boot = engineSource_.read();
    bootStartedAt_ = clock().nowDate();
    cloud::whenFinished(cloud::waitUntilAppActive(activation()), this, [this, boot](const QFuture<void>&) {
        if (boot.isCurrent())
            runBoot();
    });
}

void CloudSyncService::runBoot()
{
    if (syncEngine_)
        dropEngine();
    // Taken after the drop: a boot or a switch-off from now on ends this one.
    const Read boot = engineSource_.read();
    setStatus(SyncStatus::enabling());
    if (!bootWatchdog_)
        bootWatchdog_ = std::make_unique<ScheduledItem>(scheduler());
    bootWatchdog_->schedule(kBootWatchdogDelay, [this] {
        // The boot goes on; its later outcome sets the status anew.
        if (status_ == SyncStatus::enabling() && !syncEngine_) {
            qCWarning(lcCloudSyncService).noquote()
                << QStringLiteral("Boot stuck in .enabling for 60s — surfacing unavailable");
            setStatus(SyncStatus::unavailable(unavailableReason(cloud::AccountStatus::couldNotDetermine)));
        }
    });
    cloud::whenFinished(fetchAccount(), this, [this, boot](const QFuture<cloud::AccountInfo>& future) {
        const cloud::AccountInfo account = future.resultCount() > 0 ? future.result() : cloud::AccountInfo{};
        if (!boot.isCurrent()) {
            bootWatchdog_->cancel();
            return;
        }
        if (account.status != cloud::AccountStatus::available) {
            setStatus(SyncStatus::unavailable(unavailableReason(account.status)));
            bootWatchdog_->cancel();
            return;
        }
        settleLinkKey(account.accountId);
        bootEngine();
    });
}

void CloudSyncService::bootEngine()
{
    auto made = makeSyncEngine();
    if (const auto* error = std::get_if<cloud::CloudError>(&made)) {
        qCWarning(lcCloudSyncService).noquote()
            << QStringLiteral("Failed to init sync engine: %1").arg(privatePayload(error->description));
        setErrorStatus(error->description);
        bootWatchdog_->cancel();
        return;
    }
    syncEngine_ = std::get<std::shared_ptr<cloud::SyncEngine>>(std::move(made));
    engineSource_.changed();
    const Read installed = engineSource_.read();
    refetchForNewerCodec(*syncEngine_);
    refetchAfterRestore(*syncEngine_);
    cloud::whenFinished(runInitialBackfill(), this, [this, installed](const QFuture<void>&) {
        // A newer boot owns the watchdog by now.
        if (installed.isCurrent())
            bootWatchdog_->cancel();
    });
}

QFuture<cloud::AccountStatus> CloudSyncService::fetchAccountStatus()
{
    return cloud::queryAccountStatus(container_.get(), this, lcCloudSyncService());
}

QFuture<cloud::AccountInfo> CloudSyncService::fetchAccount()
{
    const std::shared_ptr<cloud::CloudDatabase> database = container_ ? container_->privateDatabase() : nullptr;
    auto promise = std::make_shared<QPromise<cloud::AccountInfo>>();
    promise->start();
    QFuture<cloud::AccountInfo> future = promise->future();
    if (!database) {
        // The container alone says why there is no account.
        cloud::whenFinished(fetchAccountStatus(), this, [promise](const QFuture<cloud::AccountStatus>& answer) {
            promise->addResult(cloud::AccountInfo{
                answer.resultCount() > 0 ? answer.result() : cloud::AccountStatus::couldNotDetermine, {}});
            promise->finish();
        });
        return future;
    }
    // The database the engine is made over: one question gives the status
    // and the id the links are written for.
    cloud::whenFinished(
        database->account(), this, [promise](const QFuture<cloud::CloudResult<cloud::AccountInfo>>& answer) {
            cloud::AccountInfo info;
            if (answer.resultCount() == 0) {
                qCWarning(lcCloudSyncService).noquote()
                    << QStringLiteral("accountStatus failed: %1").arg(privatePayload(QStringLiteral("cancelled")));
            } else if (const auto& result = answer.result(); !result.ok()) {
                qCWarning(lcCloudSyncService).noquote()
                    << QStringLiteral("accountStatus failed: %1").arg(privatePayload(result.error->description));
            } else {
                info = *result.value;
            }
            promise->addResult(info);
            promise->finish();
        });
    return future;
}

std::variant<std::shared_ptr<cloud::SyncEngine>, cloud::CloudError> CloudSyncService::makeSyncEngine()
{
    const auto unavailable = [] {
        return cloud::CloudError::wrapping(QStringLiteral("com.tavlo.cloudsync"), -1,
                                           QStringLiteral("Cloud container unavailable"));
    };
    if (!container_)
        return unavailable();
    std::optional<cloud::StateSerialization> state = loadStateSerialization();
    delegateBridge_ = std::make_unique<ZoneDelegateBridge>(
        *this, zoneID_,
        [this](const cloud::Event& event, cloud::SyncEngine& engine) { return handleEvent(event, engine); },
        [this](const cloud::SendChangesContext& context, cloud::SyncEngine& engine) {
            return nextBatch(context, engine);
        });
    std::shared_ptr<cloud::CloudDatabase> database = container_->privateDatabase();
    if (!database)
        return unavailable();
    auto engine = std::make_shared<cloud::SyncEngine>(
        cloud::SyncEngine::Configuration{database, std::move(state), delegateBridge_.get(), false, &clock()});
    // The zone exists before the first record is sent; added at every boot.
    engine->state().add({cloud::PendingDatabaseChange::saveZone(zoneID_)});
    return engine;
}

QString CloudSyncService::unavailableReason(cloud::AccountStatus status)
{
    switch (status) {
    case cloud::AccountStatus::couldNotDetermine:
        return localized("backup.cloud.unavailable.couldNotReach",
                         "Couldn't reach the sync folder — check that it's available and try again.");
    case cloud::AccountStatus::restricted:
        return localized("backup.cloud.unavailable.restricted", "Cloud sync is restricted on this computer.");
    case cloud::AccountStatus::noAccount:
        return localized("backup.cloud.unavailable.notSignedIn", "Choose a sync folder in Settings to turn on sync.");
    case cloud::AccountStatus::temporarilyUnavailable:
        return localized("backup.cloud.unavailable.temporary",
                         "The sync folder is temporarily unavailable. Try again later.");
    case cloud::AccountStatus::available:
        break;
    }
    return localized("backup.cloud.unavailable.generic", "Cloud sync isn't available.");
}

void CloudSyncService::startAtLaunch()
{
    if (Setting::value(Setting::cloudSyncEnabled, defaults())) {
        startBoot();
        return;
    }
    if (!container_)
        return;
    cloud::whenFinished(fetchAccountStatus(), this, [this](const QFuture<cloud::AccountStatus>& future) {
        const cloud::AccountStatus status =
            future.resultCount() > 0 ? future.result() : cloud::AccountStatus::couldNotDetermine;
        // Only while nothing else moved the service meanwhile.
        if (status == cloud::AccountStatus::available || status_ != SyncStatus::disabled()
            || Setting::value(Setting::cloudSyncEnabled, defaults()))
            return;
        setStatus(SyncStatus::unavailable(unavailableReason(status)));
    });
}

}  // namespace tavlo
