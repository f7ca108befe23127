#pragma once

#include "customtext/CustomText.h"
#include "customtext/CustomTextInbound.h"
#include "customtext/CustomTextSyncHooks.h"
#include "platform/FileCap.h"
#include "platform/Jobs.h"
#include "platform/Scheduler.h"
#include "platform/Source.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/RecordZoneChangeBatch.h"
#include "platform/cloud/StateSerialization.h"
#include "platform/cloud/SyncEngine.h"
#include "platform/cloud/SyncStatus.h"
#include "sync/CustomTextCloudCodec.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace tavlo {

class AppActivation;
class Clock;
class CustomTextStore;
class ForwardingCustomTextSyncHooks;
class ZoneDelegateBridge;
class UserDefaults;

namespace cloud {
class EngineStateStore;
}

// Mirrors the custom-text library and the reading position of every text to
// the cloud database through a sync engine of its own, over the zone
// "TavloCustomTexts": switching on (a boot) and off, the sync pass, the
// delayed send after queued changes and the engine state kept across
// launches. It is its library's CustomTextSyncHooks: the library's changes
// and the editor's release reach it through the forwarding hooks the
// library was made with. The session coordinator installs the three
// closures and flushes a held-back selection repair when a typing session
// ends.
//
// Lives on the GUI thread. Sync never starts without a container
// (setContainer). Collaborators left out of Dependencies are the process's
// own, reached on first use, so neither this service nor the library builds
// the other in its constructor, and a service never switched on touches no
// file.
class CustomTextSyncService : public QObject, public CustomTextSyncHooks {
    Q_OBJECT
    Q_PROPERTY(tavlo::cloud::SyncStatus status READ status NOTIFY statusChanged)
    Q_PROPERTY(QDateTime lastSyncDate READ lastSyncDate NOTIFY lastSyncDateChanged)

public:
    using SyncStatus = cloud::SyncStatus;

    // None: the process's own (CustomTextStore::shared(),
    // Setting::standardStore(), Scheduler::gui(), AppActivation::application(),
    // EngineStateStore::standard(), the system clock).
    struct Dependencies {
        CustomTextStore* store = nullptr;
        UserDefaults* defaults = nullptr;
        Scheduler* scheduler = nullptr;  // its clock times the kick and the state write
        AppActivation* activation = nullptr;
        cloud::EngineStateStore* stateStore = nullptr;
        const Clock* clock = nullptr;
        // The hooks its library calls: the service is their target while it
        // lives. None: ForwardingCustomTextSyncHooks::shared() when `store`
        // is none too (CustomTextStore::shared() calls those), else none.
        ForwardingCustomTextSyncHooks* libraryHooks = nullptr;
    };

    static constexpr char kEngineStateKey[] = "tavlo.cloudkit.customTextSyncEngineState";
    static constexpr double kSendKickDelay = 3.0;
    static constexpr double kStateWriteDelay = 0.75;

    CustomTextSyncService();
    explicit CustomTextSyncService(Dependencies dependencies, QObject* parent = nullptr);
    ~CustomTextSyncService() override;

    // Made on first use (GUI thread), never released.
    static CustomTextSyncService& shared();

    // Set by the session coordinator's set-up; empty ones are not called.
    std::function<bool(const QString& textId)> isTextInActiveSession;
    std::function<void(const QString& textId)> healDeletedSelection;
    std::function<void()> onInboundChangesApplied;

    // --- The container (none: sync never starts). Read at each boot and
    // account check, so a container set while the app runs counts from the
    // next boot on.
    void setContainer(std::shared_ptr<cloud::CloudContainer> container);
    const std::shared_ptr<cloud::CloudContainer>& container() const { return container_; }
    const cloud::ZoneID& zoneID() const { return zoneID_; }

    // --- Switching and syncing.
    // Waits for the application to be active, then brings the engine up
    // (dropping any earlier one) and runs one fetch-and-send pass. Returns at
    // once; nothing at all without a container. Virtual (with disable) so a
    // test can count the calls.
    virtual void startBoot();
    // The launch step: a boot when the switch is on.
    void startAtLaunch();
    // Cancels a boot and the pending state write, writes the held state and
    // drops the engine. The switch, the stored state, the held-back data and
    // a pending kick stay.
    virtual void disable();
    // With an engine: one fetch-and-send pass, finished once its status and
    // diagnostics are set. Without: a boot when the switch is on.
    QFuture<void> syncNow();
    // A successful exchange: the date, its default and idle.
    void markSynced();
    // Sends the pending changes `seconds` from now; a later call moves the
    // send. Nothing without an engine.
    void scheduleSendKick(double seconds);
    // Sends the pending changes now; a failure is only logged.
    QFuture<void> sendPendingChanges();
    // Available, or what the container answered; a failed query counts as
    // couldNotDetermine.
    QFuture<cloud::AccountStatus> fetchAccountStatus();

    // --- Sync failures. A pass ends in idle only when none was counted
    // while it ran, so an error shown meanwhile stays.
    // Shows `message` as the error and counts it.
    void surfaceSyncError(const QString& message);
    // Counts a failure without showing it.
    void noteSyncFailure();

    // --- Engine state: written 0.75 s after the last update.
    void engineStateDidUpdate(const cloud::StateSerialization& state);
    // Writes the running engine's state now (else the held update); also the
    // quit step.
    void persistEngineState();
    // The stored state; none when absent or unreadable.
    std::optional<cloud::StateSerialization> restoreEngineState();

    // --- The library's and the coordinator's requests (GUI thread).
    // Asks for the text's reading position to be uploaded; ids that name no
    // custom text are dropped.
    void queuePositionUpload(const QString& textId) override;
    // Asks for the text's content and settings to be uploaded; ids that
    // name no custom text are dropped.
    void queueContentUpload(const QString& textId) override;
    // The running typing session ended: repairs the selection of the text
    // deleted meanwhile, if one was held back.
    void flushDeferredHeal();
    // Holds back the selection repair of a deleted text that the running
    // typing session uses; one slot, the last id wins.
    void deferHeal(const QString& textId);

    // --- What the engine's delegate bridge forwards.
    // Events of the service's own engine only. False only for a fetched
    // page whose text files could not all be written: the engine keeps its
    // token and delivers the page again at the next fetch.
    QFuture<bool> handleEvent(const cloud::Event& event, cloud::SyncEngine& engine);
    // The pending saves in scope as records, built off the GUI thread from
    // a snapshot of their entries; saves that name no live record (no
    // prefix, no valid id, no entry, a tombstone's position) and those the
    // provider could not build leave the engine's state. None when nothing
    // is left.
    QFuture<std::optional<cloud::RecordZoneChangeBatch>>
    nextRecordZoneChangeBatch(const cloud::SendChangesContext& context, cloud::SyncEngine& engine);
    // Applies the held-back inbound texts left on disk by an earlier run:
    // every sidecar but the editor's text's; files not named by a valid id
    // are deleted, other extensions left alone.
    void replayPendingSidecars();
    // Applies the text held back for `textId` (in memory, else its
    // sidecar) when it still beats the library's copy. The sidecar goes
    // once the text was applied or dropped; after a failed write it stays
    // for the next boot.
    void applyDeferredContent(const QString& textId) override;
    // A sign-out or another account: the engine goes, the stored engine
    // state, record bases, held-back texts and positions, the held-back heal
    // and the sidecars are forgotten, every text is flagged for upload, and
    // while the switch is on a boot starts afresh.
    void resetForAccountChange();
    // Keeps the record's system fields as the base of its next save.
    void rememberRecordBase(const cloud::Record& record);
    // Applies the position parked for the text when the library's entry is
    // live and its cursor date older; the parked position goes either way.
    void applyDeferredPosition(const QString& textId) override;

    // --- Outbound changes.
    // One record of a batch, as the library had it when the batch was built.
    struct OutboundItem {
        CustomText entry;
        QString cleanedPath;
        QString rawPath;
        bool isPosition = false;
        std::optional<QByteArray> baseSystemFields;
    };

    // --- Inbound changes.
    // One fetched page, decoded; every list in the page's order.
    struct InboundBatch {
        QList<CustomTextCloudCodec::InboundContent> contents;
        QList<CustomTextCloudCodec::InboundPosition> positions;
        // The archived system fields of every record that decoded.
        QList<std::pair<cloud::RecordID, QByteArray>> systemFields;
        QStringList deletedIds;
    };
    struct InboundDeletion {
        QString textId;
        QDateTime deletedAt;
        std::optional<QString> name;
    };
    // An accepted text, its two files, the staged files it is written to
    // first, and its record's system fields (its base once taken in).
    struct MaterialiseItem {
        CustomTextCloudCodec::InboundContent content;
        QString cleanedPath;
        QString rawPath;
        QString stagedCleanedPath;
        QString stagedRawPath;
        std::optional<std::pair<cloud::RecordID, QByteArray>> base;
        // Its words win (else only its name is taken, and no file is written).
        bool writesWords = true;
        // Words that lost, kept as a text of their own: the text is new here
        // and goes up.
        bool keptCopy = false;
    };
    // Decodes a page: records named "pos_…" as positions, the rest as
    // contents (one that fails is logged and dropped), and the deletions
    // of content records with a valid text id. Any thread; values only.
    static InboundBatch parseFetchedChanges(const cloud::FetchedRecordZoneChanges& event, const Clock& clock);
    // Applies a page to the library: record bases, contents, deletions,
    // positions, in that order. Gives false when a text file could not be
    // written.
    QFuture<bool> applyFetchedChanges(const cloud::FetchedRecordZoneChanges& event, cloud::SyncEngine& engine);
    // Writes each item's staged raw file (empty when absent), then its
    // staged cleaned file, and a sidecar for each held text; gives the ids
    // whose text files failed (their staged files removed). The library's
    // own files are not touched: the item is judged again when it is taken
    // in. Any thread.
    static QSet<QString> materialiseContents(const QList<MaterialiseItem>& items,
                                             const QList<CustomTextCloudCodec::InboundContent>& held,
                                             const QString& sidecarFolder);
    // The staged files of a fetched text in the library folder: hidden,
    // named by the `staging` number and the id. Left behind only by a kill;
    // the first boot of a process removes them (`removeStagedFiles`).
    static std::optional<QString> stagedPath(const QString& libraryFolder, quint64 staging, const QString& textId,
                                             bool raw);
    static void removeStagedFiles(const QString& libraryFolder);
    // Two Base64 texts at the asset cap, and the fields: a larger sidecar is
    // not read, so none larger is written. The reader and the writer take
    // the cap from sidecarCap.
    static constexpr qint64 kMaxSidecarBytes = 20'000'000;
    static inline FileCap sidecarCap{kMaxSidecarBytes};
    // "<id>.json" in the folder, indented; a failure is logged. Invalid ids
    // write nothing. One past the cap is not written, and an older
    // sidecar of the text goes. Any thread.
    static void writePendingSidecar(const CustomTextCloudCodec::InboundContent& content, const QString& sidecarFolder);
    // The text held in a sidecar; none when it is missing, too large, does
    // not decode, or names another text than its file. Any thread.
    static std::optional<CustomTextCloudCodec::InboundContent> readPendingSidecar(const QString& path,
                                                                                  const QString& textId);
    // Every error ignored. Any thread.
    static void removePendingSidecar(const QString& textId, const QString& sidecarFolder);
    // "<folder>/<id>.json" for a valid text id; none otherwise.
    static std::optional<QString> sidecarPath(const QString& sidecarFolder, const QString& textId);
    // The library's "PendingSync" folder, and the sidecar of a text in it.
    QString pendingSidecarFolder();
    std::optional<QString> pendingSidecarPath(const QString& textId);
    // The library entry of an inbound text: its fields, the cursor at 0,
    // remembering its place, no dates of use, no flag set.
    static CustomText makeEntry(const CustomTextCloudCodec::InboundContent& content);
    // The text that keeps words which lost to words not made on them: the
    // same id and name on every computer that holds the two versions (both
    // come from the losing version's text and stamp), its words and their
    // stamps the losing ones, named with the stamp of its words too.
    static CustomTextCloudCodec::InboundContent keptVersion(const CustomTextCloudCodec::InboundContent& loser);
    // The losing version of the merge as an inbound value: the incoming one,
    // or the library's own copy with its words read from its files; none
    // when there is nothing to keep, the library holds the kept text already
    // (live or deleted), or the local words cannot be read.
    std::optional<CustomTextCloudCodec::InboundContent>
    versionToKeep(const std::optional<CustomText>& local, const CustomTextCloudCodec::InboundContent& incoming,
                  const CustomTextCloudCodec::ContentMerge& merge);
    // Takes in what `content` won over the library's copy (its words' files
    // are in place when it won them, `cleaned` their text), and queues the
    // text when the library's copy holds a part the version lacks. Gives
    // whether the library changed.
    bool takeInContent(const CustomTextCloudCodec::InboundContent& content,
                       const CustomTextCloudCodec::ContentMerge& merge, const std::optional<QString>& cleaned,
                       bool keptCopy);

    // What was sent. The first fatal failed zone save shows its message.
    void handleFailedZoneSaves(const cloud::SentDatabaseChanges& event);
    // Saved records become bases and clear the flags they still match;
    // the first fatal failure's message is shown (the record is not queued
    // again), a lost zone is filled again, a conflict is settled by date.
    void handleSentRecordZoneChanges(const cloud::SentRecordZoneChanges& event);

    // --- Observable state.
    SyncStatus status() const { return status_; }
    QDateTime lastSyncDate() const { return lastSyncDate_; }
    cloud::SyncEngine* syncEngine() const { return syncEngine_.get(); }
    ZoneDelegateBridge* delegateBridge() const { return delegateBridge_.get(); }
    std::optional<QString> deferredHealTombstoneId() const { return deferredHealTombstoneId_; }
    const QHash<cloud::RecordID, QByteArray>& recordBases() const { return recordBases_; }
    const QHash<QString, CustomTextCloudCodec::InboundContent>& pendingInboundContent() const
    {
        return pendingInboundContent_;
    }
    const QHash<QString, CustomTextCloudCodec::InboundPosition>& pendingInboundPosition() const
    {
        return pendingInboundPosition_;
    }

Q_SIGNALS:
    void statusChanged();
    void lastSyncDateChanged();

private:
    // Waits for a pass or send of the current engine: its error goes to
    // `onError`, a success with no failure shown meanwhile marks synced;
    // an engine dropped meanwhile decides nothing.
    QFuture<void> finishExchange(QFuture<std::optional<cloud::CloudError>> exchange,
                                 std::function<void(const cloud::CloudError&)> onError);

    CustomTextStore& store();
    UserDefaults& defaults();
    Scheduler& scheduler();
    AppActivation& activation();
    cloud::EngineStateStore& stateStore();
    const Clock& clock() const;

    void setStatus(const SyncStatus& status);
    // `boot`: the boot's revision, current until another boot or a disable.
    void runBoot(const Read& boot);
    // Work of this service that writes the held texts' sidecars (a page's
    // files, the sidecars of texts held later, the removal at a change of
    // account): jobs in `jobs_` that write `sidecars_`, one after another in
    // the order started, so no sidecar of an account left lands after the
    // removal.
    void startSidecarWork(const QString& name, std::function<QSet<QString>()> work,
                          std::function<void(QSet<QString>)> done, bool runsToEnd = false);
    void bringEngineUp();
    void queueRecordSave(const QString& recordName);
    // Every text whose flag says the folder lacks what the library holds
    // (its content, its position) is queued: a change the engine's list lost
    // (a kill before its state was written, an engine dropped) goes with the
    // next send, and a text queued twice is sent once.
    void queueWhatTheFolderLacks();
    void dropEngine();
    bool switchedOn();
    struct InboundRun;
    void applyInboundBatch(InboundBatch batch, const std::shared_ptr<InboundRun>& run);
    void finishInbound(const std::shared_ptr<InboundRun>& run, QSet<QString> failed);
    // Answers the page's engine: true when every text was written.
    void answerPage(const std::shared_ptr<InboundRun>& run, bool written, bool changed);
    // A deletion the folder holds, applied to the library: what was held
    // back for the text goes, and the selection heals (or waits for the
    // running session).
    void applyFolderDeletion(const QString& textId, const QDateTime& deletedAt,
                             const std::optional<QString>& name = std::nullopt);
    // The cloud lost the zone: bases and zone token forgotten, every text
    // flagged, the zone save pending; with queueTexts every flagged text
    // queued too.
    void refillZone(bool queueTexts);
    // After a fetch: the library against every version the folder holds;
    // what the folder lacks is flagged and queued, whatever was sent before.
    void compareWithFolder();

    Dependencies dependencies_;
    ForwardingCustomTextSyncHooks* libraryHooks_ = nullptr;
    std::shared_ptr<cloud::CloudContainer> container_;
    const cloud::ZoneID zoneID_;

    SyncStatus status_;
    QDateTime lastSyncDate_;
    quint64 syncFailures_ = 0;

    std::shared_ptr<cloud::SyncEngine> syncEngine_;
    std::shared_ptr<ZoneDelegateBridge> delegateBridge_;
    // Moves at every boot and disable: a boot whose revision is no longer
    // current stops at its next step.
    Source boot_;
    std::unique_ptr<ScheduledItem> stateWriteTask_;
    std::unique_ptr<ScheduledItem> sendKickTask_;
    std::optional<cloud::StateSerialization> pendingStateSerialization_;

    // Archived system fields of the last known server copy of each record.
    QHash<cloud::RecordID, QByteArray> recordBases_;
    // Inbound texts held back while open in the editor, and positions
    // parked until their text exists; by text id.
    QHash<QString, CustomTextCloudCodec::InboundContent> pendingInboundContent_;
    QHash<QString, CustomTextCloudCodec::InboundPosition> pendingInboundPosition_;
    // The system fields of each held text's record, its base once applied.
    QHash<QString, QByteArray> pendingInboundBases_;
    // Changes of account so far: a page applied across one is uploaded again.
    quint64 accountResets_ = 0;
    // Fetched texts staged so far, so each one's staged files are its own;
    // staged files of an earlier process are removed once, at the first boot.
    quint64 stagedTexts_ = 0;
    bool stagedFilesSwept_ = false;
    std::optional<QString> deferredHealTombstoneId_;
    // What the work writing the "PendingSync" folder writes.
    Source sidecars_;
    // Last, so it goes first: the pages' reads and writes, the sidecars.
    Jobs jobs_;
};

}  // namespace tavlo
