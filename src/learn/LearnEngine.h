#pragma once

#include "db/SessionStore.h"
#include "learn/LearnEngineState.h"
#include "learn/LearnGenerationContext.h"
#include "learn/LearnGoals.h"
#include "learn/LearnKeystrokeRecorder.h"
#include "learn/LearnRecords.h"
#include "learn/LearnResultsContext.h"
#include "learn/LearnTextGenerator.h"
#include "learn/LearnTrackFold.h"
#include "model/LearnProgress.h"
#include "model/SessionResult.h"
#include "platform/Jobs.h"
#include "platform/Random.h"
#include "platform/Setting.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavlo {

class CharacterResolver;
class Clock;
class DiagnosticLogger;
class UserDefaults;
class WordListProvider;

// What the engine is built with; each missing one is the app's own.
struct LearnEngineServices {
    UserDefaults* defaults = nullptr;    // Setting::standardStore(): the flags and the active profile
    const Clock* clock = nullptr;        // Clock::system(): session start and keystroke times
    DiagnosticLogger* logger = nullptr;  // DiagnosticLogger::shared(): the live log
};

// The learn course of the active profile while the app runs: its progress,
// the current track (language and logical layout), the letters opened on
// it, the running learn session's tracker and rollback snapshot, the outcome
// of the last evaluated session, the pending practice records, the two
// per-profile flags, and the learn text generator with its word caches.
//
// GUI thread, except what the generator reads through LearnEngineState:
// language, layout, unlocked letters and group index change only under
// generatorLock(), so a background refill sees one consistent track. The
// group index it reads is a copy kept beside the progress; change the
// progress only through its setters (the keystroke path changes no group).
//
// Observed properties notify only on a real change, except `progress`,
// `session`, `progressSnapshot`, `lastFinalTestResult` and `sessionDelta`,
// which notify on every write. The flags' setters also queue their value,
// with the profile active at the call, on the serial queue
// "com.tavlo.learn.defaults"; the defaults must outlive the engine, whose
// destruction waits for those writes.
class LearnEngine final : public QObject, public LearnEngineState, public LearnKeystrokeRecorder {
    Q_OBJECT
    Q_PROPERTY(tavlo::LearnProgress progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(QString currentLanguage READ currentLanguage WRITE setCurrentLanguage NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString currentLayoutId READ currentLayoutId WRITE setCurrentLayoutId NOTIFY currentLayoutIdChanged)
    Q_PROPERTY(
        QSet<QString> unlockedLetters READ unlockedLetters WRITE setUnlockedLetters NOTIFY unlockedLettersChanged)
    Q_PROPERTY(
        std::optional<QString> unlockMessage READ unlockMessage WRITE setUnlockMessage NOTIFY unlockMessageChanged)
    Q_PROPERTY(std::optional<tavlo::LearnUnlockKind> lastUnlockKind READ lastUnlockKind WRITE setLastUnlockKind NOTIFY
                   lastUnlockKindChanged)
    Q_PROPERTY(
        std::optional<QString> weakLetterHint READ weakLetterHint WRITE setWeakLetterHint NOTIFY weakLetterHintChanged)
    Q_PROPERTY(std::optional<QString> unlockProgressHint READ unlockProgressHint WRITE setUnlockProgressHint NOTIFY
                   unlockProgressHintChanged)
    Q_PROPERTY(tavlo::SessionTracker session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(std::optional<tavlo::LearnProgress> progressSnapshot READ progressSnapshot WRITE setProgressSnapshot
                   NOTIFY progressSnapshotChanged)
    Q_PROPERTY(bool userSelectedRegularStage READ userSelectedRegularStage WRITE setUserSelectedRegularStage NOTIFY
                   userSelectedRegularStageChanged)
    Q_PROPERTY(bool isGraduationTestActive READ isGraduationTestActive WRITE setIsGraduationTestActive NOTIFY
                   isGraduationTestActiveChanged)
    Q_PROPERTY(std::optional<tavlo::FinalTestResult> lastFinalTestResult READ lastFinalTestResult WRITE
                   setLastFinalTestResult NOTIFY lastFinalTestResultChanged)
    Q_PROPERTY(std::optional<double> lastSessionStars READ lastSessionStars WRITE setLastSessionStars NOTIFY
                   lastSessionStarsChanged)
    Q_PROPERTY(std::optional<double> lastSessionEffectiveAccuracy READ lastSessionEffectiveAccuracy WRITE
                   setLastSessionEffectiveAccuracy NOTIFY lastSessionEffectiveAccuracyChanged)
    Q_PROPERTY(qint64 lastEvaluatedGroupIndex READ lastEvaluatedGroupIndex WRITE setLastEvaluatedGroupIndex NOTIFY
                   lastEvaluatedGroupIndexChanged)
    Q_PROPERTY(tavlo::LearnSessionDelta sessionDelta READ sessionDelta WRITE setSessionDelta NOTIFY sessionDeltaChanged)

public:
    using Services = LearnEngineServices;
    // The state a learn text request is made from (a fixed copy).
    using LearnGenSnapshot = LearnGenerationContext;

    // Loads the active profile's progress and its flags, on the track "en"
    // with its default layout (the coordinator's set-up then switches to the
    // saved track). Never fails: a missing or unreadable file is the empty
    // progress.
    explicit LearnEngine(Services services = {}, QObject* parent = nullptr);
    ~LearnEngine() override;

    // Grades a session by speed and accuracy (percent): 1.0 to 5.0 stars in
    // half steps. Any thread.
    static double stars(qint64 wpm, double accuracy);
    static double sessionStars(qint64 wpm, double accuracy);
    // One session's figures against a stage's bests: more stars (or as many
    // and more speed) set the stars and the accuracy, more speed the speed,
    // fewer typos the typos. True when anything changed. Any thread.
    static bool applyBestRule(LanguageLearnProgress& track, const QString& stageKey, qint64 wpm, qint64 typos,
                              double stars, double accuracy);

    // ---- observed properties

    const LearnProgress& progress() const override { return progress_; }
    void setProgress(const LearnProgress& progress);
    QString currentLanguage() const override { return currentLanguage_; }
    void setCurrentLanguage(const QString& language);
    QString currentLayoutId() const override { return currentLayoutId_; }
    void setCurrentLayoutId(const QString& layoutId);
    // The space included.
    QSet<QString> unlockedLetters() const override { return unlockedLetters_; }
    void setUnlockedLetters(const QSet<QString>& letters);
    const std::optional<QString>& unlockMessage() const { return unlockMessage_; }
    void setUnlockMessage(const std::optional<QString>& message);
    const std::optional<LearnUnlockKind>& lastUnlockKind() const { return lastUnlockKind_; }
    void setLastUnlockKind(const std::optional<LearnUnlockKind>& kind);
    const std::optional<QString>& weakLetterHint() const { return weakLetterHint_; }
    void setWeakLetterHint(const std::optional<QString>& hint);
    const std::optional<QString>& unlockProgressHint() const { return unlockProgressHint_; }
    void setUnlockProgressHint(const std::optional<QString>& hint);
    const SessionTracker& session() const override { return session_; }
    void setSession(const SessionTracker& session);
    // The progress as the running learn session found it; none while no
    // session is open.
    const std::optional<LearnProgress>& progressSnapshot() const { return progressSnapshot_; }
    void setProgressSnapshot(const std::optional<LearnProgress>& snapshot);
    bool userSelectedRegularStage() const { return userSelectedRegularStage_; }
    void setUserSelectedRegularStage(bool selected);
    bool isGraduationTestActive() const { return isGraduationTestActive_; }
    void setIsGraduationTestActive(bool active);
    const std::optional<FinalTestResult>& lastFinalTestResult() const { return lastFinalTestResult_; }
    void setLastFinalTestResult(const std::optional<FinalTestResult>& result);
    std::optional<double> lastSessionStars() const { return lastSessionStars_; }
    void setLastSessionStars(std::optional<double> stars);
    std::optional<double> lastSessionEffectiveAccuracy() const { return lastSessionEffectiveAccuracy_; }
    void setLastSessionEffectiveAccuracy(std::optional<double> accuracy);
    qint64 lastEvaluatedGroupIndex() const { return lastEvaluatedGroupIndex_; }
    void setLastEvaluatedGroupIndex(qint64 index);
    const LearnSessionDelta& sessionDelta() const { return sessionDelta_; }
    void setSessionDelta(const LearnSessionDelta& delta);

    // ---- the track

    // The current track's progress, or an empty one when it has none.
    LanguageLearnProgress currentLanguageProgress() const;
    // Stores the track under trackKey(): one change of `progress`. Saves
    // nothing.
    void setCurrentLanguageProgress(const LanguageLearnProgress& track);
    // Another profile's progress and flags on the given track (the profile
    // switch, after the active profile changed). Neither flushes the pending
    // practice records nor saves.
    void applyProfile(const LearnProgress& progress, const QString& language, const QString& layoutId);
    // Another track. The language switch runs every step even for the
    // current language; the layout switch to the current layout does nothing.
    void switchLanguage(const QString& language);
    void switchLayout(const QString& layoutId);

    // The key labels of the current stage: a phase's labels, else the
    // letters of the current group.
    QStringList currentGroupLetters() const;
    // The weak letters a start would choose now (stages 3 to 15), sorted.
    QStringList currentWeakLetters() const;
    // The running session's drill letters that are unlocked, sorted.
    QStringList sessionDrillLetters() const;
    // The phase name, else "Stage n", else "Complete".
    QString currentStageTitle() const;
    LearnGenSnapshot generationContext() const;
    // The current track's best stars at a stage; 0 when it has none.
    double bestStarsForStage(qint64 stageIndex) const;

    // ---- the learn session

    // The drill letters, a fresh tracker, the previous outcome cleared, the
    // rollback snapshot, then the drill and watch counts of the letters.
    // Saves nothing. A second start while one is open starts afresh; one
    // before the open session's first keystroke (the final test's start,
    // then its first key) first undoes that session's bookkeeping and keeps
    // its snapshot, so a cancel still restores the state before both.
    void startSession();
    // Restores the snapshot, when one is held, and drops it. The tracker
    // keeps its drill letters for the next start.
    void cancelSession();

    // ---- the end of a learn session (LearnEngineEvaluation.cpp)
    //
    // Session coordination calls evaluateSession once per finished regular
    // learn session, as its result's save to the history starts and after
    // the results are shown; it reads the outcome from the observed
    // properties (stars, effective accuracy, delta, hints, unlock message and
    // kind, lastEvaluatedGroupIndex, the stage's bests). Those change one by
    // one; `sessionEvaluated` comes once they all stand. The course's rules:
    // an unlock needs the frontier, 95.0 % effective accuracy, 25 WPM and 10
    // keystrokes while the course is not complete; five accurate sessions in
    // a row below the speed goal unlock as well.

    // Commits the running session (the rollback snapshot is dropped), grades
    // it, keeps the stage's bests and last-session figures, sets the weak
    // letter hint, decides and records the unlock, and saves the progress
    // (queued at once). Without a result the figures come from the tracker
    // and the clock, and the last-session figures stay. True when a stage
    // was unlocked; callers may ignore it.
    bool evaluateSession(const std::optional<SessionResult>& result);
    // Replaces `sessionDelta` with the result against the last session and
    // the bests stored under `phaseKey` (the raw result accuracy), then
    // stores the result's figures as that key's last session. Without a
    // result: the empty delta, nothing stored. Saves nothing.
    void computeSessionDelta(const std::optional<SessionResult>& result, const QString& phaseKey);
    // Raises the stage's best stars, accuracy, WPM and typos where this
    // session beat them and records a "pb" event when anything changed.
    // Saves nothing.
    void updateStageBests(qint64 wpm, qint64 typos, qint64 stage, double stars, double accuracy);
    // Opens the stage after the highest unlocked one (up to 15) and goes to
    // it: the unlocked letters, the unlock message and kind, a "group" event
    // and a save. False, changing nothing, past stage 14.
    bool unlockNextStage();
    // "Need 95% accuracy + 25 WPM to unlock next stage" with only the goals
    // missed; none when both were met.
    void updateUnlockProgressHint(bool accuracyMet, bool wpmMet);

    // ---- the final test (LearnFinalTest.cpp)

    // Whether the final test is open on the current track: stage 15
    // unlocked, 95 % or more at the numbers phase, not graduated.
    bool canTakeFinalTest() const;
    // The course-finished test: stage 15 unlocked and 95 % or more best
    // accuracy at the numbers phase (a missing entry is below).
    static bool isCourseComplete(const LanguageLearnProgress& track);
    // Final-test mode (both flags written), no last test result, and a
    // session start. The typing's own start at the first key starts it
    // again; that second start repeats no bookkeeping.
    void startFinalTest();
    // Grades a finished test (pass 30 WPM at 97 %, honors 40 at 98 %,
    // perfect 40 at 100 %), keeps the stage bests and the best attempt,
    // merges the tiers into the track's graduation (never losing one), ends
    // final-test mode and saves (queued at once). Called instead of
    // evaluateSession while isGraduationTestActive.
    FinalTestResult evaluateFinalTest(const SessionResult& result);
    // Marks the track graduated with the rank of its best tier and writes the
    // progress before returning (the graduation screen closing).
    void completeGraduation();
    // Sessions evaluated so far (regular and final test). A history read
    // begun before the count moved may lack the newest one.
    quint64 evaluationCount() const { return evaluationCount_; }
    // The engine's catch-ups with the history (syncLearnTrackWithHistory):
    // their answers land while the engine lives. GUI thread.
    Jobs& historyJobs() { return historyJobs_; }

    // ---- stage choice and results (LearnStageSelection.cpp)

    // Makes an opened regular stage (0 to 15, at most the highest unlocked)
    // the current one as the user's choice: final-test mode ends, both
    // flags are written, the stage's letters open, the matching words and
    // recent words are emptied, and the progress is saved after the
    // debounce. Any other stage is ignored without a trace. Holds
    // generatorLock() throughout, so a refill never sees half a change.
    void jumpToGroup(qint64 stage);
    // The results screen of the session last evaluated (its stage is
    // lastEvaluatedGroupIndex).
    LearnResultsContext makeResultsContext() const;
    // Up to ten unlocked letters with more than 9 attempts under 97 %: the
    // session's weak ones first, each part by ascending accuracy.
    QStringList resultsWeakLetters() const;
    // How many weak letters a start would drill, at any stage.
    qint64 resultsDrillCount() const;
    // Those letters in character order, with their accuracy; letters
    // without statistics are left out.
    QList<LetterAccuracy> resultsDrillNext() const;

    // ---- the track from the history (LearnTrackRebuild.cpp)
    //
    // GUI thread, with the history read elsewhere (learn/LearnHistorySync.h).
    // Each stores the current track, sets the unlocked letters and schedules
    // the debounced save.

    using RebuildSession = SessionStore::LearnRebuildSession;
    using StageResults = QList<SessionStore::StageResult>;

    // Recomputes the track's letter and pair mastery and its stage bests
    // from its stored sessions (oldest first); the stages only rise, the
    // current one not while the user chose it. With no rows the mastery and
    // bests are emptied and the stages kept.
    void rebuildLearnTrackFromSessions(const QList<RebuildSession>& rows);
    // The same from the rows with their maps as entries; the same result for
    // the same rows.
    void rebuildLearnTrackFromRows(const QList<SessionStore::LearnRebuildRow>& rows);
    // The same from the rows already folded (learn/LearnTrackFold.h: the
    // history read folds them as they decode, off this thread).
    void rebuildLearnTrackFromFold(LearnTrackFold fold);
    // Recomputes the bests of the stages 0-15 from their result lists (one
    // per stage index, 16 the final test). Without `clearMissing` an empty
    // list leaves its stage alone and the highest stage only rises; with it
    // (after a deletion) an empty list clears its stage, the highest stage
    // follows the history down, and the graduation goes when a stage is no
    // longer complete.
    void syncAllBestFromDB(const QList<StageResults>& lists, bool clearMissing);
    // The final test's bests and graduation tiers from its results; a claim
    // of final-test progress without any result is reset (and logged).
    static void reconcileFinalTestSlot(LanguageLearnProgress& track, const StageResults& results, qint64 stageIndex);
    // The stage's bests anew from its results; no results also clear its
    // last-session figures.
    static void applyStageResults(LanguageLearnProgress& track, qint64 stageIndex, const StageResults& results);
    // Every stage below `count` has 3 stars or more (true for 0).
    static bool allStagesComplete(const LanguageLearnProgress& track, qint64 count);

    // ---- keystrokes

    // One judged keystroke of a learn session: the tracker's counts, the
    // cascade rule, the track's letter and pair mastery, the target counts.
    void recordKeystroke(const QString& expected, const QString& actual, bool isCorrect,
                         const std::optional<QString>& nextExpected) override;
    // One keystroke of a practice session with Smart Drill: the pending
    // practice record of its lower-case letter. Never touches `session`.
    void recordPracticeKeystroke(const QString& expected, bool isCorrect) override;
    // Whether the character is a target key of the current stage (11-15).
    bool isTargetKey(const QString& character) const;
    // The mean of `overall` and the target keys' accuracy, in the advanced
    // stages once a target key was typed; none otherwise.
    std::optional<double> blendedAccuracy(double overall) const;

    // ---- practice records

    // Stores a practice record under its track and letter until the flush.
    void setPracticeEMAOverride(const QString& trackKey, const QString& letter, const LetterMastery& mastery);
    const PracticeOverrides& practiceEMAOverrides() const override { return practiceEMAOverrides_; }
    QMap<QString, LetterMastery> takePracticeEMAOverrides(const QString& trackKey) override;

    // ---- the generator

    LearnTextGenerator& generator() { return generator_; }
    std::recursive_mutex& generatorLock() const { return generator_.generatorLock(); }
    QString generateLearnText(WordListProvider& provider, const QString& language, const CharacterResolver* resolver,
                              const LearnGenSnapshot& context, Random& random = Random::system());
    void invalidateWordCaches();
    static QSet<QString> findWeakLetters(const QSet<QString>& letters, const QMap<QString, LetterMastery>& statistics,
                                         const QSet<QString>& drilled);
    LetterMastery practiceMastery(const QString& trackKey, const QString& letter);
    // Absent: every track with pending records.
    void flushPracticeEMAOverrides(const std::optional<QString>& trackKey = std::nullopt);

    // ---- LearnEngineState

    // The current track's group index, the copy the generator reads.
    qint64 currentGroupIndex() const override { return groupIndex_; }
    // One track's progress: one change of `progress`.
    void setLanguageProgress(const QString& trackKey, const LanguageLearnProgress& track) override;

    // Queue the flag's current value for the profile active now.
    void persistUserSelectedRegularStage();
    void persistGraduationTestActive();

Q_SIGNALS:
    void progressChanged();
    void currentLanguageChanged();
    void currentLayoutIdChanged();
    void unlockedLettersChanged();
    void unlockMessageChanged();
    void lastUnlockKindChanged();
    void weakLetterHintChanged();
    void unlockProgressHintChanged();
    void sessionChanged();
    void progressSnapshotChanged();
    void userSelectedRegularStageChanged();
    void isGraduationTestActiveChanged();
    void lastFinalTestResultChanged();
    void lastSessionStarsChanged();
    void lastSessionEffectiveAccuracyChanged();
    void lastEvaluatedGroupIndexChanged();
    void sessionDeltaChanged();
    // Last in evaluateSession and evaluateFinalTest, every figure written.
    void sessionEvaluated();

private:
    // The first stage whose sessions drill weak letters.
    static constexpr qint64 kFirstDrillStage = 3;
    // The unlock goals of a stage: effective accuracy and speed.
    static constexpr double kAccuracyGoal = learn_goals::kUnlockAccuracy;
    static constexpr qint64 kSpeedGoal = learn_goals::kUnlockWpm;

    // The tiers one final test reached, each decided on its own.
    static FinalTestResult finalTestGrade(qint64 wpm, double accuracy);

    static QStringList sortedLetters(const QSet<QString>& letters);
    // The live diagnostic log the engine writes to.
    DiagnosticLogger& liveLog() const;
    // The weak letters a start would choose now, whatever the stage.
    QSet<QString> weakLettersNow(const LanguageLearnProgress& track) const;

    // The current track's group from the progress, copied under the lock.
    void refreshGroupIndex();
    void recomputeUnlockedLetters();
    void backfillBestStars();
    // What every switch of track or profile ends with: no practice drill
    // letters, and the generator's switch reset.
    void clearDrillStateForSwitch();
    void persistFlag(const FlagSetting& setting, bool value);
    bool isTargetKeyAt(qint64 stage, const QString& character) const;

    Services services_;
    UserDefaults& defaults_;
    const Clock& clock_;

    LearnProgress progress_;
    QString currentLanguage_;
    QString currentLayoutId_;
    QString trackKey_;       // currentLanguage_ "|" currentLayoutId_
    qint64 groupIndex_ = 0;  // of the current track
    QSet<QString> unlockedLetters_;
    std::optional<QString> unlockMessage_;
    std::optional<LearnUnlockKind> lastUnlockKind_;
    std::optional<QString> weakLetterHint_;
    std::optional<QString> unlockProgressHint_;
    PracticeOverrides practiceEMAOverrides_;
    SessionTracker session_;
    std::optional<LearnProgress> progressSnapshot_;
    // The previous drill set the open session started from: a start again
    // before its first keystroke begins from it, not from its own drill set.
    QSet<QString> openSessionPreviousDrill_;
    bool userSelectedRegularStage_ = false;
    bool isGraduationTestActive_ = false;
    std::optional<FinalTestResult> lastFinalTestResult_;
    std::optional<double> lastSessionStars_;
    std::optional<double> lastSessionEffectiveAccuracy_;
    qint64 lastEvaluatedGroupIndex_ = 0;
    quint64 evaluationCount_ = 0;
    LearnSessionDelta sessionDelta_;

    // The target marks of stages 12-14, kept for the stage and language
    // they were read for: no set is built per keystroke.
    struct TargetMarks {
        qint64 stage = -1;
        QString language;
        QSet<QString> characters;
    };
    mutable TargetMarks targetMarks_;

    LearnTextGenerator generator_{*this};
    Jobs historyJobs_;
};

}  // namespace tavlo
