/*
 * Checks what choosing a lesson stage does to the engine, and what the engine gathers for the
 * results screen. The selection tests prepare progress and caches, call jumpToGroup once and
 * compare the track, the stored flags, the generator's caches, the pending save and the recorded
 * events. The results tests put outcomes or letter statistics into the engine and read them back
 * through makeResultsContext and its helper queries. Recorders and before-values must be in place
 * ahead of the call, since the preparation itself changes the same state. Stage numbers are
 * zero-based here, while labels count from one.
 */
#include "LearnEngineTestSupport.h"

#include "diagnostics/DiagnosticRecorder.h"
#include "model/Curriculum.h"
#include "support/LogCapture.h"

#include <future>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

const QString kStageSelectionCategory = QStringLiteral("com.tavlo.LearnEngine");

using StageSelect = LearnSaveFixture;
using ResultsContext = LearnEngineFixture;

// Whether another thread could take the lock at this moment.
bool freeForOtherThreads(std::recursive_mutex& lock)
{
    // The attempt needs a thread of its own: a recursive mutex can be locked again by the thread
    // that holds it, so trying from the caller would succeed even while it is held. launch::async
    // forces that thread, and get() waits for its answer.
    return std::async(std::launch::async,
                      [&lock] {
                          // try_lock and not lock: the caller may hold the mutex while it waits in
                          // get(), and a blocking lock would then hang both threads.
                          if (!lock.try_lock())
                              return false;
                          lock.unlock();
                          return true;
                      })
        .get();
}

// With stage 4 current and 6 the highest, the highest itself and a lower stage are accepted. 7 is
// not opened yet, 16 is the Final Test and -1 is no stage. A refused choice must leave no trace at
// all, neither in memory nor in the settings, the logs or the scheduler.
TEST_F(StageSelect, OnlyAnOpenedRegularStageCanBeChosen)
{
    struct Case {
        qint64 stage;
        bool chosen;
    };
    const Case cases[] = {{6, true}, {2, true}, {7, false}, {16, false}, {-1, false}};
    liveLog.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        // Each row starts without the flags an earlier row wrote.
        learnDefaultsQueue().drain();
        // The queue is drained first so that a write still pending from the previous row cannot
        // put a flag back after it is removed here.
        for (const SettingKey& key :
             {Setting::learnUserSelectedRegularStage.key, Setting::learnGraduationTestActive.key})
            defaults.remove(*Setting::storedKey(key, "default"));
        makeFresh();
        onTrack(4, 6);
        // The caches must hold something, or the check that a refused choice leaves them alone
        // would pass for nothing. For the same reason the Final Test is made active, so that
        // clearing it can be seen.
        fillWordCaches(*engine);
        engine->setIsGraduationTestActive(true);
        const LanguageLearnProgress before = track();
        const QSet<QString> lettersBefore = engine->unlockedLetters();
        const QStringList wordsBefore = engine->generator().cachedWords();
        ASSERT_FALSE(wordsBefore.isEmpty());
        RecordingDiagnosticSink events;
        LogCapture log;
        // The live log runs on through all rows, so only the lines added after this count belong
        // to the current one.
        const qsizetype liveLinesBefore = liveLog.lines().size();

        engine->jumpToGroup(c.stage);
        const QStringList liveLines = liveLog.lines().mid(liveLinesBefore);

        if (!c.chosen) {
            EXPECT_EQ(track(), before);
            EXPECT_EQ(engine->unlockedLetters(), lettersBefore);
            EXPECT_FALSE(engine->userSelectedRegularStage());
            EXPECT_TRUE(engine->isGraduationTestActive());
            EXPECT_FALSE(storedFlag(Setting::learnUserSelectedRegularStage.key));
            EXPECT_EQ(engine->generator().cachedWords(), wordsBefore);
            // No pending task means that the refused choice did not schedule a save.
            EXPECT_EQ(scheduler.pendingCount(), 0u);
            EXPECT_TRUE(events.events().isEmpty());
            EXPECT_TRUE(log.lines(kStageSelectionCategory).isEmpty());
            EXPECT_TRUE(liveLines.isEmpty());
            continue;
        }
        // The expected track is the earlier one with just the current stage replaced, so the
        // highest stage and the bests must come through unchanged.
        LanguageLearnProgress expected = before;
        expected.currentGroupIndex = c.stage;
        EXPECT_EQ(track(), expected);
        EXPECT_EQ(engine->currentGroupIndex(), c.stage);
        EXPECT_EQ(engine->unlockedLetters(), Curriculum::unlockedLetters(c.stage, "en"));
        EXPECT_TRUE(engine->userSelectedRegularStage());
        EXPECT_FALSE(engine->isGraduationTestActive());
        EXPECT_EQ(storedFlag(Setting::learnUserSelectedRegularStage.key), QVariant(true));
        EXPECT_EQ(storedFlag(Setting::learnGraduationTestActive.key), QVariant(false));
        // The choice is saved with a delay; the helper lets that delay pass before it reads the
        // saved track back.
        EXPECT_EQ(savedAfterDebounce().currentGroupIndex, c.stage);
        EXPECT_TRUE(
            log.contains(kStageSelectionCategory, QStringLiteral("Jumped to group %1 (highest=6)").arg(c.stage)));
        EXPECT_EQ(liveLines,
                  QStringList{
                      QStringLiteral("[SELECT] Lesson stage %1 (highest=6, lang=en, layout=qwerty_en)").arg(c.stage)});
        const QList<DiagEvent> nav = events.events("nav");
        ASSERT_EQ(nav.size(), 1);
        EXPECT_EQ(nav[0].code, "stage_switch");
        EXPECT_EQ(
            fieldTexts(nav[0].fields),
            (QStringList{"lang=en", "layout=qwerty_en", QStringLiteral("group=4→%1").arg(c.stage), "userSelected=1"}));
    }
}

// Choosing stage 4 while on stage 4 changes neither the index nor the letters, yet it must still
// mark the choice as the user's, leave the Final Test, schedule a save and record the event. An
// early return for an equal index would break all of that.
TEST_F(StageSelect, ChoosingTheCurrentStageStillCountsAsAChoice)
{
    make();
    onTrack(4, 6);
    fillWordCaches(*engine);
    engine->setIsGraduationTestActive(true);
    LearnTextGenerator& generator = engine->generator();
    ASSERT_FALSE(generator.cachedWords().isEmpty());
    ASSERT_FALSE(generator.cachedLetterSet().isEmpty());
    ASSERT_FALSE(generator.sessionRecentWords().isEmpty());
    const qsizetype poolSize = generator.cachedWordListCount();
    const QStringList pool = generator.cascadeCacheWords();
    ASSERT_GT(poolSize, 0);
    RecordingDiagnosticSink events;
    // Created after the preparation, so that it sees just the notifications of the jump.
    ChangeLog changes(*engine);

    engine->jumpToGroup(4);

    EXPECT_EQ(track().currentGroupIndex, 4);
    EXPECT_TRUE(engine->userSelectedRegularStage());
    EXPECT_FALSE(engine->isGraduationTestActive());
    EXPECT_EQ(storedFlag(Setting::learnUserSelectedRegularStage.key), QVariant(true));
    // The letters of the same stage: no change to announce.
    EXPECT_FALSE(changes.take().contains("unlockedLetters"));
    // The words and letters prepared for the session are dropped so that new text is generated.
    // The larger word pool below is kept, in size and content.
    EXPECT_TRUE(generator.cachedWords().isEmpty());
    EXPECT_TRUE(generator.cachedLetterSet().isEmpty());
    EXPECT_TRUE(generator.sessionRecentWords().isEmpty());
    EXPECT_EQ(generator.cachedWordListCount(), poolSize);
    EXPECT_EQ(generator.cascadeCacheWords(), pool);
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    // value(0) gives an empty event when none was recorded, so the comparison fails without
    // reading past the end of the list.
    EXPECT_EQ(fieldTexts(events.events("nav").value(0).fields),
              (QStringList{"lang=en", "layout=qwerty_en", "group=4→4", "userSelected=1"}));
}

TEST_F(StageSelect, TheGeneratorLockIsHeldUntilTheEventIsRecorded)
{
    make();
    onTrack(1, 6);
    std::optional<bool> lockFreeDuringEvent;
    std::recursive_mutex& lock = engine->generatorLock();
    // The sink is called while the event is being recorded, which is the moment to probe the lock.
    // The optional keeps "the event did not come" apart from "the lock was free".
    const DiagnosticRecorder::Sink previous = DiagnosticRecorder::setSink([&](const DiagEvent& event) {
        if (event.code == "stage_switch")
            lockFreeDuringEvent = freeForOtherThreads(lock);
    });
    engine->jumpToGroup(5);
    // The sink refers to locals of this test, so the previous one is put back before an assertion
    // can leave the function.
    DiagnosticRecorder::setSink(previous);
    ASSERT_TRUE(lockFreeDuringEvent);
    EXPECT_FALSE(*lockFreeDuringEvent);
    EXPECT_TRUE(freeForOtherThreads(lock));
}

// ---------------------------------------------------------------- results

TEST_F(ResultsContext, CopiesTheOutcomeOfTheLastEvaluation)
{
    make();
    onTrack(5, 5);
    LanguageLearnProgress t = track();
    t.bestWpm.insert("letter_g3", 31);
    t.bestTypos.insert("letter_g3", 2);
    t.bestAccuracy.insert("letter_g3", 96.5);
    engine->setCurrentLanguageProgress(t);
    // The evaluated stage, 3, differs from the current one, 5, on purpose. Bests, label and new
    // letters must come from the evaluated stage: the key letter_g3, "Stage 4 of 17" and the
    // letters of group 3.
    engine->setLastEvaluatedGroupIndex(3);
    engine->setUnlockMessage(QStringLiteral("New letters unlocked: d, u!"));
    engine->setLastUnlockKind(LearnUnlockKind::letters(5, {"d", "u"}));
    engine->setUnlockProgressHint(QStringLiteral("Need 25 WPM to unlock next stage"));
    engine->setLastSessionStars(3.5);
    engine->setLastSessionEffectiveAccuracy(96.5);
    engine->setLastFinalTestResult(FinalTestResult{true, false, false, 31, 97});
    LearnSessionDelta delta;
    delta.wpm = 4;
    delta.pbAcc = 0.5;
    engine->setSessionDelta(delta);

    const LearnResultsContext context = engine->makeResultsContext();

    LearnResultsContext expected;
    expected.unlockMessage = "New letters unlocked: d, u!";
    expected.unlockKind = LearnUnlockKind::letters(5, {"d", "u"});
    // The unlocked stage number is taken from the unlock kind as it stands, without the one that
    // the stage label adds to its index.
    expected.unlockedStageNumber = 5;
    expected.unlockProgressHint = "Need 25 WPM to unlock next stage";
    expected.graduationResult = FinalTestResult{true, false, false, 31, 97};
    expected.sessionStars = 3.5;
    expected.effectiveAccuracy = 96.5;
    expected.pbWpm = 31;
    expected.pbTypos = 2;
    expected.pbAccuracy = 96.5;
    expected.delta = delta;
    expected.stageLabel = "Stage 4 of 17";
    expected.stageNewLetters = Curriculum::groupLetters(3, "en");
    // The contexts are compared as a whole, so the fields not set above must have kept their
    // defaults.
    EXPECT_EQ(context, expected);
}

TEST_F(ResultsContext, StageLabelKeysAndBests)
{
    struct Case {
        qint64 stage;
        const char* label;
        QStringList newLetters;
    };
    const Case cases[] = {
        {3, "Stage 4 of 17", {"r", "l"}},
        {12, "Stage 13 of 17", *Curriculum::phaseKeyLabels(12, "en")},
        {16, "Stage 17 of 17", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        makeFresh();
        engine->setLastEvaluatedGroupIndex(c.stage);
        const LearnResultsContext context = engine->makeResultsContext();
        EXPECT_EQ(context.stageLabel, QString::fromLatin1(c.label));
        EXPECT_EQ(context.stageNewLetters, c.newLetters);
        EXPECT_FALSE(context.pbWpm || context.pbTypos || context.pbAccuracy);
    }

    // Zero is a best only for the typos.
    LanguageLearnProgress t = track();
    t.bestWpm.insert("final_test", 0);
    t.bestTypos.insert("final_test", 0);
    t.bestAccuracy.insert("final_test", 0);
    engine->setCurrentLanguageProgress(t);
    LearnResultsContext context = engine->makeResultsContext();
    EXPECT_EQ(context.pbWpm, std::nullopt);
    EXPECT_EQ(context.pbTypos, 0);
    EXPECT_EQ(context.pbAccuracy, std::nullopt);
    t.bestWpm.insert("final_test", 1);
    t.bestAccuracy.insert("final_test", 0.1);
    engine->setCurrentLanguageProgress(t);
    context = engine->makeResultsContext();
    EXPECT_EQ(context.pbWpm, 1);
    EXPECT_EQ(context.pbAccuracy, 0.1);
}

TEST_F(ResultsContext, OnlyALettersUnlockHasAStageNumber)
{
    make();
    const std::pair<LearnUnlockKind, std::optional<qint64>> cases[] = {
        {LearnUnlockKind::letters(7, {"w", "y"}), 7},
        {LearnUnlockKind::advancedPhase("Capitals"), std::nullopt},
        {LearnUnlockKind::finalTest(), std::nullopt},
    };
    for (const auto& [kind, number] : cases) {
        engine->setLastUnlockKind(kind);
        const LearnResultsContext context = engine->makeResultsContext();
        EXPECT_EQ(context.unlockKind, kind);
        EXPECT_EQ(context.unlockedStageNumber, number);
    }
}

TEST_F(ResultsContext, WeakLettersNeedTenAttemptsUnder97Percent)
{
    struct Case {
        LetterMastery mastery;
        bool listed;
    };
    const Case cases[] = {
        {mastery(10, 96.9), true},
        {mastery(9, 96.9), false},
        {mastery(10, 97.0), false},
        {mastery(200, 50), true},
    };
    make();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mastery.total << " at " << c.mastery.recentAccuracy);
        atStage(10, {{"k", c.mastery}, {" ", mastery(50, 40)}});
        EXPECT_EQ(engine->resultsWeakLetters(), c.listed ? QStringList{"k"} : QStringList{});
    }
    // A letter not yet opened is not listed, however weak.
    atStage(0, {{"z", mastery(50, 40)}});
    EXPECT_TRUE(engine->resultsWeakLetters().isEmpty());
}

// By accuracy alone the list would be a to j, and x and y would fall outside the ten. As letters
// of the session they go first, y at 96.0 before x at 96.5, and i and j drop out.
TEST_F(ResultsContext, TheSessionsWeakLettersComeFirstAndTheListStopsAtTen)
{
    make();
    // Twelve letters under 97 %; b and c equal, kept in character order.
    const QMap<QString, LetterMastery> stats{
        {"a", mastery(20, 90.0)}, {"b", mastery(20, 91.0)}, {"c", mastery(20, 91.0)}, {"d", mastery(20, 92.0)},
        {"e", mastery(20, 93.0)}, {"f", mastery(20, 93.5)}, {"g", mastery(20, 94.0)}, {"h", mastery(20, 94.5)},
        {"i", mastery(20, 95.0)}, {"j", mastery(20, 95.5)}, {"x", mastery(20, 96.5)}, {"y", mastery(20, 96.0)},
    };
    atStage(10, stats);
    // The session drilled x and y: they stay weak ahead of lower letters.
    SessionTracker tracker = engine->session();
    tracker.weakLetters = {"x", "y"};
    engine->setSession(tracker);

    EXPECT_EQ(engine->resultsWeakLetters(), (QStringList{"y", "x", "a", "b", "c", "d", "e", "f", "g", "h"}));
    EXPECT_EQ(engine->resultsDrillCount(), 2);
    // The drill list keeps x before y although y is weaker; the weakest-first order belongs to the
    // list of weak letters.
    EXPECT_EQ(engine->resultsDrillNext(), (QList<LetterAccuracy>{{"x", 96.5}, {"y", 96.0}}));
    const LearnResultsContext context = engine->makeResultsContext();
    EXPECT_EQ(context.drillKeys, "x  y");
    EXPECT_EQ(context.drillCount, 2);
    EXPECT_EQ(context.stageDrillLetters, (QStringList{"x", "y"}));
}

// Both letters are under 97 % at both stages. At index 2 the count and the accuracies are already
// there but the line of keys is absent; at index 3 the keys appear, joined by two spaces.
TEST_F(ResultsContext, TheDrillCountCountsAtEveryStageTheDrillKeysOnlyFromStage3)
{
    make();
    atStage(2, {{"e", mastery(20, 80)}, {"t", mastery(20, 85)}});
    EXPECT_EQ(engine->resultsDrillCount(), 2);
    EXPECT_EQ(engine->makeResultsContext().drillKeys, std::nullopt);
    EXPECT_EQ(engine->makeResultsContext().drillNextWithAccuracy, (QList<LetterAccuracy>{{"e", 80}, {"t", 85}}));
    atStage(3, {{"e", mastery(20, 80)}, {"t", mastery(20, 85)}});
    EXPECT_EQ(engine->makeResultsContext().drillKeys, "e  t");
}

}  // namespace
