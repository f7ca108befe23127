#pragma once

#include "engine/ReviewPromptService.h"
#include "engine/SessionConfig.h"
#include "model/LearnProgress.h"
#include "model/SessionResult.h"
#include "platform/Jobs.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace tavlo {

class CustomTextReader;
class DiagnosticLogger;
class SessionCoordinator;
class SessionStore;
class StatisticsStore;

// Takes a session through its life: the start (from a typed or a clicked
// key), the clock's hooks (the timer tick, the reading position of an
// untimed text, the time running out, the text running dry, Delete at the
// start), the cancel, and the finish with its result, its save and the
// steps after it.
//
// Holds the coordinator weakly; with it gone every call does nothing. GUI
// thread. A session keeps what it began with: the SessionConfig (mode, word
// set, language, the learn course's stage, the session store's profile),
// its text source and its custom text's reader (the text and the reading
// position) are taken when it starts, and its end or cancel works only from
// them, whatever the settings became meanwhile. At quit a running session
// stores the place it reached.
class SessionLifecycleController final : public QObject {
    Q_OBJECT

public:
    static constexpr int kLearnDuration = 60;
    // The final test started from the keyboard; from a click it runs 60 s.
    static constexpr int kFinalTestDuration = 90;
    // A session counts once its cursor reached this far with this many
    // correct characters; below that a finish turns into a cancel and a
    // cancel stores nothing.
    static constexpr qint64 kMinimumCursor = 10;
    static constexpr qint64 kMinimumCorrect = 5;
    // Seconds left at which the tick of a timed session starts and fades.
    static constexpr int kTickStartSeconds = 10;
    static constexpr int kTickFadeSeconds = 1;
    // An untimed session stores its reading position every this many seconds.
    static constexpr int kReadingPositionSeconds = 30;
    static constexpr qsizetype kDigestLength = 30;
    static constexpr qsizetype kSymbolLimit = 40;

    // What the review prompt hears of a finished session.
    struct ReviewInput {
        bool wasPoor = false;
        std::optional<ReviewPromptService::Peak> peak;
        friend bool operator==(const ReviewInput&, const ReviewInput&) = default;
    };
    // The learn track around one evaluation: the highest open stage and the
    // session's stage's best stars, before and after.
    struct LearnChange {
        qint64 highestBefore = 0;
        qint64 highestAfter = 0;
        double starsBefore = 0;
        double starsAfter = 0;
    };
    // What the review input of a finish is decided from. A learn session
    // the learn engine never started carries no change and no final test.
    struct FinishFacts {
        AppMode mode = AppMode::practice;
        bool finalTest = false;
        qint64 wpm = 0;
        double accuracy = 0;
        std::optional<double> stars = std::nullopt;                     // practice
        std::optional<FinalTestResult> finalTestResult = std::nullopt;  // the final test's grade
        std::optional<LearnChange> learnChange = std::nullopt;          // an evaluated regular learn session
    };

    explicit SessionLifecycleController(SessionCoordinator* coordinator);
    ~SessionLifecycleController() override;

    // Once, from the coordinator's set-up: the engine's clock and text
    // hooks. The time running out and the text running dry finish the
    // session in the next turn of the event loop (never inside the
    // keystroke that used up the text); Delete at the start cancels a
    // running session at once.
    void installCallbacks();

    // A character was typed, or a key of the on-screen keyboard clicked,
    // while no session runs: the previews go, the session is marked active,
    // its start is logged, the clock starts (the selected duration in
    // practice; 60 s in learn, 90 s for the final test from the keyboard),
    // then the learn engine's session and the tick's warm-up.
    void startFromKeyboard();
    void startFromMouse();
    // Clears the theme and font previews and the word-set, punctuation and
    // Smart Drill previews, loading the real selection's text when one of
    // the latter was on.
    void prepareForStart();
    // The four "SESSION START" lines, the session/start event and, with a
    // resolver in the key input, the layout/capability event.
    void logSessionStart(int duration, const QString& source);
    // The shape of a text without its content: one mark per character
    // ("↵", " ", "L", "l", "d", one of . , ! ? ; : ' " - as itself, else
    // "?") between quotation marks.
    static QString textDigest(const QStringList& characters);
    // The punctuation and symbol characters among `characters`, in
    // code-point order.
    static QStringList symbolCharacters(const QStringList& characters);

    // A second passed: n is the seconds left of a timed session (the tick
    // starts at 10 and fades at 1) or the seconds spent in an untimed one
    // (the reading position every 30 s).
    void handleSecondTick(int n);
    // Ends a session: below the minimum typing a cancel, else the result
    // built, shown and saved and the steps after it.
    void finishSession();
    // The text ran dry: the clock stops, then the finish.
    void finishAfterTextExhausted();
    // Ends a session without results: a session that counts is stored as
    // cancelled, a learn session rolls back, a fresh text is loaded.
    void cancelSession();
    // Shows the pointer, clears isTypingActive and resets the hint dimming.
    void exitTypingMode();

    // Background body of the save: the per-session file, then the row under
    // `profileId`, then the "[DB]" line. Returns whether the row was stored.
    // Any thread; the stores must outlive it.
    static bool saveResult(const SessionResult& result, StatisticsStore& files, SessionStore& store,
                           const QString& profileId, DiagnosticLogger& logger);
    // Reads the practice bests of the result's configuration under
    // `profileId` in the background and shows them while the results still
    // show the same result; may upgrade the armed review peak.
    void updatePracticeBests(const SessionResult& result, const QString& profileId);
    // The review prompt's input of a finish.
    static ReviewInput reviewInput(const FinishFacts& facts);

    // Results whose save has started and not yet reported.
    const QSet<QUuid>& pendingSaves() const { return pendingSaves_; }
    // A session this controller started runs.
    bool hasRunningSession() const { return running_ != nullptr; }
    // The word set or text the running session types, as it began; none in
    // learn mode or without one.
    std::optional<QString> runningWordSetId() const;
    // The plan the running session began with; none without one.
    const SessionConfig* runningConfig() const { return running_ ? &running_->config : nullptr; }

Q_SIGNALS:
    // A save ended (on the GUI thread); `stored` tells whether the row is in.
    void resultSaved(const QUuid& id, bool stored);

private:
    // What a session began with.
    struct RunningSession {
        SessionConfig config;
        // The reader of the custom text shown when a practice session began.
        std::shared_ptr<CustomTextReader> reader;
        // This controller started it (and, in learn mode, the learn
        // engine's session).
        bool started = false;
    };

    void start(const QString& source);
    // The finish after the entry check.
    void finishCountedSession(SessionCoordinator& coordinator);
    // The config with the session store's profile, as of now.
    SessionConfig captureConfig(SessionCoordinator& coordinator) const;
    // The running session, let go of: what it began with, or (a session
    // this controller never started) what holds now.
    RunningSession takeRunning(SessionCoordinator& coordinator);
    // The reader whose place the running session stores.
    std::shared_ptr<CustomTextReader> sessionReader(SessionCoordinator& coordinator) const;
    void startSave(SessionCoordinator& coordinator, const SessionResult& result, const QString& profileId);
    void queueDeferredHeal(SessionCoordinator& coordinator);
    // A queued end of the running session, dropped when that session is over.
    void queueFinish(bool textExhausted);
    void logLearnChange(SessionCoordinator& coordinator, const SessionResult& result, const LearnChange& change);
    void log(const QString& line) const;

    QPointer<SessionCoordinator> coordinator_;
    QSet<QUuid> pendingSaves_;
    std::shared_ptr<RunningSession> running_;
    // Last, so it goes first: the saves and the bests.
    Jobs jobs_;
};

}  // namespace tavlo
