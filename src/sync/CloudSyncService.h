#pragma once

#include "db/SessionCloudShapes.h"
#include "db/SessionSyncHooks.h"
#include "platform/Jobs.h"
#include "platform/Scheduler.h"
#include "platform/Source.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/StateSerialization.h"
#include "platform/cloud/SyncEngine.h"
#include "platform/cloud/SyncStatus.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QUuid>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace tavlo {

class AppActivation;
class Clock;
class SessionStore;
class ZoneDelegateBridge;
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

    // None: the process's own (Setting::standardStore(), Scheduler::gui(),
    // AppActivation::application(), EngineStateStore::standard(), the system
    // clock), reached on first use.
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        Scheduler* scheduler = nullptr;
        AppActivation* activation = nullptr;
        cloud::EngineStateStore* stateStore = nullptr;
        const Clock* clock = nullptr;
    };

    static constexpr char kEngineStateKey[] = "tavlo.cloudkit.syncEngineState";
    // Present in the engine state store (its folder "CloudSync" of the data
    // folder) once a restore replaced the history: the next boot fetches the
    // whole zone again.
    static constexpr char kHistoryRestoredKey[] = "tavlo.cloudkit.sessionHistoryRestored";
    static constexpr char kStateFolderName[] = "CloudSync";
    // In the engine state store: the key the history's cloud links belong to
    // (SessionStore::adoptCloudLinks). A new one for another folder or a lost
    // zone unlinks every session, whatever is killed on the way.
    static constexpr char kLinkKeyKey[] = "tavlo.cloudkit.sessionLinkKey";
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
    // the session coordinator, gone with it. A boot whose engine came up
    // before the store runs its initial upload once the store arrives.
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

    // The signed-in account changed (or the sync folder now belongs to
    // another account): the engine state gone, the links given a new key (so
    // every session goes up to the new folder), and, while the switch is on,
    // a boot afresh for the folder now chosen. The switch is left alone.
    void resetForAccountChange();

    // The cloud layer's one judgement and message table.
    static bool isNonRecoverableError(const cloud::CloudError& error);
    static QString userMessage(const cloud::CloudError& error);

    // --- Engine state and kicks.
    std::optional<cloud::StateSerialization> loadStateSerialization();
    // Writes the running engine's state now (else the update still waiting
    // for its delayed write); also the quit step.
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
    // The record names the running initial upload still waits for (a session
    // deleted meanwhile leaves it); `pendingInitialUploads` is always its size.
    const QSet<QString>& initialUploadIds() const { return initialUploadIds_; }
    // Monotonic time of the initial upload's last progress; none before the
    // first upload.
    std::optional<double> lastProgressAt() const { return lastProgressAt_; }
    bool isBackfillWatchdogRunning() const { return watchdogTask_ && watchdogTask_->isPending(); }

    static constexpr double kBackfillWatchdogTick = 15.0;
    static constexpr double kBackfillStallLimit = 60.0;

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
    UserDefaults& defaults();
    Scheduler& scheduler();
    AppActivation& activation();
    cloud::EngineStateStore& stateStore();
    const Clock& clock() const;

    void runBoot();
    // The boot's step once the account and the links' key are settled.
    void bootEngine();
    QFuture<cloud::AccountStatus> fetchAccountStatus();
    // The folder's account: its status and id (empty when it gives none).
    QFuture<cloud::AccountInfo> fetchAccount();
    std::variant<std::shared_ptr<cloud::SyncEngine>, cloud::CloudError> makeSyncEngine();
    // The last step of a boot: queues what the cloud lacks and runs one pass.
    QFuture<void> runInitialBackfill();
    // After a send's links are written: the next round when this one is
    // done and more sessions wait.
    void continueInitialUpload();
    void continueBackfill(const std::shared_ptr<cloud::SyncEngine>& engine, const QString& profileId,
                          const QList<QUuid>& pendingDeletions, const std::variant<QList<QUuid>, QString>& unsynced,
                          std::shared_ptr<QPromise<void>> promise);
    void startBackfillWatchdog();
    void backfillWatchdogTick();
    // --- Engine events.
    void handleAccountChange(const cloud::AccountChange& change);
    QFuture<bool> applyFetchedChanges(const cloud::FetchedRecordZoneChanges& changes,
                                      std::shared_ptr<cloud::SyncEngine> engine);
    QFuture<void> handleSentDatabaseChanges(const cloud::SentDatabaseChanges& event);
    QFuture<void> handleSentRecordZoneChanges(const cloud::SentRecordZoneChanges& event);
    // The session zone is gone from the cloud: a new link key, so the next
    // backfill uploads the whole history, and the zone made again.
    void handleZoneLoss();
    // Runs the reload of a fetch whose batches changed the history, once.
    void flushInboundReload();
    // After a fetch: what the folder holds against the history; what it
    // lacks is queued to send, whatever the links said.
    void compareWithFolder(const std::shared_ptr<cloud::SyncEngine>& engine);
    // The key kept for the links: the stored one, else a new one.
    const QString& linkKey();
    std::optional<QString> storedLinkKey();
    void makeLinkKey();
    // What the links are written under: the key and the account of the
    // folder the boot found, so links written for another folder never read
    // as sent to this one, whatever state writes a kill lost while the folder
    // choice (in the settings) stood.
    QString linkOwner();
    // At each boot, once the folder's account is known.
    void settleLinkKey(const QString& account);
    // The folder no longer holds what the links say: a new key, stored before
    // any later engine state, and the history unlinked in the background;
    // then, with `thenBackfill`, what the history holds goes up.
    void renewLinkKey(bool thenBackfill = false);
    // A codec newer than the stored one forgets the zone's token, so the
    // records it refused before arrive again.
    void refetchForNewerCodec(cloud::SyncEngine& engine);
    // After a restore the zone's token, the record of this computer's own
    // sends and the changes still to send belong to the history that was
    // replaced: forgotten at the restored history's first boot (not in the
    // process that restored, which still holds the replaced one).
    void refetchAfterRestore(cloud::SyncEngine& engine);

    // --- Outbound batches and send results.
    // What the record provider of one batch shares with its request.
    struct OutboundTally;
    // The record of a pending save, built on the batch's worker; none puts
    // the name on the stale list.
    static std::optional<cloud::Record> materialiseRecord(SessionStore* store, const cloud::RecordID& id,
                                                          OutboundTally& tally);
    // On the database queue: links the saved sessions, clears the confirmed
    // deletions, then refreshes the unsynced count; not awaited.
    void recordSendResults(const QList<SessionLinkPair>& pairs, const QList<QUuid>& confirmedDeletions);
    // Where the jobs that read and write the history run.
    static JobRunner historyRunner();

    // Replaces the upload set; the pending counter follows it.
    void setInitialUploadIds(QSet<QString> ids);
    void dropEngine();
    // What disable does but the switch: the boot, the engine, the upload.
    void stopEngine();
    void queuePendingChange(const QUuid& sessionId, bool save);
    static QString unavailableReason(cloud::AccountStatus status);

    // Counts the comparisons with the folder started: the newest queues.
    quint64 folderComparisons_ = 0;
    Dependencies dependencies_;
    std::shared_ptr<cloud::CloudContainer> container_;
    cloud::ZoneID zoneID_;
    QPointer<SessionStore> sessionStoreRef_;

    SyncStatus status_;
    QDateTime lastSyncDate_;
    qint64 pendingInitialUploads_ = 0;
    qint64 totalInitialUploads_ = 0;
    qint64 unsyncedCount_ = 0;
    QString linkKey_;
    // The account the running engine's folder holds, as the boot found it.
    QString accountId_;
    // The engine's backfill keeps links no key owns (an older version's).
    bool trustUnownedLinks_ = false;
    quint64 errorsShown_ = 0;
    // errorsShown_ when the engine's current send began.
    quint64 errorsAtSendStart_ = 0;

    std::shared_ptr<cloud::SyncEngine> syncEngine_;
    std::unique_ptr<ZoneDelegateBridge> delegateBridge_;
    // The engine in use: moves when a boot starts and when an engine goes,
    // so a boot's later steps and the jobs read for an engine land only
    // while it is still the one.
    Source engineSource_;
    std::optional<QDateTime> bootStartedAt_;
    std::optional<cloud::StateSerialization> pendingStateSerialization_;
    std::unique_ptr<ScheduledItem> bootWatchdog_;
    std::unique_ptr<ScheduledItem> stateWriteTask_;
    std::unique_ptr<ScheduledItem> sendKickTask_;
    std::unique_ptr<ScheduledItem> watchdogTask_;  // the initial upload's stall watchdog
    QSet<QString> initialUploadIds_;
    // The last backfill read as many sessions as one read takes: more may
    // wait, and the initial upload goes on in rounds until a read finds
    // fewer. Never "synced" meanwhile.
    bool initialUploadContinues_ = false;
    // The next round's read is started and has not arrived yet.
    bool nextRoundStarted_ = false;
    std::optional<double> lastProgressAt_;
    // The engine whose boot waits for a session store to run its backfill.
    std::weak_ptr<cloud::SyncEngine> backfillWaitingFor_;
    // The engine whose zone loss was handled, until the zone is saved again.
    std::weak_ptr<cloud::SyncEngine> zoneLossHandledFor_;
    // A fetched batch changed the history; its reload runs once per fetch.
    bool inboundChanged_ = false;
    QPointer<SessionStore> inboundStore_;
    // Last: its jobs go before what they use.
    Jobs jobs_{historyRunner()};
};

}  // namespace tavlo

Q_DECLARE_METATYPE(tavlo::cloud::SyncStatus)
