#pragma once

#include "appmodel/AppViewModel.h"
#include "appmodel/ProfileCoordinator.h"
#include "customtext/CustomTextActions.h"
#include "db/DatabaseWriter.h"
#include "diagnostics/DiagnosticSnapshot.h"
#include "engine/GraduationChoice.h"
#include "engine/LearnIntroStep.h"
#include "engine/ResultsViewModel.h"
#include "engine/TypingSessionViewModel.h"
#include "keyboard/KeyboardLayoutDefinition.h"
#include "learn/UnlockCelebration.h"
#include "model/Language.h"
#include "model/LearnProgress.h"
#include "model/SessionResult.h"
#include "platform/Background.h"
#include "platform/Jobs.h"
#include "sound/TypingSoundService.h"
#include "stats/models/StatsVocabulary.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QLocale>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QWindow;

namespace tavlo {

class AppActivation;
class CloudSyncService;
class ConfirmDeleteAlert;
class CustomTextReader;
class CustomTextStore;
class CustomTextSyncService;
class DiagnosticLogger;
class KeyClickSounds;
class KeyEventBinder;
class KeyEventService;
class KeyboardLayoutProvider;
class KeyboardViewModel;
class LearnEngine;
class MouseIdleController;
class OverlayRouter;
class PointerVisibility;
class ProfileService;
class ProfileViewModel;
class Random;
class ResultsViewModel;
class ReviewPromptService;
class Scheduler;
class SessionLifecycleController;
class SessionStore;
class ShareResultPresenter;
class StatisticsStore;
class JobRunner;
class ThemeManager;
class TimerSoundService;
class UserDefaults;
class WordListProvider;

// What the coordinator is built with; each missing one is the app's own.
struct SessionCoordinatorServices {
    UserDefaults* defaults = nullptr;      // Setting::standardStore()
    Scheduler* scheduler = nullptr;        // Scheduler::gui()
    AppActivation* activation = nullptr;   // AppActivation::application()
    PointerVisibility* pointer = nullptr;  // PointerVisibility::application()
    // What the key input clicks with; none: the coordinator's own
    // TypingSoundService.
    KeyClickSounds* sounds = nullptr;
    TypingSoundServices typingSounds{};               // its defaults: `defaults`
    TimerSoundService* timerSounds = nullptr;         // TimerSoundService::shared()
    DatabaseProvider dbProvider{};                    // DatabaseManager::provider()
    CustomTextStore* customTexts = nullptr;           // CustomTextStore::shared()
    CustomTextSyncService* customTextSync = nullptr;  // CustomTextSyncService::shared()
    // Drawing of words and shuffled paragraphs; must be usable from any
    // thread in the app (Random::system()).
    Random* random = nullptr;
    // The window that stands in for the main window until one is set.
    std::function<QWindow*()> placementAnchor{};
    const JobRunner* tasks = nullptr;             // JobRunner::shared(): a session's save and bests
    DiagnosticLogger* logger = nullptr;           // DiagnosticLogger::shared()
    ThemeManager* themes = nullptr;               // ThemeManager::shared()
    ReviewPromptService* reviewPrompt = nullptr;  // ReviewPromptService::shared()
    // Where the learn track's history is read; empty: the database queue at
    // user-interactive priority. Tests run it inline.
    WorkRunner learnTrackExecutor{};
    CloudSyncService* cloudSync = nullptr;  // CloudSyncService::shared()
    // Runs `then` on the GUI thread once the database's launch opening has
    // ended, as a job in `slot` of `owner`; empty: DatabaseLaunch::whenOpen.
    // Tests hold and release it.
    std::function<void(Jobs& owner, const QString& slot, std::function<void()> then)> whenDatabaseOpen{};
    // Where the set-up's tombstone pruning runs; empty: the shared pool.
    WorkRunner maintenanceRunner{};
};

// The composition root of the main window. Owns the settings model, the
// typing engine, the on-screen keyboard's model, the results screen's model
// (with its chime players), the layout and word-list providers, the key
// input, the key clicks, the two session stores and the learn engine, and
// creates on first use the screen router, the session lifecycle, the key
// binder and the pointer hiding. It keeps the values that decide what the
// main window shows, derives the toolbar's visibility, the reading progress
// of a custom text and the timer label, and offers the shared operations:
// a fresh text, the selected layout, leaving typing mode, the reader of a
// custom text, the text source of the typing engine and the reading
// position of a custom text.
//
// One per process, on the GUI thread. The services passed in must outlive
// it. Constructing it opens no database and starts no text.
class SessionCoordinator final : public QObject, public ProfileCoordinator {
    Q_OBJECT
    Q_PROPERTY(bool isTypingActive READ isTypingActive WRITE setIsTypingActive NOTIFY isTypingActiveChanged)
    Q_PROPERTY(std::optional<tavlo::SessionResult> historicalResult READ historicalResult WRITE setHistoricalResult
                   NOTIFY historicalResultChanged)
    Q_PROPERTY(tavlo::GraduationChoice graduationChoice READ graduationChoice WRITE setGraduationChoice NOTIFY
                   graduationChoiceChanged)
    Q_PROPERTY(
        tavlo::LearnIntroStep learnIntroStep READ learnIntroStep WRITE setLearnIntroStep NOTIFY learnIntroStepChanged)
    Q_PROPERTY(std::optional<tavlo::UnlockCelebration> pendingUnlock READ pendingUnlock WRITE setPendingUnlock NOTIFY
                   pendingUnlockChanged)
    Q_PROPERTY(bool isSetUp READ isSetUp NOTIFY isSetUpChanged)
public:
    using Services = SessionCoordinatorServices;
    using TextGenerator = TypingSessionViewModel::TextGenerator;
    // Signature, then the layout, heat per key and samples per key.
    struct CourseCompleteHeatmap {
        KeyboardLayoutDefinition layout;
        QHash<QString, double> heat;
        QHash<QString, qint64> counts;
    };
    using CourseCompleteHeatmapCache = std::pair<QString, CourseCompleteHeatmap>;
    // What the learn introduction card draws: the first lesson's letters and
    // stage 0's keys on the current keyboard (no earlier keys).
    struct LearnIntroContent {
        QStringList firstLessonLetters;
        QSet<QString> focusKeys;
        QSet<QString> priorKeys;
        KeyboardLayoutDefinition layout;
    };
    // What the first statistics load takes, read when it was asked for.
    struct StatisticsLoadContext {
        std::optional<LearnProgress> learnProgress;
        KeyboardLayoutDefinition layout;
        QString language;
        QString layoutId;
    };

    // Builds the graph; `appServices` go to the settings model it creates.
    // Nothing starts before setup().
    explicit SessionCoordinator(AppViewModelServices appServices = {}, Services services = {},
                                QObject* parent = nullptr);
    ~SessionCoordinator() override;

    AppViewModel* appViewModel() const { return appViewModel_.get(); }
    TypingSessionViewModel& sessionViewModel() const { return *sessionViewModel_; }
    KeyboardViewModel& keyboardViewModel() const { return *keyboardViewModel_; }
    ResultsViewModel& resultsViewModel() const { return *resultsViewModel_; }
    KeyboardLayoutProvider& layoutProvider() const { return *layoutProvider_; }
    WordListProvider& wordListProvider() const { return *wordListProvider_; }
    KeyEventService& keyEventService() const { return *keyEventService_; }
    TypingSoundService& typingSoundService() const { return *typingSoundService_; }
    TimerSoundService& timerSoundService() const { return *timerSoundService_; }
    StatisticsStore& statisticsStore() const { return *statisticsStore_; }
    SessionStore& sessionStore() const { return *sessionStore_; }
    // For background reads that may outlive the coordinator; the last holder
    // hands it to the GUI thread to be deleted.
    std::shared_ptr<SessionStore> sharedSessionStore() const { return sessionStore_; }
    // For a session's save, which may outlive the coordinator.
    std::shared_ptr<StatisticsStore> sharedStatisticsStore() const { return statisticsStore_; }
    LearnEngine& learnEngine() const { return *learnEngine_; }
    ProfileViewModel& profileViewModel() const { return *profileViewModel_; }
    Scheduler& scheduler() const { return *services_.scheduler; }
    const JobRunner& taskRunner() const { return *services_.tasks; }
    DiagnosticLogger& logger() const { return *services_.logger; }
    ThemeManager& themeManager() const { return *services_.themes; }
    ReviewPromptService& reviewPrompt() const { return *services_.reviewPrompt; }
    UserDefaults& defaults() const { return *defaults_; }
    CustomTextStore& customTextStore() const { return *customTexts_; }
    CustomTextSyncService& customTextSync() const { return *customTextSync_; }

    CloudSyncService& cloudSync() const { return *services_.cloudSync; }
    // The profile list and switches; none before the set-up's profile load.
    ProfileService* profileService() const { return profileService_.get(); }

    MouseIdleController& mouseIdle();
    OverlayRouter& router();
    KeyEventBinder& keyEventBinder();
    SessionLifecycleController& lifecycle();

    // True while a profile switch runs.
    bool isSwitchingProfile() const { return isSwitchingProfile_; }
    void setIsSwitchingProfile(bool switching) { isSwitchingProfile_ = switching; }
    // The user is typing in a running session.
    bool isTypingActive() const { return isTypingActive_; }
    void setIsTypingActive(bool active);
    // A stored session opened for the results screen; announced on every
    // assignment.
    const std::optional<SessionResult>& historicalResult() const { return historicalResult_; }
    void setHistoricalResult(const std::optional<SessionResult>& result);
    GraduationChoice graduationChoice() const { return graduationChoice_; }
    void setGraduationChoice(GraduationChoice choice);
    LearnIntroStep learnIntroStep() const { return learnIntroStep_; }
    void setLearnIntroStep(LearnIntroStep step);
    // The unlock celebration shown after the results of the session that
    // opened a stage; none otherwise.
    const std::optional<UnlockCelebration>& pendingUnlock() const { return pendingUnlock_; }
    void setPendingUnlock(const std::optional<UnlockCelebration>& celebration);
    bool isSetUp() const { return isSetUp_; }
    // The results screen's share action: works out the card's inputs for the
    // shown result and hands them to the presenter the interface installed
    // (nothing without one). The presenter must outlive the coordinator or
    // be removed with nullptr.
    void shareResult();
    void setShareResultPresenter(ShareResultPresenter* presenter);
    // A rebuild of the learn track runs, and another was asked for meanwhile.
    bool learnRebuildInFlight() const { return learnRebuildInFlight_; }
    void setLearnRebuildInFlight(bool inFlight) { learnRebuildInFlight_ = inFlight; }
    bool learnRebuildPending() const { return learnRebuildPending_; }
    void setLearnRebuildPending(bool pending) { learnRebuildPending_ = pending; }
    // The course-complete heat map, valid while its signature matches.
    const std::optional<CourseCompleteHeatmapCache>& courseCompleteHeatmapCache() const
    {
        return courseCompleteHeatmapCache_;
    }
    void setCourseCompleteHeatmapCache(std::optional<CourseCompleteHeatmapCache> cache)
    {
        courseCompleteHeatmapCache_ = std::move(cache);
    }
    // The reader of the custom text being typed; none for other texts.
    const std::shared_ptr<CustomTextReader>& activeCustomTextReader() const { return activeCustomTextReader_; }
    void clearActiveCustomTextReader() { activeCustomTextReader_.reset(); }
    // What asks before the shown result is deleted; the interface installs
    // it. Without one a deletion that needs asking does not happen.
    ConfirmDeleteAlert* confirmDeleteAlert() const { return confirmDeleteAlert_.get(); }
    void setConfirmDeleteAlert(std::unique_ptr<ConfirmDeleteAlert> alert);

    // ---- Derived values of the main window's chrome --------------------
    // The toolbar shows: not while typing, nor on the results screen, nor
    // while a session runs.
    bool isChromeVisible() const;
    // How far the selected custom text has been read, 0 … 100; none when the
    // text is not one that resumes (or is gone, or empty).
    std::optional<int> customTextProgressPercent() const;
    // The timer label: an opened stored session's date, the results
    // screen's title, the seconds left of a timed session, or the time
    // spent in an untimed one.
    QString timerText() const;
    // "59", "1:05", "1:00:07".
    static QString formatSeconds(int seconds);

    // ---- Operations ------------------------------------------------------
    // Once (SessionCoordinatorSetup.cpp): the outside hooks, the library,
    // the word sets, layouts and profiles, the history's checks and
    // clean-ups, the learn track, the first text, the key and session
    // callbacks, the monitors and the statistics. Only starts background
    // work; the profile list loads once the database is open. Later calls
    // do nothing.
    void setup();

    // ---- Outside hooks (installed by setup)
    // The library shows a text: practice mode, no preview, the text
    // selected and marked used, its language taken; the selected text again
    // (no session running) starts from its reading position.
    void selectCustomText(const QString& textId);
    // A text was deleted: a session typing it is cancelled, and when it was
    // selected the language's default word set is selected.
    void customTextDeleted(const QString& textId);
    // Counts the words the default layout of the text's language can't
    // type, off the GUI thread; completes on it, with nothing for none, an
    // unknown or invalid id, a missing layout or an unreadable file.
    void untypeableSummary(const QString& textId, CustomTextActions::SummaryCompletion completion);
    // The text sync's questions and reports. A text is in the active
    // session when the running session began on it.
    bool isTextInActiveSession(const QString& textId) const;
    void healDeletedSelection(const QString& textId);
    void afterInboundTextChanges();

    // The diagnostics report's state rows (SessionCoordinatorSnapshot.cpp).
    DiagnosticSnapshot diagnosticSnapshot(const DiagnosticSnapshot::HeaderSources& sources = {}) const;

    // ---- Results and statistics actions (SessionCoordinatorResultsActions.cpp)
    // A stored session on the results screen, above the statistics.
    void showHistoricalResult(const SessionResult& result);
    // The results' Stats chip: a fresh result leaves for the statistics; a
    // stored one closes back to them.
    void openStatisticsFromResults();
    // The tab the statistics open on, by the user's choice.
    ProfileTab defaultStatsTab() const;
    // The deleted-learn-session handler and the statistics' first load,
    // with the context of now (the year read when it runs).
    void connectStatistics();
    // A learn session was deleted from `store`: the stage bests are read
    // again (missing ones cleared), then the learn figures follow.
    void handleLearnSessionDeleted(SessionStore& store);
    // Forgets the custom text's reader, drops a pending dead key, loads a
    // new text from the engine's source and lights its first key.
    void prepareFreshText();
    // The selected layout on the keyboard and, as a new resolver, in the key
    // input (the built-in layout when the provider lacks it); then the next
    // key lit.
    void applyLayout();
    // Shows the pointer, leaves typing mode and brings the hints back.
    void exitTypingMode();
    // The reader of the custom text `textId`: the active one when it reads
    // that text, else a new one that becomes active; none when the text is
    // gone or has no words.
    std::shared_ptr<CustomTextReader> customTextReader(const QString& textId);

    // A generator of the next piece of text under the settings in force now
    // (read here, on the GUI thread); while a session runs, the one it began
    // with (holdSessionText). The generator holds copies of all it uses, so
    // the engine may call it on a worker thread, also after the coordinator
    // is gone.
    TextGenerator makeTextGenerator();
    // A session starts: its text comes from the generator of now until
    // releaseSessionText, whatever the settings become meanwhile.
    void holdSessionText();
    void releaseSessionText();

    // Writes the position a session on `reader` reached back to the library
    // (only for a text that resumes, never backwards unless a finished text
    // was started over), counted in the words the text has now, then asks
    // the text sync to upload it in a later turn of the event loop. No
    // reader: nothing. Without one given, the reader of the text shown.
    void storeReadingPosition(const std::shared_ptr<CustomTextReader>& reader);
    void storeReadingPosition() { storeReadingPosition(activeCustomTextReader_); }
    // Where a session on `reader` that typed `wordsTyped` words stands in
    // the words its text has now (the library may have changed them since
    // the reader was made), and how many words that is; none when the text
    // is gone.
    struct ReadingPlace {
        qint64 place = 0;
        qint64 wordCount = 0;
    };
    std::optional<ReadingPlace> readingPlace(const CustomTextReader& reader, qint64 wordsTyped) const;
    // The words or the position of a custom text changed in the library
    // (which kept the position on its word). When it is the practice text
    // and no session runs, the text shown is made anew from there; a
    // running session types on in the words it started with.
    void followCustomTextChange(const QString& textId);

    // ---- The learn course's screens (SessionCoordinatorCelebration.cpp)
    // The current track's course is finished: stage 15 open and 95 % or
    // more best accuracy on it.
    bool isCourseFinished() const;
    // The final test as the current stage, then a fresh text for it.
    void startFinalTest();
    // The celebration of the stage the learn session just finished opened;
    // none in practice, for a stored result, without an unlock message or
    // kind, for the final test's unlock or once the course is finished.
    std::optional<UnlockCelebration> makeUnlockCelebration() const;
    LearnIntroContent learnIntroContent() const;
    // Accuracy (0 … 1) and attempts per character of the current track, and
    // under "shift" those of the characters only a shifted key face offers.
    // Rebuilt only when the track, its counts, its stage, the keyboard shape
    // or the profile changed.
    CourseCompleteHeatmap courseCompleteHeatmap();

    // ---- Selection changes (SessionCoordinatorSelection.cpp)
    // Called after the settings model holds the new value. Only a stage
    // change cancels a running session; the others prepare a text only
    // while none runs. A language or layout chosen while a session runs
    // reaches the learn engine once the session has ended
    // (followLearnTrackAfterSession): the session's keys, grading and text
    // stay those of the track it began on.
    // In learn mode the final test is active exactly when the course is
    // finished and no regular stage was chosen; practice changes nothing.
    void syncGraduationTestFlag();
    void didSelectStage();
    void didSelectMode();
    void didSelectLayout();
    // Ignored while a profile switch runs.
    void selectLanguage(Language language);
    // The session lifecycle, once a session has ended (graded or rolled
    // back): the learn engine goes to the language and layout selected
    // while it ran.
    void followLearnTrackAfterSession();
    void didChangeWordSetOptions();
    // More word sets arrived: a learn text waiting on the screen is drawn
    // again.
    void didLoadWordSets();

    // ---- Statistics refresh (SessionCoordinatorStatistics.cpp)
    // Reads whether the profile has a completed session (a failed read
    // counts as yes) and sets the settings model's flag: once no session is
    // being saved, and only while no newer read or finished session came.
    void refreshHasAnySessions() override;
    // A finished session counts: the flag goes on, and every read of it
    // started before is dropped.
    void markHasAnySessions();
    // After a saved session (`afterSession`) or an opened stored one: the
    // letter accuracies, the day of `date`, that day's figures (after a
    // session once its save reported) and, when the statistics are loaded,
    // their refresh (1.9 s later after a session, 5.6 s after an unlock or a
    // passed final test).
    void refreshAfterSession(const QDateTime& date, bool afterSession);
    // The day's time, count and the streak up to `date`, read once no
    // session is being saved and shown only while the results still show
    // the result they were read for.
    void loadTodayFigures(const QDateTime& date);
    // One more statistics refresh after `delayMs`; a pending one stays.
    void scheduleStatisticsRefresh(int delayMs);
    // The bests beside a stored learn or practice result, up to its date.
    void loadHistoricalLearnBests(const SessionResult& result);
    void loadHistoricalPracticeBests(const SessionResult& result);
    // After the bests were read again following a deletion.
    void afterLearnBestsResync();
    // The statistics window's first load with `context` and this year.
    QFuture<void> loadStatistics(const StatisticsLoadContext& context);
    // The statistics model follows the profile: with `resetTab` the default
    // tab and the stage to show; a refresh when it is loaded and stale, else
    // its first load. Both logged.
    void handleProfileOpen(bool resetTab) override;

    // ---- Learn track reload (SessionCoordinatorLearnTrack.cpp)
    // Reads the track `language|layoutId` of `store`'s profile in the
    // background, then rebuilds it (`rebuild`) and resyncs the stage bests
    // (`resyncBests`, `clearMissing`) unless the engine moved to another
    // track or the store to another profile meanwhile; `completion` runs
    // last in every case. The read starts once no session is being saved,
    // and starts again when a session was evaluated before its answer came
    // (once that session's row is stored) or runs when it comes (once that
    // session is over).
    void loadLearnTrackFromHistory(bool rebuild, SessionStore& store, const QString& language, const QString& layoutId,
                                   bool resyncBests, bool clearMissing, std::function<void()> completion = {});
    // Sessions arrived from the cloud: one rebuild at a time, and one more
    // for everything that arrived while it ran.
    void refreshAfterInboundSync();
    void finishLearnTrackRefresh();

    // Runs `action` once no write of the history is under way (a session's
    // save, a deletion), or at once; in `slot` of the coordinator's jobs, so
    // the coordinator going drops it.
    void afterHistoryWrites(const QString& slot, std::function<void()> action);
    // The coordinator's background work (platform/Jobs.h).
    Jobs& jobs() { return jobs_; }
    // Runs `action` once no learn session is open (evaluated or cancelled),
    // or at once.
    void afterLearnSession(std::function<void()> action);
    // Deletes the stored session `id` of `profileId` in a task, once no
    // write of the history is under way (its save), touching no list of the
    // statistics (which may show another profile by now).
    void deleteStoredSession(const QUuid& id, const QString& profileId);
    // The shown result `id` of `profileId` is deleted by `action` once its
    // save is in; the coordinator going first deletes its row all the same.
    void deleteOnceStored(const QUuid& id, const QString& profileId, std::function<void()> action);

    // The mouse went down on a key of the on-screen keyboard: the key shows
    // pressed and clicks; a modifier does nothing more; Return closes the
    // results when they show; Delete deletes a character; any other key,
    // while no results show, starts a session when none runs and types the
    // key's plain output like a typed key (dead keys included).
    void onScreenKeyDown(quint16 keyCode);
    // That key was released: it is no longer pressed, and the key-up click
    // plays.
    void onScreenKeyUp(quint16 keyCode);

    // ---- ProfileCoordinator (SessionCoordinatorProfiles.cpp)
    QString historyProfileId() const override;
    void setHistoryProfileId(const QString& id) override;
    void cancelSession() override;
    void resetReviewPromptPeak() override;
    void clearHistoricalResultAndPendingUnlock() override;
    void setCustomTextProfileId(const QString& id) override;
    void setSwitchingProfile(bool switching) override;
    void reloadTypingSoundForActiveProfile() override;
    void reloadTimerSoundFromProfile() override;
    void saveOutgoingLearnProgress() override;
    LearnProgress loadLearnProgress(const QString& id) override;
    void applyLearnProfile(const LearnProgress& progress, const QString& language, const QString& layoutId) override;
    bool currentTrackHasLetterStats() const override;
    void syncLearnFromDatabase(bool rebuildTrack, const QString& language, const QString& layoutId) override;
    void applySelectedLayout() override { applyLayout(); }
    void ensureSampleText(const QString& language) override;
    void pruneBuiltInTexts(const QString& language) override;
    void seedBuiltInTexts(const QString& language) override;
    void resetTypingArea() override { prepareFreshText(); }
    void bumpHistoryReloadToken() override;
    void setStatisticsLoaded(bool loaded) override;
    ProfileDataDeletion deleteProfileData(const QString& id) override;
    Source historyWrites() const override;
    void queueCloudSessionDelete(const QUuid& sessionId) override;
    void removeReviewPromptProfileKeys(const QString& id) override;

Q_SIGNALS:
    void isTypingActiveChanged();
    void historicalResultChanged();
    void graduationChoiceChanged();
    void learnIntroStepChanged();
    void pendingUnlockChanged();
    void isSetUpChanged();
    // The profile service exists: made once the database opened after the
    // set-up.
    void profileServiceChanged();

private:
    void installOutsideHooks();
    // Step 6, once the database is open.
    void loadProfiles();
    // The clicks of every key, typed or clicked: the injected ones, else the
    // coordinator's own service.
    KeyClickSounds* keyClicks() const;
    struct DateFormat {
        QLocale locale;
        QString pattern;
    };

    void highlightNextCharacter();
    // A stored result's bests, read in the background and shown while the
    // results show that result.
    template <typename Read>
    void loadHistoricalBests(const SessionResult& result, Read read);
    // The generator of the settings in force now.
    TextGenerator generatorForSettingsNow();
    TextGenerator makeCustomTextGenerator(const QString& textId, const QString& languageCode, const QString& layoutId);
    TextGenerator makePracticeGenerator(const QString& wordSetId, const QString& languageCode, const QString& layoutId);
    TextGenerator makeLearnGenerator(const QString& languageCode, const QString& layoutId);
    // What the learn engine's session records as this practice text's
    // drilled letters.
    void setSessionDrillLetters(const QStringList& letters);
    const DateFormat& historicalDateFormat() const;

    Services services_;
    UserDefaults* defaults_ = nullptr;
    CustomTextStore* customTexts_ = nullptr;
    CustomTextSyncService* customTextSync_ = nullptr;
    Random* random_ = nullptr;

    std::unique_ptr<AppViewModel> appViewModel_;
    std::unique_ptr<TypingSessionViewModel> sessionViewModel_;
    std::unique_ptr<KeyboardViewModel> keyboardViewModel_;
    std::unique_ptr<ResultsViewModel> resultsViewModel_;
    std::unique_ptr<KeyboardLayoutProvider> layoutProvider_;
    // Shared with the generators that draw from it; the last holder may be
    // a worker thread, so it is deleted on the GUI thread.
    std::shared_ptr<WordListProvider> wordListProvider_;
    std::unique_ptr<KeyEventService> keyEventService_;
    std::unique_ptr<TypingSoundService> typingSoundService_;
    TimerSoundService* timerSoundService_ = nullptr;
    std::shared_ptr<StatisticsStore> statisticsStore_;
    std::shared_ptr<SessionStore> sessionStore_;
    // Results deleted on their screen whose save is not in yet.
    QHash<QUuid, QString> deletionsWaiting_;
    std::unique_ptr<ProfileViewModel> profileViewModel_;
    // Generators hold the engine weakly and lock it per piece, so the last
    // holder may be a worker thread: it is deleted on the GUI thread.
    std::shared_ptr<LearnEngine> learnEngine_;
    // Created on first use, gone before what they act on.
    std::unique_ptr<MouseIdleController> mouseIdle_;
    std::unique_ptr<OverlayRouter> router_;
    std::unique_ptr<KeyEventBinder> keyEventBinder_;
    std::unique_ptr<SessionLifecycleController> lifecycle_;
    // Made by the set-up once the database is open; goes first.
    std::unique_ptr<ProfileService> profileService_;
    bool isSwitchingProfile_ = false;
    bool isTypingActive_ = false;
    std::optional<SessionResult> historicalResult_;
    ShareResultPresenter* shareResultPresenter_ = nullptr;
    std::optional<UnlockCelebration> pendingUnlock_;
    GraduationChoice graduationChoice_ = GraduationChoice::practice;
    LearnIntroStep learnIntroStep_ = LearnIntroStep::brief;
    bool isSetUp_ = false;
    bool learnRebuildInFlight_ = false;
    bool learnRebuildPending_ = false;
    // A language or layout was chosen while a session ran.
    bool learnTrackFollowsSession_ = false;
    std::optional<CourseCompleteHeatmapCache> courseCompleteHeatmapCache_;
    std::shared_ptr<CustomTextReader> activeCustomTextReader_;
    // The running session's text source, taken when it started.
    std::optional<TextGenerator> sessionText_;
    std::unique_ptr<ConfirmDeleteAlert> confirmDeleteAlert_;
    // Work waiting for the open learn session to end.
    QList<std::function<void()>> afterLearnSession_;
    // Made on first use and kept, as the label's date format.
    mutable std::optional<DateFormat> historicalDateFormat_;
    // Last, so it goes first: nothing it started lands on what is gone.
    Jobs jobs_;
};

}  // namespace tavlo
