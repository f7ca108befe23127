/*
 * Starts and cancels sessions on a LearnEngine and checks what each step does to the drill
 * letters, the per-letter counters, the saved snapshot, the change notifications and the logs. A
 * test calls make() first and mostly atStage() next, which puts the engine on a stage with chosen
 * letter figures. The progress snapshot links the calls: a start sets it, a cancel restores from
 * it and clears it, and tests reset it by hand where a session must count as committed. The
 * tracker in session() outlives a cancel, so the next start reads its drill letters.
 */
#include "LearnEngineTestSupport.h"

#include "diagnostics/DiagnosticRecorder.h"
#include "model/Curriculum.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

const QString kLearnSessionCategory = QStringLiteral("com.tavlo.LearnEngine");
// Rollbacks are counted by comparing whole messages with this text, so any change to the engine's
// wording makes the count 0.
const QString kRolledBack = QString::fromUtf8("=== Learn session cancelled \u2014 progress rolled back");

using LearnSession = LearnEngineFixture;

// (drillSessions, watchRemaining) of a letter of the current track.
std::pair<qint64, qint64> counts(const LearnEngine& engine, const char* letter)
{
    // value() gives a default LetterMastery for a letter without an entry, so an unknown letter
    // yields default counts instead of failing.
    const LetterMastery m = engine.currentLanguageProgress().letterStats.value(QString::fromUtf8(letter));
    return {m.drillSessions, m.watchRemaining};
}

TEST_F(LearnSession, DrillLettersAreChosenFromStageThreeOn)
{
    make();
    // "n" has the lowest second figure, 50, yet is never expected, while "e" with 80 is: the first
    // figure, 9 against 12, keeps "n" out.
    RecordingDiagnosticSink events;
    // "r" and "l" open at stage 3; "e" is weak from the start.
    const QMap<QString, LetterMastery> stats{{"e", mastery(12, 80)}, {"t", mastery(12, 99)}, {"n", mastery(9, 50)}};
    for (const qint64 stage : {0, 1, 2, 3}) {
        SCOPED_TRACE(stage);
        atStage(stage, stats);
        // An empty tracker keeps prevCount at 0 whatever the round before selected.
        engine->setSession({});
        events.clear();
        engine->startSession();
        const QSet<QString> expected = stage >= 3 ? QSet<QString>{"e"} : QSet<QString>();
        EXPECT_EQ(engine->session().weakLetters, expected);
        EXPECT_EQ(engine->sessionDrillLetters(), QStringList(expected.begin(), expected.end()));
        EXPECT_EQ(engine->session().startTime, clock.now());
        const QList<DiagEvent> drill = events.events(QStringLiteral("drill"));
        // Stops the test here if the count differs, since drill[0] is read next.
        ASSERT_EQ(drill.size(), 1);
        EXPECT_EQ(drill[0].code, "weak_selected");
        EXPECT_EQ(fieldTexts(drill[0].fields),
                  (QStringList{"lang=en", "layout=qwerty_en", "phase=" + Curriculum::phaseId(stage), "prevCount=0",
                               "newCount=" + QString::number(expected.size()),
                               "unlocked=" + QString::number(engine->unlockedLetters().size())}));
    }
}

TEST_F(LearnSession, LeavingStayingAndWatchedLettersAreCountedAtEachStart)
{
    make();
    // The last two figures are drillSessions and watchRemaining, the pair that counts() returns.
    atStage(3, {
                   {"e", mastery(20, 99, 4, 0)},   // drilled, now good: leaves
                   {"t", mastery(20, 80, 1, 1)},   // drilled, still weak: stays
                   {"n", mastery(20, 99, 0, 2)},   // under watch
                   {"ab", mastery(20, 99, 0, 2)},  // not a character: never counted down
               });
    SessionTracker last;
    last.weakLetters = {"e", "t"};
    engine->setSession(last);

    // Each session is committed before the next starts, as its evaluation
    // does (a start again before any keystroke repeats no bookkeeping).
    engine->startSession();
    // "e" leaves, so its 4 drill sessions drop to 0 and a watch of 2 begins. "t" stays: its
    // sessions go from 1 to 2 and its watch stands still at 1. "n" is only watched and goes from 2
    // to 1.
    EXPECT_EQ(engine->session().weakLetters, QSet<QString>{"t"});
    EXPECT_EQ(counts(*engine, "e"), std::make_pair(qint64(0), qint64(2)));
    EXPECT_EQ(counts(*engine, "t"), std::make_pair(qint64(2), qint64(1)));
    EXPECT_EQ(counts(*engine, "n"), std::make_pair(qint64(0), qint64(1)));
    EXPECT_EQ(counts(*engine, "ab"), std::make_pair(qint64(0), qint64(2)));

    engine->setProgressSnapshot(std::nullopt);
    engine->startSession();
    EXPECT_EQ(counts(*engine, "n"), std::make_pair(qint64(0), qint64(0)));
    engine->setProgressSnapshot(std::nullopt);
    engine->startSession();
    // The watch stops at 0 and does not turn negative on a further start.
    EXPECT_EQ(counts(*engine, "n"), std::make_pair(qint64(0), qint64(0)));
    EXPECT_EQ(counts(*engine, "e"), std::make_pair(qint64(0), qint64(0)));
    // Three starts have each added one session to the initial 1, and the watch never moved while
    // "t" was drilled.
    EXPECT_EQ(counts(*engine, "t"), std::make_pair(qint64(4), qint64(1)));
}

TEST_F(LearnSession, ACancelRollsBackOnceAndTheNextStartSeesItsDrillLetters)
{
    make();
    atStage(3, {{"e", mastery(20, 80, 1, 0)}, {"t", mastery(20, 99, 0, 2)}});
    // Taken before the start, so the rollback must also undo the counting done by startSession,
    // not just the keystroke.
    const LearnProgress before = engine->progress();
    RecordingDiagnosticSink events;
    LogCapture log;

    engine->startSession();
    engine->recordKeystroke("e", "e", true, "t");
    // Without a real change here, the equality after the cancel would prove nothing.
    ASSERT_NE(engine->progress(), before);
    engine->cancelSession();
    EXPECT_EQ(engine->progress(), before);
    EXPECT_FALSE(engine->progressSnapshot());
    // The snapshot is gone by now, so a second cancel changes nothing and logs nothing.
    engine->cancelSession();
    EXPECT_EQ(engine->progress(), before);
    int rollbacks = 0;
    for (const auto& line : log.lines(kLearnSessionCategory))
        rollbacks += line.message == kRolledBack;
    EXPECT_EQ(rollbacks, 1);
    // The cancelled session's tracker stays, drill letters and all.
    EXPECT_EQ(engine->session().weakLetters, QSet<QString>{"e"});
    EXPECT_EQ(engine->session().keystrokeCount, 1);

    events.clear();
    engine->startSession();
    ASSERT_EQ(events.events(QStringLiteral("drill")).size(), 1);
    EXPECT_EQ(events.events(QStringLiteral("drill"))[0].fields.value("prevCount"), "1");
    // The count is 2 and not 3: the cancelled start had raised it from 1 to 2, the rollback took
    // it back to 1, and this start adds one.
    EXPECT_EQ(counts(*engine, "e"), std::make_pair(qint64(2), qint64(0)));
}

TEST_F(LearnSession, AStartClearsThePreviousOutcomeAndKeepsTheLastEvaluation)
{
    make();
    engine->setUnlockMessage(QStringLiteral("Stage 2 unlocked"));
    engine->setLastSessionStars(4.5);
    engine->setLastEvaluatedGroupIndex(4);
    engine->setLastFinalTestResult(FinalTestResult{true, false, false, 40, 97});
    LearnSessionDelta delta;
    delta.wpm = 3;
    engine->setSessionDelta(delta);
    // Created after the setters, so it records only what the starts notify.
    ChangeLog changes(*engine);

    engine->startSession();

    EXPECT_FALSE(engine->unlockMessage());
    EXPECT_FALSE(engine->lastSessionStars());
    EXPECT_TRUE(engine->sessionDelta().isEmpty());
    EXPECT_EQ(engine->lastEvaluatedGroupIndex(), 4);
    EXPECT_TRUE(engine->lastFinalTestResult());
    EXPECT_EQ(engine->progressSnapshot(), std::optional<LearnProgress>(engine->progress()));
    EXPECT_EQ(changes.take(), (QStringList{"progress", "unlockMessage", "session", "progressSnapshot",
                                           "lastSessionStars", "sessionDelta"}));
    // A second start while open starts afresh and notifies only what always does.
    engine->startSession();
    // The unlock message and the stars are already empty, so clearing them again notifies nothing.
    EXPECT_EQ(changes.take(), (QStringList{"progress", "session", "progressSnapshot", "sessionDelta"}));
}

TEST_F(LearnSession, TheStartIsWrittenToTheLiveLogOnlyWhileItRuns)
{
    make();
    atStage(3, {{"e", mastery(12, 80)}});
    engine->startSession();
    EXPECT_TRUE(liveLog.logger.logLines().isEmpty());
    liveLog.start();
    engine->setProgressSnapshot(std::nullopt);  // the first session committed
    engine->startSession();
    // The earlier start wrote no line but did select "e", hence a previous count of 1.
    EXPECT_EQ(liveLog.lines(), QStringList{"[DRILL/startSession] previousDrill.count=1 newWeakLetters.count=1 "
                                           "stage=3 unlockedLetters=11"});
}

}  // namespace
