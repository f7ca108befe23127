/*
 * Checks how the learn engine evaluates a finished session: from the session tracker and an
 * optional result it derives stars, stage bests, deltas, a weak-letter hint and the decision to
 * open the next stage. Most tests place the track with onTrack, set keystrokes with typed and then
 * evaluate, in that order, because evaluation reads both. Outcomes are read from the engine, the
 * saved file, the diagnostic events and the log. Tests that compare complete event lists create
 * the sink after the setup or clear it. Tables that use the engine call makeFresh for each row,
 * since an earlier row may have saved progress.
 */
#include "LearnEngineTestSupport.h"

#include "db/PracticeBest.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "model/Curriculum.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

const QString kCategory = QStringLiteral("com.tavlo.LearnEngine");
// Id of stage 15, the last one that can be opened. Its best accuracy tells whether the course is
// complete: in these tests 96 % is enough and 90 % is not.
const QString kNumbers = QStringLiteral("phase_numbers");

using LearnEvalDecision = LearnEngineFixture;
using LearnEvalAdvanced = LearnEngineFixture;
using LearnEvalSoftUnlock = LearnEngineFixture;
using LearnEvalCourseComplete = LearnEngineFixture;
using LearnEvalUnlock = LearnEngineFixture;
using LearnEvalWeakLetters = LearnEngineFixture;
using LearnEvalEvents = LearnEngineFixture;
using LearnEvalDelta = LearnEngineFixture;
using LearnEvalStageBests = LearnEngineFixture;
using LearnEvalWithoutResult = LearnEngineFixture;

// "cat/code" of each event, in order.
QStringList eventNames(const RecordingDiagnosticSink& sink)
{
    QStringList names;
    for (const DiagEvent& event : sink.events())
        names.append(event.cat + QLatin1Char('/') + event.code);
    return names;
}

// Returns the fields of the single event with this category and code. Any other count is a
// failure, but the test goes on: value(0) of an empty list gives empty fields, so the caller's
// comparisons fail without a crash.
DiagFields onlyEvent(const RecordingDiagnosticSink& sink, const QString& category, const QString& code)
{
    QList<DiagFields> found;
    for (const DiagEvent& event : sink.events(category)) {
        if (event.code == code)
            found.append(event.fields);
    }
    EXPECT_EQ(found.size(), 1) << qPrintable(category + QLatin1Char('/') + code);
    return found.value(0);
}

// Keeps only messages of the engine's own category, so that lines logged elsewhere cannot disturb
// an exact comparison.
QStringList debugLines(const LogCapture& log)
{
    QStringList lines;
    for (const auto& line : log.lines(kCategory))
        lines.append(line.message);
    return lines;
}

TEST_F(LearnEvalDecision, UnlocksOnlyWithEveryGoalMet)
{
    struct Case {
        const char* name;
        double accuracy;
        qint64 wpm;
        qint64 keys;
        // True when the current stage is also the highest unlocked one; only then can a session
        // open another.
        bool frontier;
        bool complete;
        bool unlocked;
        const char* reason;
        double stars;
    };
    // The goals are 95 % accuracy, 25 WPM and ten keystrokes, each met at exactly that value. When
    // several fail, one reason is named, and accuracy goes before speed. Stars do not follow the
    // decision: a session behind the frontier still earns 5.0, while nine keystrokes earn none.
    const Case cases[] = {
        {"goals exactly met", 95.0, 25, 10, true, false, true, "unlocked", 3.0},
        {"accuracy just short", 94.99, 25, 10, true, false, false, "low_accuracy", 2.0},
        {"one WPM short", 95.0, 24, 10, true, false, false, "low_speed", 3.0},
        {"both short: accuracy named", 94.99, 24, 10, true, false, false, "low_accuracy", 2.0},
        {"nine keystrokes", 100, 60, 9, true, false, false, "under_10_keystrokes", 0.0},
        {"behind the frontier", 100, 60, 20, false, false, false, "not_frontier", 5.0},
        {"course complete", 100, 60, 20, true, true, false, "all_complete", 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeFresh();
        RecordingDiagnosticSink events;
        const qint64 stage = c.complete ? 15 : 3;
        // Behind the frontier, stage 3 is current with 5 as the highest. The complete row sits at
        // stage 15 with a passing best already stored.
        onTrack(stage, c.frontier ? stage : stage + 2, [&](LanguageLearnProgress& t) {
            if (c.complete)
                t.bestAccuracy.insert(kNumbers, 96);
        });
        typed(c.keys);

        EXPECT_EQ(engine->evaluateSession(learnResult(c.wpm, c.accuracy)), c.unlocked);
        EXPECT_EQ(engine->lastSessionStars(), c.stars);
        // An unlock moves both indexes from 3 to 4. Behind the frontier they stay at 3 and 5.
        EXPECT_EQ(track().highestUnlockedGroup, (c.frontier ? stage : stage + 2) + (c.unlocked ? 1 : 0));
        EXPECT_EQ(track().currentGroupIndex, stage + (c.unlocked ? 1 : 0));
        // Still the stage that was typed, even when the unlock has already moved the current one
        // on.
        EXPECT_EQ(engine->lastEvaluatedGroupIndex(), stage);
        // The decision is recorded for a refusal as well, so each row finds exactly one.
        const DiagFields decision = onlyEvent(events, "unlock", "decision");
        EXPECT_EQ(decision.value("reason"), c.reason);
        EXPECT_EQ(decision.value("shouldUnlock"), c.unlocked ? "1" : "0");
    }
}

TEST_F(LearnEvalDecision, TheSessionIsCommittedAndSaved)
{
    make();
    onTrack(3, 3);
    engine->startSession();
    // Set only so that the evaluation has an old final-test result to clear.
    engine->setLastFinalTestResult(FinalTestResult{true, false, false, 30, 97});
    typed(20);
    engine->evaluateSession(learnResult(30, 90));
    // The snapshot is what a cancel would restore. Evaluating drops it, which makes the session's
    // changes final.
    EXPECT_FALSE(engine->progressSnapshot());
    EXPECT_FALSE(engine->lastFinalTestResult());
    // A cancel now has nothing to roll back.
    const LearnProgress evaluated = engine->progress();
    engine->cancelSession();
    EXPECT_EQ(engine->progress(), evaluated);
    // savedTrack drains the save queue and loads the file again, so this compares what was written
    // with what the engine holds.
    EXPECT_EQ(savedTrack(), track());
    EXPECT_EQ(track().lastSessionWpm.value("letter_g3"), 30);
}

TEST_F(LearnEvalAdvanced, TargetKeysWeighInTheirStages)
{
    struct Case {
        const char* name;
        qint64 targetCount;
        qint64 targetCorrect;
        qint64 wpm;
        std::optional<double> effective;
        double stars;
        bool unlocked;
    };
    // With 8 of 10 target keys correct, the target accuracy is 80 %. Its mean with the result's
    // 100 % is 90 %, which misses the 95 % goal. The stars rise from 1.5 to 2.0 with the higher
    // speed. Without target keys there is nothing to blend, and 100 % unlocks.
    const Case cases[] = {
        {"blend, slow", 10, 8, 30, 90.0, 1.5, false},
        {"blend, fast", 10, 8, 60, 90.0, 2.0, false},
        {"no target key: the result counts", 0, 0, 30, std::nullopt, 5.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeFresh();
        onTrack(11, 11);
        typed(20);
        SessionTracker tracker = engine->session();
        tracker.targetCount = c.targetCount;
        tracker.targetCorrect = c.targetCorrect;
        engine->setSession(tracker);

        EXPECT_EQ(engine->evaluateSession(learnResult(c.wpm, 100)), c.unlocked);
        // Empty when no target key was typed, which keeps "not blended" apart from a blend that
        // happens to equal the result.
        EXPECT_EQ(engine->lastSessionEffectiveAccuracy(), c.effective);
        EXPECT_EQ(engine->lastSessionStars(), c.stars);
        // The stage's best stores the blended figure, 90 and not 100; the plain result is used
        // only where no blend exists.
        EXPECT_EQ(track().bestAccuracy.value("phase_capitals"), c.effective.value_or(100));
    }
}

// The typing session's accuracy already carries the blend; evaluating blends
// once more, so the target keys weigh three quarters.
TEST_F(LearnEvalAdvanced, ABlendedResultIsBlendedAgain)
{
    make();
    onTrack(11, 11);
    typed(20);
    SessionTracker tracker = engine->session();
    tracker.targetCount = 10;
    tracker.targetCorrect = 8;
    engine->setSession(tracker);
    // The first blend: the mean of 100 and the target keys' 80 is 90.
    const std::optional<double> resultAccuracy = engine->blendedAccuracy(100);
    ASSERT_EQ(resultAccuracy, 90.0);

    // The second blend: the mean of 90 and 80 is 85. That equals a quarter of 100 plus three
    // quarters of 80, or 25 + 60.
    engine->evaluateSession(learnResult(40, *resultAccuracy));
    EXPECT_EQ(engine->lastSessionEffectiveAccuracy(), 85.0);
    // The last-session figure is the result's own accuracy.
    EXPECT_EQ(track().lastSessionAccuracy.value("phase_capitals"), 90.0);
}

TEST_F(LearnEvalSoftUnlock, FiveAccurateSlowSessionsInARowUnlock)
{
    make();
    onTrack(3, 3);
    RecordingDiagnosticSink events;
    LogCapture log;
    // One slow session: 20 keystrokes are enough to count and 20 WPM misses the speed goal, so
    // only the accuracy decides what happens to the counter.
    auto session = [&](double accuracy) {
        typed(20);
        return engine->evaluateSession(learnResult(20, accuracy));
    };

    EXPECT_FALSE(session(96));
    EXPECT_FALSE(session(96));
    EXPECT_EQ(track().consecutiveAccurateSessions, 2);
    // A session behind the frontier leaves the count alone.
    onTrack(2, 3);
    // Accurate, but typed at stage 2 while 3 is the highest, so the count of 2 neither grows nor
    // starts again.
    EXPECT_FALSE(session(96));
    EXPECT_EQ(track().consecutiveAccurateSessions, 2);
    onTrack(3, 3);
    EXPECT_FALSE(session(96));
    EXPECT_FALSE(session(96));
    // The last session met the accuracy goal, so the hint names only the speed. After an
    // inaccurate slow session it names both.
    EXPECT_EQ(engine->unlockProgressHint(), "Need 25 WPM to unlock next stage");
    // Drops the events of the earlier sessions, because onlyEvent accepts exactly one decision and
    // one soft unlock.
    events.clear();
    EXPECT_TRUE(session(96));

    EXPECT_EQ(track().highestUnlockedGroup, 4);
    EXPECT_EQ(track().consecutiveAccurateSessions, 0);
    // The decision is recorded before this session is counted, hence 4, while the soft unlock
    // event below reports the count that triggered it, 5.
    EXPECT_EQ(onlyEvent(events, "unlock", "decision").value("consec"), "4");
    EXPECT_EQ(fieldTexts(onlyEvent(events, "unlock", "soft")),
              (QStringList{"lang=en", "layout=qwerty_en", "phase=letter_g3", "after=5"}));
    // The order matters to anyone reading the events: the decision first, then the soft unlock,
    // then the stage that it opened.
    EXPECT_EQ(eventNames(events).filter("unlock/"), (QStringList{"unlock/decision", "unlock/soft", "unlock/group"}));
    const QStringList counter = debugLines(log).filter("Soft unlock");
    // The log covers all six sessions, yet only five counter lines appear, because the one behind
    // the frontier does not touch the counter.
    EXPECT_EQ(counter,
              (QStringList{"  Soft unlock counter: 1/5", "  Soft unlock counter: 2/5", "  Soft unlock counter: 3/5",
                           "  Soft unlock counter: 4/5", "  Soft unlock counter: 5/5", "  Soft unlock triggered!"}));
    EXPECT_EQ(savedTrack().highestUnlockedGroup, 4);
}

TEST_F(LearnEvalSoftUnlock, AnInaccurateSessionStartsTheCountAgain)
{
    make();
    // Starts with three accurate sessions on record, so that a reset can be told from a count that
    // was never raised.
    onTrack(3, 3, [](LanguageLearnProgress& t) { t.consecutiveAccurateSessions = 3; });
    typed(20);
    engine->evaluateSession(learnResult(20, 94));
    EXPECT_EQ(track().consecutiveAccurateSessions, 0);
    // 94 % misses the accuracy goal and 20 WPM the speed goal, so both are named.
    EXPECT_EQ(engine->unlockProgressHint(), "Need 95% accuracy + 25 WPM to unlock next stage");
    EXPECT_EQ(savedTrack().consecutiveAccurateSessions, 0);

    // Nine keystrokes neither count nor reset.
    onTrack(3, 3, [](LanguageLearnProgress& t) { t.consecutiveAccurateSessions = 3; });
    // One keystroke short of the ten that a session needs to count. The same 94 % that reset the
    // counter above now leaves it at 3.
    typed(9);
    engine->evaluateSession(learnResult(20, 94));
    EXPECT_EQ(track().consecutiveAccurateSessions, 3);
}

TEST_F(LearnEvalCourseComplete, TheFinalTestIsAnnouncedOnce)
{
    make();
    // All stages are open, but the numbers stage's best of 90 % is below the goal, so the course
    // is not complete before the session.
    onTrack(15, 15, [](LanguageLearnProgress& t) {
        t.bestAccuracy.insert(kNumbers, 90);
        t.bestStars.insert(kNumbers, 1.5);
    });
    RecordingDiagnosticSink events;
    engine->startSession();
    typed(20);

    // The session's 96 % is stored as the best before the decision is made, so the reason is
    // already "all_complete". The call returns false because no stage opens; the message and the
    // unlock kind carry the news instead.
    EXPECT_FALSE(engine->evaluateSession(learnResult(30, 96)));
    EXPECT_EQ(engine->unlockMessage(), "Final Test unlocked!");
    EXPECT_EQ(engine->lastUnlockKind(), LearnUnlockKind::finalTest());
    EXPECT_EQ(onlyEvent(events, "unlock", "decision").value("reason"), "all_complete");
    EXPECT_EQ(fieldTexts(onlyEvent(events, "grad", "final_unlocked")), (QStringList{"lang=en", "layout=qwerty_en"}));
    EXPECT_EQ(track().highestUnlockedGroup, 15);
    EXPECT_EQ(savedTrack().bestAccuracy.value(kNumbers), 96);

    events.clear();
    engine->startSession();
    typed(20);
    // The course was complete before this session, so it announces nothing, and the message of the
    // first one is gone.
    EXPECT_FALSE(engine->evaluateSession(learnResult(35, 97)));
    EXPECT_FALSE(engine->unlockMessage());
    EXPECT_FALSE(engine->lastUnlockKind());
    EXPECT_TRUE(events.events("grad").isEmpty());
    EXPECT_EQ(onlyEvent(events, "unlock", "decision").value("reason"), "all_complete");
}

TEST_F(LearnEvalUnlock, OpensTheNextStageWithItsLettersAndMessage)
{
    struct Case {
        qint64 current;
        qint64 highest;
        const char* message;
        LearnUnlockKind kind;
        QStringList groupEvent;
    };
    // The new stage is the highest one plus one, not the current one plus one: in the second row
    // stage 2 is current, 3 is the highest, and 4 opens. The 5 in the letters kind is the number
    // shown to the user, index 4 plus one.
    const Case cases[] = {
        {3,
         3,
         "New letters unlocked: d, u!",
         LearnUnlockKind::letters(5, {"d", "u"}),
         {"lang=en", "layout=qwerty_en", "group=3→4", "highest=3→4", "phase=letter_g4"}},
        {2,
         3,
         "New letters unlocked: d, u!",
         LearnUnlockKind::letters(5, {"d", "u"}),
         {"lang=en", "layout=qwerty_en", "group=2→4", "highest=3→4", "phase=letter_g4"}},
        {10,
         10,
         "Capitals unlocked!",
         LearnUnlockKind::advancedPhase("Capitals"),
         {"lang=en", "layout=qwerty_en", "group=10→11", "highest=10→11", "phase=phase_capitals"}},
        {14,
         14,
         "Numbers unlocked!",
         LearnUnlockKind::advancedPhase("Numbers"),
         {"lang=en", "layout=qwerty_en", "group=14→15", "highest=14→15", "phase=phase_numbers"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        makeFresh();
        // A count left from the old stage must not carry over, so it starts at 2 to make the reset
        // visible.
        onTrack(c.current, c.highest, [](LanguageLearnProgress& t) { t.consecutiveAccurateSessions = 2; });
        // The matching words were computed for the letters open before.
        engine->generator().refreshMatchingWords({"the"});
        // Guards the later check, which would prove nothing if the cache had been empty all along.
        ASSERT_FALSE(engine->generator().cachedLetterSet().isEmpty());
        RecordingDiagnosticSink events;

        EXPECT_TRUE(engine->unlockNextStage());
        const qint64 next = c.highest + 1;
        EXPECT_EQ(track().currentGroupIndex, next);
        EXPECT_EQ(track().highestUnlockedGroup, next);
        EXPECT_EQ(track().consecutiveAccurateSessions, 0);
        EXPECT_EQ(engine->currentGroupIndex(), next);
        EXPECT_EQ(engine->unlockedLetters(), Curriculum::unlockedLetters(next, "en"));
        // Keeping the old letter set would go on offering words chosen without the new letters.
        EXPECT_TRUE(engine->generator().cachedLetterSet().isEmpty());
        EXPECT_EQ(engine->unlockMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(engine->lastUnlockKind(), c.kind);
        EXPECT_EQ(fieldTexts(onlyEvent(events, "unlock", "group")), c.groupEvent);
        EXPECT_EQ(savedTrack().highestUnlockedGroup, next);
    }
}

TEST_F(LearnEvalUnlock, NothingOpensPastTheNumbersStage)
{
    make();
    onTrack(15, 15);
    RecordingDiagnosticSink events;
    // Created after the setup, whose own writes to the progress would otherwise be listed.
    ChangeLog changes(*engine);
    // Stage 15 is the end. The refusal comes before any change, so there is no signal, no event
    // and no new highest stage.
    EXPECT_FALSE(engine->unlockNextStage());
    EXPECT_EQ(changes.take(), QStringList());
    EXPECT_TRUE(events.events().isEmpty());
    EXPECT_EQ(track().highestUnlockedGroup, 15);
}

TEST_F(LearnEvalWeakLetters, LettersBelowNinetyFivePercentAreNamed)
{
    using Counts = SessionTracker::Counts;
    struct Case {
        QMap<QString, Counts> letters;
        const char* hint;
    };
    // The pairs are correct and total. 9 of 10 is 90 % and 0 of 1 is 0 %, both below the limit,
    // while 19 of 20 is exactly 95 %. The names come in alphabetical order, not worst first, and
    // the wording changes between one letter and several.
    const Case cases[] = {
        {{{"e", {1, 1}}, {"a", {9, 10}}}, "Focus on a \u2014 it needs more practice"},
        {{{"e", {0, 1}}, {"a", {9, 10}}, {"t", {19, 20}}}, "Focus on a, e \u2014 they need more practice"},
        // 95 % exactly and a letter never typed are fine: the hint stays.
        {{{"t", {19, 20}}, {"z", {0, 0}}}, "earlier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        makeFresh();
        onTrack(3, 3);
        // A hint that is already there, to tell "left alone" from "cleared" in the last row.
        engine->setWeakLetterHint(QStringLiteral("earlier"));
        SessionTracker tracker;
        tracker.keystrokeCount = 20;
        tracker.correctCount = 20;
        tracker.letterStats = c.letters;
        engine->setSession(tracker);
        // These figures meet the goals, so the hint does not depend on the session having failed.
        engine->evaluateSession(learnResult(30, 97));
        EXPECT_EQ(engine->weakLetterHint(), QString::fromUtf8(c.hint));
    }
}

TEST_F(LearnEvalEvents, OneUnlockingSessionRecordsItsEventsAndLines)
{
    make();
    // Two accurate sessions are on record; the decision event below still shows them, since it is
    // recorded before the unlock resets the count.
    onTrack(3, 3, [](LanguageLearnProgress& t) { t.consecutiveAccurateSessions = 2; });
    typed(10);
    // The sink and the log start only now, so the exact lists below hold nothing from the setup.
    RecordingDiagnosticSink events;
    LogCapture log;

    EXPECT_TRUE(engine->evaluateSession(learnResult(25, 95)));

    EXPECT_EQ(eventNames(events), (QStringList{"stars/pb", "learn/evaluated", "unlock/decision", "unlock/group"}));
    // The stage had no bests yet, and the event shows a missing one as zero on the left of the
    // arrow.
    EXPECT_EQ(fieldTexts(onlyEvent(events, "stars", "pb")),
              (QStringList{"lang=en", "layout=qwerty_en", "phase=letter_g3", "stars=0.0→3.0", "wpm=0→25", "acc=95.0"}));
    // Recorded before the unlock, so both the current group and the highest one are still 3.
    EXPECT_EQ(fieldTexts(onlyEvent(events, "learn", "evaluated")),
              (QStringList{"lang=en", "layout=qwerty_en", "phase=letter_g3", "advanced=0", "keys=10", "wpm=25",
                           "accRaw=95.0", "accEff=95.0", "stars=3.0", "frontier=1", "curGroup=3", "highest=3"}));
    EXPECT_EQ(
        fieldTexts(onlyEvent(events, "unlock", "decision")),
        (QStringList{"shouldUnlock=1", "reason=unlocked", "lang=en", "layout=qwerty_en", "phase=letter_g3", "acc=95.0",
                     "needAcc=95.0", "wpm=25", "needWpm=25", "frontier=1", "keysGE10=1", "consec=2"}));
    // The whole text is compared, digits included. No soft unlock counter appears, because the
    // session met every goal and unlocked the regular way.
    EXPECT_EQ(debugLines(log), (QStringList{
                                   "=== Evaluating session: 10 keystrokes, 10 correct, WPM=25, accuracy=95.0%",
                                   "  Stars: 3.000000 (best: 3.000000)",
                                   "  shouldUnlock=true (accuracy 95.0%>=95.000000? true, WPM>=25? true, "
                                   "atFrontier=true)",
                                   "Unlocked group 4: d, u",
                               }));
}

TEST_F(LearnEvalDelta, AgainstTheLastSessionAndTheBestsBeforeIt)
{
    make();
    // Figures of the previous session and the bests differ from each other, so a delta taken from
    // the wrong one would show.
    onTrack(3, 3, [](LanguageLearnProgress& t) {
        t.lastSessionWpm.insert("letter_g3", 20);
        t.lastSessionAccuracy.insert("letter_g3", 90);
        t.lastSessionTypos.insert("letter_g3", 5);
        t.lastSessionTyped.insert("letter_g3", 100);
        t.lastSessionCorrect.insert("letter_g3", 95);
        t.bestWpm.insert("letter_g3", 22);
        t.bestAccuracy.insert("letter_g3", 93);
        t.bestTypos.insert("letter_g3", 3);
        t.bestStars.insert("letter_g3", 2.0);
    });
    typed(20);
    // 110 correct and 2 incorrect characters give 112 typed, against 100 before: 12 more. The
    // speed rises from 20 to 25 and the typos fall from 5 to 2, where a negative number is the
    // improvement.
    engine->evaluateSession(learnResult(25, 94, 110, 2));

    LearnSessionDelta expected;
    expected.wpm = 5;
    expected.accuracy = 4.0;
    expected.typos = -3;
    expected.incorrect = -3;
    expected.typed = 12;
    expected.correct = 15;
    // Taken against the old bests: 25 - 22, 94 - 93 and 2 - 3. The comparison must come before
    // this session raises them, or these three would be zero.
    expected.pbWpm = 3;
    expected.pbAcc = 1.0;
    expected.pbTypos = -1;
    EXPECT_EQ(engine->sessionDelta(), expected);
    const LanguageLearnProgress t = track();
    // After the comparison the session's own figures replace the stored ones, ready for the next
    // session.
    EXPECT_EQ(t.lastSessionWpm.value("letter_g3"), 25);
    EXPECT_EQ(t.lastSessionAccuracy.value("letter_g3"), 94);
    EXPECT_EQ(t.lastSessionTypos.value("letter_g3"), 2);
    EXPECT_EQ(t.lastSessionTyped.value("letter_g3"), 112);
    EXPECT_EQ(t.lastSessionCorrect.value("letter_g3"), 110);
}

TEST_F(LearnEvalDelta, OnlyWhatWasStoredBefore)
{
    make();
    // A best accuracy without a best speed gives no best delta at all.
    onTrack(3, 3, [](LanguageLearnProgress& t) {
        t.lastSessionWpm.insert("letter_g3", 20);
        t.bestAccuracy.insert("letter_g3", 50);
        t.bestTypos.insert("letter_g3", 9);
    });
    // Called directly, without an evaluation, so that only the delta is under test.
    engine->computeSessionDelta(learnResult(25, 94, 110, 2), "letter_g3");
    LearnSessionDelta expected;
    // 25 against the stored 20. Fields without a stored counterpart stay unset instead of counting
    // from zero, and the typo best of 9 is not used either.
    expected.wpm = 5;
    EXPECT_EQ(engine->sessionDelta(), expected);

    // Without a result: the empty delta, and nothing stored.
    const LanguageLearnProgress before = track();
    // Starts after the first computation, so the list at the end covers only the call without a
    // result.
    ChangeLog changes(*engine);
    engine->computeSessionDelta(std::nullopt, "letter_g3");
    EXPECT_TRUE(engine->sessionDelta().isEmpty());
    EXPECT_EQ(track(), before);
    // The engine's delta is still replaced, which is announced once, but the progress is neither
    // changed nor announced.
    EXPECT_EQ(changes.take(), QStringList{"sessionDelta"});
}

TEST_F(LearnEvalDelta, APracticeSessionAgainstItsConfiguration)
{
    // Builds an expected delta from its parts. The typo change is given once, because typos and
    // incorrect must carry the same number.
    auto delta = [](std::optional<qint64> wpm, std::optional<qint64> typos, std::optional<double> accuracy,
                    std::optional<qint64> typed, std::optional<qint64> correct, std::optional<qint64> pbWpm,
                    std::optional<double> pbAcc, std::optional<qint64> pbTypos) {
        LearnSessionDelta d;
        d.wpm = wpm;
        d.typos = typos;
        d.incorrect = typos;
        d.accuracy = accuracy;
        d.typed = typed;
        d.correct = correct;
        d.pbWpm = pbWpm;
        d.pbAcc = pbAcc;
        d.pbTypos = pbTypos;
        return d;
    };
    PracticeBest earlier;
    earlier.wpm = 41;
    earlier.accuracy = 97;
    earlier.typos = 3;
    earlier.previousWpm = 40;
    earlier.previousAccuracy = 95;
    earlier.previousTypos = 3;
    earlier.previousCorrect = 200;
    earlier.previousTyped = 203;
    // Matches the result's 2 typos exactly. A change of zero is no improvement, so that field must
    // stay unset.
    PracticeBest sameTypos = earlier;
    sameTypos.typos = 2;
    // Has bests but no previous session, so only the three comparisons with the bests may be
    // filled.
    PracticeBest onlyBests;
    onlyBests.wpm = 30;
    onlyBests.accuracy = 90;
    onlyBests.typos = 9;
    PracticeBest nothingBefore;  // 0, 0 and the largest typo count
    const auto none = std::nullopt;

    struct Case {
        const char* name;
        PracticeBest best;
        LearnSessionDelta expected;
    };
    // First row against the previous session: 42 - 40 WPM, 2 - 3 typos, 96.5 - 95 %, 212 - 203
    // typed and 210 - 200 correct. Against the bests, 42 beats 41 and 2 typos beat 3, but 96.5 %
    // is below 97 % and stays unset. The third row gives 42 - 30, 96.5 - 90 and 2 - 9.
    const Case cases[] = {
        {"previous session and bests", earlier, delta(2, -1, 1.5, 9, 10, 1, none, -1)},
        {"equal typos are no best", sameTypos, delta(2, -1, 1.5, 9, 10, 1, none, none)},
        {"bests without a previous session", onlyBests, delta(none, none, none, none, none, 12, 6.5, -7)},
        {"no session of the configuration", nothingBefore, LearnSessionDelta()},
    };
    const SessionResult result = learnResult(42, 96.5, 210, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The delta is built straight from the result and the record, so this test needs no
        // engine.
        EXPECT_EQ(LearnSessionDelta(result, c.best), c.expected);
    }
}

TEST_F(LearnEvalStageBests, ABestIsRaisedOnlyWhereThisSessionBeatIt)
{
    struct Case {
        const char* name;
        double stars;
        qint64 wpm;
        qint64 typos;
        double accuracy;
        const char* bests;  // stars wpm accuracy typos
        const char* starsField;
    };
    // Stored: 3.0 stars, 30 WPM, 95.5 %, 4 typos.
    const Case cases[] = {
        {"equal stars and speed, fewer typos", 3.0, 30, 2, 99, "3.0 30 95.5 2", "3.0→3.0"},
        {"more stars, slower", 3.5, 28, 5, 96.5, "3.5 30 96.5 4", "3.0→3.5"},
        {"equal stars, faster", 3.0, 35, 6, 95.2, "3.0 35 95.2 4", "3.0→3.0"},
        {"fewer stars, faster", 2.0, 40, 9, 93, "3.0 40 95.5 4", "3.0→3.0"},
        {"nothing beaten", 3.0, 30, 4, 99, "3.0 30 95.5 4", nullptr},
    };
    // Stars, speed and typos are compared one by one, but the accuracy belongs to the session with
    // the best stars, or the faster one at equal stars. It can therefore fall, from 95.5 to 95.2
    // in the third row, while 99 % in the first and last rows is ignored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeFresh();
        onTrack(3, 3, [](LanguageLearnProgress& t) {
            t.bestStars.insert("letter_g3", 3.0);
            t.bestWpm.insert("letter_g3", 30);
            t.bestAccuracy.insert("letter_g3", 95.5);
            t.bestTypos.insert("letter_g3", 4);
        });
        RecordingDiagnosticSink events;
        ChangeLog changes(*engine);
        engine->updateStageBests(c.wpm, c.typos, 3, c.stars, c.accuracy);
        const LanguageLearnProgress t = track();
        // The four bests are joined into one text, so a failure shows them side by side.
        EXPECT_EQ(QStringLiteral("%1 %2 %3 %4")
                      .arg(t.bestStars.value("letter_g3"), 0, 'f', 1)
                      .arg(t.bestWpm.value("letter_g3"))
                      .arg(t.bestAccuracy.value("letter_g3"), 0, 'f', 1)
                      .arg(t.bestTypos.value("letter_g3")),
                  c.bests);
        // No expected text means that nothing was beaten: the progress is then not written back,
        // so there is neither an event nor a signal.
        if (!c.starsField) {
            EXPECT_TRUE(events.events().isEmpty());
            EXPECT_EQ(changes.take(), QStringList());
            continue;
        }
        const DiagFields pb = onlyEvent(events, "stars", "pb");
        EXPECT_EQ(pb.value("stars"), QString::fromUtf8(c.starsField));
        // The event shows the best speed before and after, not the session's own: the slower row
        // with 28 WPM gives 30→30.
        EXPECT_EQ(pb.value("wpm"), QStringLiteral("30→%1").arg(t.bestWpm.value("letter_g3")));
        EXPECT_EQ(pb.value("acc"), QString::number(t.bestAccuracy.value("letter_g3"), 'f', 1));
    }
}

TEST_F(LearnEvalWithoutResult, TheFiguresComeFromTheTrackerAndTheClock)
{
    struct Case {
        double elapsed;
        qint64 keys;
        qint64 correct;
        const char* wpm;
        const char* accRaw;
        const char* stars;
    };
    // Five characters make a word: 52 correct ones in one minute are 10.4 WPM, and 52 of 65 keys
    // are 80 %. In the second row, 200 words in a whole second would be 12000 WPM, above the cap
    // of 9999. Without a keystroke the accuracy reads 100 %, yet no stars are given.
    const Case cases[] = {
        {60, 65, 52, "10", "80.0", "1.0"},          // 10.4 WPM, cut towards zero
        {0.5, 1000, 1000, "9999", "100.0", "5.0"},  // under a second counts as one; capped
        {30, 0, 0, "0", "100.0", "0.0"},            // no keystroke
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wpm);
        makeFresh();
        onTrack(3, 3);
        engine->startSession();
        typed(c.keys, c.correct);
        // The session began at the clock's earlier time, so this alone sets its length; no real
        // time is involved.
        clock.advance(c.elapsed);
        RecordingDiagnosticSink events;
        engine->evaluateSession(std::nullopt);

        const DiagFields evaluated = onlyEvent(events, "learn", "evaluated");
        EXPECT_EQ(evaluated.value("wpm"), c.wpm);
        EXPECT_EQ(evaluated.value("accRaw"), c.accRaw);
        EXPECT_EQ(evaluated.value("stars"), c.stars);
        // Without a result, the typos are the keystrokes that were not correct: 65 - 52 = 13 in
        // the first row.
        EXPECT_EQ(track().bestTypos.value("letter_g3"), c.keys - c.correct);
        // Deltas and last-session figures need a real result, so the estimated speed must not
        // become the base for the next comparison.
        EXPECT_TRUE(engine->sessionDelta().isEmpty());
        EXPECT_FALSE(track().lastSessionWpm.contains("letter_g3"));
    }
}

}  // namespace
