#pragma once

#include "db/DatabaseWriter.h"
#include "engine/GraduationChoice.h"
#include "engine/LearnIntroStep.h"
#include "engine/TypingSessionViewModel.h"
#include "keyboard/KeyboardLayoutDefinition.h"
#include "model/SessionResult.h"
#include "settings/AppViewModel.h"
#include "sound/TypingSoundService.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QWindow;

namespace tavlo {

class AppActivation;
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
class ProfileViewModel;
class Random;
class ResultsViewModel;
class ReviewPromptService;
class Scheduler;
class SessionLifecycleController;
class SessionStore;
class StatisticsStore;
class TaskRunner;
class ThemeManager;
class TimerSoundService;
class UserDefaults;
class WordListProvider;

// What the coordinator is built with; each missing one is the app's own.
struct SessionCoordinatorServices {
    UserDefaults* defaults = nullptr;            // UserDefaults::standard()
    Scheduler* scheduler = nullptr;              // Scheduler::gui()
    AppActivation* activation = nullptr;         // AppActivation::application()
    PointerVisibility* pointer = nullptr;        // PointerVisibility::application()
    // What the key input clicks with; none: the coordinator's own
    // TypingSoundService.
    KeyClickSounds* sounds = nullptr;
    TypingSoundServices typingSounds{};          // its defaults: `defaults`
    TimerSoundService* timerSounds = nullptr;    // TimerSoundService::shared()
    DatabaseProvider dbProvider{};               // DatabaseManager::provider()
    CustomTextStore* customTexts = nullptr;      // CustomTextStore::shared()
    CustomTextSyncService* customTextSync = nullptr;  // CustomTextSyncService::shared()
    // Drawing of words and shuffled paragraphs; must be usable from any
    // thread in the app (Random::system()).
    Random* random = nullptr;
    // The window that stands in for the main window until one is set.
    std::function<QWindow*()> placementAnchor{};
    const TaskRunner* tasks = nullptr;            // TaskRunner::shared(): a session's save and bests
    DiagnosticLogger* logger = nullptr;           // DiagnosticLogger::shared()
    ThemeManager* themes = nullptr;               // ThemeManager::shared()
    ReviewPromptService* reviewPrompt = nullptr;  // ReviewPromptService::shared()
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
class SessionCoordinator final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isTypingActive READ isTypingActive WRITE setIsTypingActive NOTIFY isTypingActiveChanged)
    Q_PROPERTY(std::optional<tavlo::SessionResult> historicalResult READ historicalResult WRITE setHistoricalResult NOTIFY historicalResultChanged)
    Q_PROPERTY(tavlo::GraduationChoice graduationChoice READ graduationChoice WRITE setGraduationChoice NOTIFY graduationChoiceChanged)
    Q_PROPERTY(tavlo::LearnIntroStep learnIntroStep READ learnIntroStep WRITE setLearnIntroStep NOTIFY learnIntroStepChanged)
    Q_PROPERTY(bool isSetUp READ isSetUp NOTIFY isSetUpChanged)
public:
    using Services = SessionCoordinatorServices;
    using TextGenerator = TypingSessionViewModel::TextGenerator;
    // Signature, then the layout, heat per key and samples per key.
    struct CourseCompleteHeatmap {
        KeyboardLayoutDefinition layout;
        QHash<QString, double> heat;
        QHash<QString, int> counts;
    };
    using CourseCompleteHeatmapCache = std::pair<QString, CourseCompleteHeatmap>;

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
    LearnEngine& learnEngine() const { return *learnEngine_; }
    ProfileViewModel& profileViewModel() const { return *profileViewModel_; }
    Scheduler& scheduler() const { return *services_.scheduler; }
    const TaskRunner& taskRunner() const { return *services_.tasks; }
    DiagnosticLogger& logger() const { return *services_.logger; }
    ThemeManager& themeManager() const { return *services_.themes; }
    ReviewPromptService& reviewPrompt() const { return *services_.reviewPrompt; }
    CustomTextStore& customTextStore() const { return *customTexts_; }
    CustomTextSyncService& customTextSync() const { return *customTextSync_; }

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
    bool isSetUp() const { return isSetUp_; }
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
    // Once: the layout, the text source and the first text, the key
    // callbacks, the session callbacks and the key and mouse monitors.
    // Later calls do nothing.
    void setup();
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
    // (read here, on the GUI thread). The generator holds copies of all it
    // uses, so the engine may call it on a worker thread, also after the
    // coordinator is gone.
    TextGenerator makeTextGenerator();

    // Writes the position the running session reached in its custom text
    // back to the library (only for a text that resumes, never backwards
    // unless a finished text was started over), then asks the text sync to
    // upload it in a later turn of the event loop.
    void storeReadingPosition();

    // After a saved session (`afterSession`) or an opened stored one: the
    // results screen's figures of `date` and the statistics follow. Filled
    // in with the statistics refresh; does nothing yet.
    void refreshAfterSession(const QDateTime& date, bool afterSession);

    // The mouse went down on a key of the on-screen keyboard: the key shows
    // pressed and clicks; a modifier does nothing more; Return closes the
    // results when they show; Delete deletes a character; any other key,
    // while no results show, starts a session when none runs and types the
    // key's plain output like a typed key (dead keys included).
    void onScreenKeyDown(quint16 keyCode);
    // That key was released: it is no longer pressed, and the key-up click
    // plays.
    void onScreenKeyUp(quint16 keyCode);

Q_SIGNALS:
    void isTypingActiveChanged();
    void historicalResultChanged();
    void graduationChoiceChanged();
    void learnIntroStepChanged();
    void isSetUpChanged();

private:
    // The clicks of every key, typed or clicked: the injected ones, else the
    // coordinator's own service.
    KeyClickSounds* keyClicks() const;
    struct DateFormat {
        QLocale locale;
        QString pattern;
    };

    void highlightNextCharacter();
    TextGenerator makeCustomTextGenerator(const QString& textId, const QString& languageCode,
                                          const QString& layoutId);
    TextGenerator makePracticeGenerator(const QString& wordSetId, const QString& languageCode,
                                        const QString& layoutId);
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
    std::unique_ptr<StatisticsStore> statisticsStore_;
    std::unique_ptr<SessionStore> sessionStore_;
    std::unique_ptr<ProfileViewModel> profileViewModel_;
    // Generators hold the engine weakly and lock it per piece, so the last
    // holder may be a worker thread: it is deleted on the GUI thread.
    std::shared_ptr<LearnEngine> learnEngine_;
    // Created on first use, gone before what they act on.
    std::unique_ptr<MouseIdleController> mouseIdle_;
    std::unique_ptr<OverlayRouter> router_;
    std::unique_ptr<KeyEventBinder> keyEventBinder_;
    std::unique_ptr<SessionLifecycleController> lifecycle_;
    bool isSwitchingProfile_ = false;
    bool isTypingActive_ = false;
    std::optional<SessionResult> historicalResult_;
    // The pending unlock celebration joins here once its record exists.
    GraduationChoice graduationChoice_ = GraduationChoice::practice;
    LearnIntroStep learnIntroStep_ = LearnIntroStep::brief;
    bool isSetUp_ = false;
    bool learnRebuildInFlight_ = false;
    bool learnRebuildPending_ = false;
    std::optional<CourseCompleteHeatmapCache> courseCompleteHeatmapCache_;
    std::shared_ptr<CustomTextReader> activeCustomTextReader_;
    // Made on first use and kept, as the label's date format.
    mutable std::optional<DateFormat> historicalDateFormat_;
};

}  // namespace tavlo
