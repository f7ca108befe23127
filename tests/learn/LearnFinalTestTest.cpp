/*
 * Drives the learn engine through the final graduation test: when it opens, what starting, scoring
 * and cancelling it change, and how graduation closes it. A returned result judges one attempt by
 * its own figures, while the track's graduation state gathers tiers and the best attempt over
 * time, so the tests compare both. Control runs from startFinalTest through evaluateFinalTest to
 * completeGraduation, with checks on memory, stored settings, saved progress, diagnostic events
 * and the log. Table-driven tests rebuild the engine for each row because the gathered state would
 * otherwise carry over.
 */
#include "LearnEngineTestSupport.h"

#include "diagnostics/DiagnosticRecorder.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

const QString kFinalTestCategory = QStringLiteral("com.tavlo.LearnEngine");

using LearnFinalTest = LearnEngineFixture;

// "passed honors perfect", the tiers reached, or "none".
QString tiers(bool passed, bool honors, bool perfect)
{
    QStringList names;
    if (passed)
        names << "passed";
    if (honors)
        names << "honors";
    if (perfect)
        names << "perfect";
    return names.isEmpty() ? QStringLiteral("none") : names.join(QLatin1Char(' '));
}

QString tiers(const GraduationMission& m)
{
    return tiers(m.passed, m.honors, m.perfect);
}

QString tiers(const FinalTestResult& r)
{
    return tiers(r.passed, r.honors, r.perfect);
}

// Sets only the passed flag and the best figures. Honors, perfect and completed stay at their
// defaults, so a caller that needs them sets them itself.
GraduationState graduationWithBest(qint64 wpm, double accuracy)
{
    GraduationState g;
    g.finalTest.passed = true;
    g.finalTest.bestWpm = wpm;
    g.finalTest.bestAccuracy = accuracy;
    return g;
}

TEST_F(LearnFinalTest, EachTierIsDecidedOnItsOwn)
{
    struct Case {
        qint64 wpm;
        double accuracy;
        const char* tiers;
    };
    // The rows sit on the limits: 29 WPM fails even at 100 %, 30 at 97 passes, and 39 at 100 stays
    // a plain pass because honors and perfect begin at 40 WPM. In the last row speed does not make
    // up for accuracy: 60 WPM at 96.9 % reaches no tier.
    const Case cases[] = {
        {29, 100, "none"},
        {30, 97, "passed"},
        {39, 100, "passed"},
        {40, 98, "passed honors"},
        {40, 100, "passed honors perfect"},
        {60, 96.9, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wpm << " at " << c.accuracy);
        // Reached tiers outlive later attempts, so without a new engine the last row would still
        // find the perfect tier of the row before it on the track.
        makeFresh();
        engine->startFinalTest();
        const FinalTestResult result = engine->evaluateFinalTest(learnResult(c.wpm, c.accuracy, 300, 4));
        EXPECT_EQ(tiers(result), c.tiers);
        EXPECT_EQ(engine->lastFinalTestResult(), result);
        EXPECT_EQ(result.wpm, c.wpm);
        EXPECT_EQ(result.accuracy, c.accuracy);
        ASSERT_TRUE(track().graduation);
        EXPECT_EQ(tiers(track().graduation->finalTest), c.tiers);
        EXPECT_EQ(engine->lastSessionStars(), LearnEngine::stars(c.wpm, c.accuracy));
    }
}

TEST_F(LearnFinalTest, AnAttemptIsRecordedUnderItsStageAndSaved)
{
    make();
    engine->startFinalTest();
    engine->recordKeystroke("a", "a", true, std::nullopt);
    // Created after the start and the keystroke, so the single event counted below comes from the
    // evaluation.
    RecordingDiagnosticSink events;
    LogCapture log;

    engine->evaluateFinalTest(learnResult(30, 97, 300, 4));

    const LanguageLearnProgress t = track();
    // The latest figures under the stage number, the bests under the phase.
    EXPECT_EQ(t.lastSessionWpm.value("16"), 30);
    EXPECT_FALSE(t.lastSessionWpm.contains("final_test"));
    EXPECT_EQ(t.bestWpm.value("final_test"), 30);
    EXPECT_EQ(t.bestTypos.value("final_test"), 4);
    EXPECT_EQ(t.bestStars.value("final_test"), 3.5);
    EXPECT_EQ(engine->lastEvaluatedGroupIndex(), 16);
    // The evaluation ends the test in memory and in the stored setting alike; a flag left set in
    // the settings would disagree with the engine.
    EXPECT_FALSE(engine->isGraduationTestActive());
    EXPECT_EQ(storedFlag(Setting::learnGraduationTestActive.key), QVariant(false));
    // Left as the start made them: the snapshot, the unlock texts.
    EXPECT_TRUE(engine->progressSnapshot());
    EXPECT_FALSE(engine->unlockMessage());
    EXPECT_FALSE(engine->lastSessionEffectiveAccuracy());
    // The saved track has to match the one in memory, so the attempt does not depend on some later
    // save.
    EXPECT_EQ(savedTrack().graduation, t.graduation);

    QList<DiagEvent> grad = events.events("grad");
    ASSERT_EQ(grad.size(), 1);
    EXPECT_EQ(grad[0].code, "final_eval");
    // The event writes the tiers as 1 or 0 and the log line writes them as true or false; both
    // round accuracy to one decimal.
    EXPECT_EQ(fieldTexts(grad[0].fields), (QStringList{"lang=en", "layout=qwerty_en", "wpm=30", "acc=97.0", "stars=3.5",
                                                       "passed=1", "honors=0", "perfect=0"}));
    EXPECT_TRUE(log.contains(kFinalTestCategory, "=== Final test: passed=true, honors=false, perfect=false, WPM=30, "
                                                 "accuracy=97.0%"));
}

TEST_F(LearnFinalTest, AReachedTierIsKeptAfterAFailedAttempt)
{
    make();
    // Scoring works without a preceding startFinalTest. 40 WPM at 98 % is the lowest pair in the
    // tier table that earns honors.
    engine->evaluateFinalTest(learnResult(40, 98));
    const FinalTestResult failed = engine->evaluateFinalTest(learnResult(20, 90));
    EXPECT_EQ(tiers(failed), "none");
    EXPECT_EQ(engine->lastFinalTestResult(), failed);
    // The failed attempt replaces the last result but not the track's mission, which keeps its
    // tiers and its best figures of 40 and 98.
    const GraduationMission kept = track().graduation->finalTest;
    EXPECT_EQ(tiers(kept), "passed honors");
    EXPECT_EQ(kept.bestWpm, 40);
    EXPECT_EQ(kept.bestAccuracy, 98);
}

TEST_F(LearnFinalTest, TheBestAttemptGoesByStarsThenSpeed)
{
    struct Case {
        qint64 wpm;
        double accuracy;
        qint64 bestWpm;
        double bestAccuracy;
    };
    // Stored: 45 WPM at 97 %, 3.5 stars.
    const Case cases[] = {
        {42, 97.5, 45, 97},  // equal stars, slower
        {46, 95.5, 45, 97},  // faster, fewer stars
        {46, 96, 46, 96},    // equal stars, faster
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wpm << " at " << c.accuracy);
        makeFresh();
        onTrack(15, 15, [](LanguageLearnProgress& t) { t.graduation = graduationWithBest(45, 97); });
        engine->evaluateFinalTest(learnResult(c.wpm, c.accuracy));
        // Speed and accuracy are replaced together, as one attempt. At 46 WPM and 96 % the stars
        // tie and the speed wins, so the best accuracy drops from 97 to 96; taking each maximum
        // separately would give 46 and 97, which nobody typed.
        const GraduationMission test = track().graduation->finalTest;
        EXPECT_EQ(test.bestWpm, c.bestWpm);
        EXPECT_EQ(test.bestAccuracy, c.bestAccuracy);
        // The pass stays even when the new best is 46 at 96 %, an accuracy that would not pass by
        // itself.
        EXPECT_TRUE(test.passed);
    }
}

TEST_F(LearnFinalTest, OpenOnceTheNumbersPhaseIsMastered)
{
    struct Case {
        qint64 highest;
        std::optional<double> numbersAccuracy;
        bool completed;
        bool open;
    };
    // Both conditions must hold: highest stage 15 and a numbers accuracy of at least 95. A 99 %
    // record does not help at stage 14, 94.9 falls just short, a missing record counts as not
    // mastered, and a completed graduation closes the test again.
    const Case cases[] = {
        {14, 99, false, false},           {15, 94.9, false, false}, {15, 95.0, false, true},
        {15, std::nullopt, false, false}, {15, 95.0, true, false},
    };
    for (const Case& c : cases) {
        // The -1 only labels a row without a numbers record in the failure message.
        SCOPED_TRACE(testing::Message() << c.highest << " " << c.numbersAccuracy.value_or(-1) << " " << c.completed);
        makeFresh();
        onTrack(c.highest, c.highest, [&](LanguageLearnProgress& t) {
            if (c.numbersAccuracy)
                t.bestAccuracy.insert("phase_numbers", *c.numbersAccuracy);
            // Stars play no part.
            t.bestStars.insert("phase_numbers", 1.0);
            if (c.completed) {
                t.graduation = GraduationState();
                t.graduation->completed = true;
            }
        });
        EXPECT_EQ(engine->canTakeFinalTest(), c.open);
    }
}

TEST_F(LearnFinalTest, StartingClearsAPassedResultAndOpensASession)
{
    make();
    engine->setUserSelectedRegularStage(true);
    // A result and a selected regular stage are planted first, so the empty result and the false
    // flag below can only come from the start.
    engine->setLastFinalTestResult(FinalTestResult{true, true, false, 42, 98.5});
    LogCapture log;

    engine->startFinalTest();

    EXPECT_FALSE(engine->lastFinalTestResult());
    EXPECT_TRUE(engine->isGraduationTestActive());
    EXPECT_FALSE(engine->userSelectedRegularStage());
    // Both flags are written to the settings by the start itself, not just held in the engine.
    EXPECT_EQ(storedFlag(Setting::learnGraduationTestActive.key), QVariant(true));
    EXPECT_EQ(storedFlag(Setting::learnUserSelectedRegularStage.key), QVariant(false));
    EXPECT_TRUE(engine->progressSnapshot());
    EXPECT_TRUE(log.contains(kFinalTestCategory, "=== Final graduation test started"));
}

// The typing's own start at the first key follows the test's start.
TEST_F(LearnFinalTest, TheFirstKeysStartRepeatsNoBookkeepingAndACancelRestoresAll)
{
    make();
    atStage(3, {
                   {"e", mastery(20, 80, 1, 0)},  // drilled, still weak
                   {"t", mastery(20, 99, 0, 2)},  // under watch
                   {"n", mastery(20, 99, 3, 0)},  // drilled last time, now good
               });
    SessionTracker last;
    // The previous session drilled "e" and "n", which gives the start's bookkeeping something to
    // update: "e" is still weak at 80 %, "n" has recovered to 99 %.
    last.weakLetters = {"e", "n"};
    engine->setSession(last);
    const LearnProgress before = engine->progress();

    engine->startFinalTest();
    const LearnProgress afterOneStart = engine->progress();
    // A copy, so that the second start cannot change the value it is compared with.
    const QSet<QString> drill = engine->session().weakLetters;
    // Guards the test itself: if one start changed nothing, the comparisons after the second start
    // would hold trivially.
    ASSERT_NE(afterOneStart, before);

    engine->startSession();
    EXPECT_EQ(engine->progress(), afterOneStart);
    EXPECT_EQ(engine->session().weakLetters, drill);
    // The snapshot must still date from before the test's start. Had the second start taken a new
    // one, the cancel would restore the already altered progress.
    EXPECT_EQ(engine->progressSnapshot(), std::optional<LearnProgress>(before));

    engine->cancelSession();
    EXPECT_EQ(engine->progress(), before);
    // Cancelling rolls back the typing session but leaves the test active.
    EXPECT_TRUE(engine->isGraduationTestActive());
}

TEST_F(LearnFinalTest, GraduationIsRankedAndWrittenBeforeItReturns)
{
    struct Case {
        const char* tiers;
        qint64 rank;
    };
    // The rank equals the number of tiers reached. The same string sets up the row and serves as
    // the expected text.
    const Case cases[] = {{"none", 0}, {"passed", 1}, {"passed honors", 2}, {"passed honors perfect", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tiers);
        makeFresh();
        const QString reached = QString::fromUtf8(c.tiers);
        onTrack(15, 15, [&](LanguageLearnProgress& t) {
            // 96 lies above the required 95, so the test is open before graduation and its closing
            // afterwards is due to the completion.
            t.bestAccuracy.insert("phase_numbers", 96);
            if (reached == "none")
                return;  // no graduation state at all
            t.graduation = graduationWithBest(41, 99);
            t.graduation->finalTest.honors = reached.contains("honors");
            t.graduation->finalTest.perfect = reached.contains("perfect");
        });
        ASSERT_TRUE(engine->canTakeFinalTest());
        RecordingDiagnosticSink events;
        // On the save queue itself a queued save would land only after this
        // block: only a write made before returning is seen here.
        learnSaveQueue().sync([&] {
            engine->completeGraduation();
            const auto saved = LearnProgress::load(QStringLiteral("default")).trackProgress("en", "qwerty_en");
            // A failed ASSERT here leaves only the lambda; the checks after the block still run.
            ASSERT_TRUE(saved.graduation);
            EXPECT_TRUE(saved.graduation->completed);
            EXPECT_EQ(saved.graduation->celebratedRank, c.rank);
        });
        EXPECT_EQ(track().graduation->celebratedRank, c.rank);
        EXPECT_EQ(tiers(track().graduation->finalTest), reached);
        EXPECT_FALSE(engine->canTakeFinalTest());
        ASSERT_EQ(events.events("grad").size(), 1);
        // Without any earlier graduation state, completing creates one with no tiers, and the
        // event reports a best speed of 0 instead of the 41 set for the other rows.
        EXPECT_EQ(fieldTexts(events.events("grad")[0].fields),
                  (QStringList{"lang=en", "layout=qwerty_en", "passed=" + QString(reached != "none" ? "1" : "0"),
                               "honors=" + QString(reached.contains("honors") ? "1" : "0"),
                               "perfect=" + QString(reached.contains("perfect") ? "1" : "0"),
                               "bestWpm=" + QString(reached != "none" ? "41" : "0")}));
    }
}

}  // namespace
