#pragma once

#include "db/SessionSyncHooks.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/StateSerialization.h"
#include "platform/cloud/SyncEngine.h"
#include "platform/cloud/SyncStatus.h"
#include "platform/Background.h"
#include "platform/Scheduler.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace tavlo {

class AppActivation;
class Clock;
class SessionStore;
class SyncEngineDelegateBridge;
class UserDefaults;

namespace cloud {
class EngineStateStore;
}

// Mirrors the typing sessions of the history database to the cloud database
// through a sync engine: switching sync on and off, the boot that brings the
// engine up, the sync pass, the immediate send, the engine state kept across
// launches and the delayed send after queued changes. The history's write
// path tells it of every saved or deleted session (queueSessionSave,
// queueSessionDelete); with no engine up those requests are dropped and the
// initial upload of the next boot catches up.
//
// Lives on the GUI thread. Sync never starts without a container
// (setContainer); a service made with default dependencies reaches the
// process's defaults, scheduler, activation and state store only on first
// use, so one that is never switched on touches no file.
class CloudSyncService : public QObject, public SessionSyncHooks {
    Q_OBJECT
    Q_PROPERTY(tavlo::cloud::SyncStatus status READ status NOTIFY statusChanged)
    Q_PROPERTY(QDateTime lastSyncDate READ lastSyncDate NOTIFY lastSyncDateChanged)
    Q_PROPERTY(qint64 pendingInitialUploads READ pendingInitialUploads NOTIFY pendingInitialUploadsChanged)
    Q_PROPERTY(qint64 totalInitialUploads READ totalInitialUploads NOTIFY totalInitialUploadsChanged)
    Q_PROPERTY(qint64 unsyncedCount READ unsyncedCount NOTIFY unsyncedCountChanged)

public:
    using SyncStatus = cloud::SyncStatus;

    // None: the process's own (UserDefaults::standard(), Scheduler::gui(),
    // AppActivation::application(), EngineStateStore::standard(), the system
    // clock), reached on first use.
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        Scheduler* scheduler = nullptr;
        AppActivation* activation = nullptr;
        cloud::EngineStateStore* stateStore = nullptr;
        const Clock* clock = nullptr;
    };

    static constexpr char kEnabledKey[] = "iCloudSyncEnabled";
    static constexpr char kLastSyncDateKey[] = "tavlo.cloudkit.lastSyncDate";
    static constexpr char kEngineStateKey[] = "tavlo.cloudkit.syncEngineState";
    static constexpr double kSendKickDelay = 3.0;
    static constexpr double kStateWriteDelay = 0.75;
    static constexpr double kBootWatchdogDelay = 60.0;

    CloudSyncService();
    explicit CloudSyncService(Dependencies dependencies, QObject* parent = nullptr);
    ~CloudSyncService() override;

    // Created on first use (GUI thread), never released.
    static CloudSyncService& shared();

    // --- The history's requests (GUI thread). Virtual so a test can record them.
    void queueSessionSave(const QUuid& sessionId) override;
    void queueSessionDelete(const QUuid& sessionId) override;
    // Whether the sync engine is up; the unsynced count is asked only then.
    virtual bool hasSyncEngine() const { return syncEngine_ != nullptr; }
    // Counts the sessions without a cloud record on the database queue.
    virtual void refreshUnsyncedCount();

    // The store the sync counts and writes inbound sessions through; set by
    // the session coordinator, gone with it.
    SessionStore* sessionStoreRef() const;
    void setSessionStoreRef(SessionStore* store);
    // Run after inbound sessions were applied; empty: nothing.
    std::function<void()> onInboundChangesApplied;

    // --- The container (none: sync never starts).
    void setContainer(std::shared_ptr<cloud::CloudContainer> container);
    const std::shared_ptr<cloud::CloudContainer>& container() const { return container_; }
    const cloud::ZoneID& zoneID() const { return zoneID_; }

    // --- Switching and syncing.
    // Writes the key when it reads false and starts a boot; finished once both
    // are done. Virtual so a test can hold the completion back.
    virtual QFuture<void> enable();
    virtual void disable();
    void startBoot();
    // With no engine: a boot when the key is true, nothing else. Otherwise a
    // fetch-and-send pass; finished after its outcome is handled.
    QFuture<void> syncNow();
    void sendChangesNow();
    // Records a success: the date, the key, idle unless an initial upload
    // runs or an error was shown since `errorsBefore`, and a count refresh.
    void markSyncSucceeded(std::optional<quint64> errorsBefore = std::nullopt);
    // The launch step: a boot when the key is true; otherwise, with a
    // container, the account status once, shown when it is not available.
    void startAtLaunch();

    // --- Engine state and kicks.
    std::optional<cloud::StateSerialization> loadStateSerialization();
    // Writes the state still waiting for its delayed write; also the quit step.
    void persistStateSerialization();
    void scheduleStateWrite(const cloud::StateSerialization& serialization);
    void scheduleSendKick(double delay);

    // --- What the engine's delegate bridge forwards.
    QFuture<bool> handleEvent(const cloud::Event& event, cloud::SyncEngine& engine);
    QFuture<std::optional<cloud::RecordZoneChangeBatch>> nextBatch(const cloud::SendChangesContext& context,
                                                                    cloud::SyncEngine& engine);

    // --- Observable state.
    SyncStatus status() const { return status_; }
    QDateTime lastSyncDate() const { return lastSyncDate_; }
    qint64 pendingInitialUploads() const { return pendingInitialUploads_; }
    qint64 totalInitialUploads() const { return totalInitialUploads_; }
    qint64 unsyncedCount() const { return unsyncedCount_; }
    cloud::SyncEngine* syncEngine() const { return syncEngine_.get(); }

    // The one way to show an error: sets the status and counts it, so a
    // success reported by the pass during which it was shown leaves it.
    void setErrorStatus(const QString& text);

Q_SIGNALS:
    void statusChanged();
    void lastSyncDateChanged();
    void pendingInitialUploadsChanged();
    void totalInitialUploadsChanged();
    void unsyncedCountChanged();

protected:
    void setStatus(const SyncStatus& status);
    void setPendingInitialUploads(qint64 value);
    void setTotalInitialUploads(qint64 value);
    void setUnsyncedCount(qint64 value);

private:
    struct BootToken {
        bool cancelled = false;
    };

    UserDefaults& defaults();
    Scheduler& scheduler();
    AppActivation& activation();
    cloud::EngineStateStore& stateStore();
    const Clock& clock() const;

    void runBoot(std::shared_ptr<BootToken> token);
    QFuture<cloud::AccountStatus> fetchAccountStatus();
    std::variant<std::shared_ptr<cloud::SyncEngine>, cloud::CloudError> makeSyncEngine();
    void runInitialBackfill();
    void dropEngine();
    void queuePendingChange(const QUuid& sessionId, bool save);
    static QString unavailableReason(cloud::AccountStatus status);

    Dependencies dependencies_;
    std::shared_ptr<cloud::CloudContainer> container_;
    cloud::ZoneID zoneID_;
    QPointer<SessionStore> sessionStoreRef_;

    SyncStatus status_;
    QDateTime lastSyncDate_;
    qint64 pendingInitialUploads_ = 0;
    qint64 totalInitialUploads_ = 0;
    qint64 unsyncedCount_ = 0;
    quint64 errorsShown_ = 0;

    std::shared_ptr<cloud::SyncEngine> syncEngine_;
    std::unique_ptr<SyncEngineDelegateBridge> delegateBridge_;
    std::shared_ptr<BootToken> bootTask_;
    std::optional<QDateTime> bootStartedAt_;
    std::optional<cloud::StateSerialization> pendingStateSerialization_;
    std::unique_ptr<ScheduledItem> bootWatchdog_;
    std::unique_ptr<ScheduledItem> stateWriteTask_;
    std::unique_ptr<ScheduledItem> sendKickTask_;
    std::unique_ptr<ScheduledItem> watchdogTask_;  // the initial upload's stall watchdog
    BackgroundTask countTask_;
};

}  // namespace tavlo

Q_DECLARE_METATYPE(tavlo::cloud::SyncStatus)
