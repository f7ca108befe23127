/*
 * Checks that a learn track can be recomputed from stored sessions. The engine takes the history
 * as session rows, as a finished fold of those rows, or as lists of results per stage. The first
 * two rebuild letter and pair mastery as well as bests, the lists only bests, stages and
 * graduation. syncLearnTrackWithHistory() joins the parts: it reads through a runner, by default
 * the database queue, and the outcome reaches the engine by a posted event, so tests must deliver
 * posted events before they look. Most tests start from a fresh engine, set a state with onTrack()
 * and compare track() afterwards.
 */
#include "LearnEngineTestSupport.h"

#include "db/DatabasePool.h"
#include "db/DatabaseQueue.h"
#include "db/DbTestSupport.h"
#include "learn/LearnHistorySync.h"
#include "learn/LearnTrackFold.h"
#include "model/Curriculum.h"
#include "model/LearnCourse.h"
#include "platform/AppPaths.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <initializer_list>
#include <tuple>

using namespace tavlo;
using namespace tavlo::test;

namespace {

const QString kLearnRebuildCategory = QStringLiteral("com.tavlo.LearnEngine");
// Built with fromUtf8 because the dash in the text is more than one byte long. The text must match
// the logged line exactly.
const QString kResetLine = QString::fromUtf8(
    "reconcileFinalTestSlot: graduation/best claim Final Test progress but DB has 0 sessions — resetting");

using LearnRebuild = LearnSaveFixture;

// A graduation record without the older files' missions.
GraduationState graduationOf(GraduationMission finalTest, bool completed = false, qint64 celebratedRank = 0)
{
    GraduationState state;
    state.finalTest = finalTest;
    state.completed = completed;
    state.celebratedRank = celebratedRank;
    return state;
}
using Row = SessionStore::LearnRebuildSession;
using Result = SessionStore::StageResult;
using Lists = QList<LearnEngine::StageResults>;

// The letter and pair maps stay empty, so such a row affects only bests and stages until a test
// fills them in.
Row row(std::optional<QString> phaseId, qint64 index, qint64 wpm = 30, double accuracy = 96, qint64 typos = 2)
{
    Row r;
    r.curriculumPhaseId = std::move(phaseId);
    r.learnGroupIndex = index;
    r.wpm = wpm;
    r.accuracy = accuracy;
    r.incorrectChars = typos;
    return r;
}

// 17 empty stage lists with `filled` put in.
Lists stageLists(const QMap<qint64, LearnEngine::StageResults>& filled = {})
{
    // The position in the list is the stage number. With the final test at 16 this makes positions
    // 0 to 16, and a key above that would index past the end.
    Lists lists(Curriculum::finalTestStage + 1);
    for (auto it = filled.cbegin(); it != filled.cend(); ++it)
        lists[it.key()] = it.value();
    return lists;
}

// Three stars or more on every regular stage.
void completeEveryStage(LanguageLearnProgress& t)
{
    // Covers stages 0 to 15 and leaves the final test out, so a test decides itself what that slot
    // claims.
    for (qint64 stage = 0; stage <= Curriculum::numbersStage; ++stage) {
        t.bestStars.insert(Curriculum::phaseId(stage), 3.5);
        t.bestWpm.insert(Curriculum::phaseId(stage), 30);
        t.bestAccuracy.insert(Curriculum::phaseId(stage), 97);
    }
}

QString tierText(const GraduationMission& m)
{
    // Gives a compact text such as "PH- 41 100": passed, with honors, not perfect, best speed 41
    // and best accuracy 100.
    return QStringLiteral("%1%2%3 %4 %5")
        .arg(m.passed ? "P" : "-", m.honors ? "H" : "-", m.perfect ? "X" : "-")
        .arg(m.bestWpm)
        .arg(m.bestAccuracy);
}

// ---------------------------------------------------------------- rebuild

TEST_F(LearnRebuild, MasteryIsSummedOldestFirstWithMovingAverageTimes)
{
    make();
    Row first = row("letter_g0", 0);
    first.correctByCharacter = {{"a", 8}, {"b", 2}};
    first.errorsByCharacter = {{"a", 2}, {"c", 1}};
    first.avgTimeByCharacter = {{"a", 200}, {"b", 0}, {"x", 150}};
    first.bigramTotal = {{"ab", 4}};
    first.bigramCorrect = {{"ab", 3}, {"zz", 5}};
    first.bigramAvgMs = {{"ab", 100}, {"cd", 0}};
    Row second = row("letter_g0", 0);
    second.correctByCharacter = {{"a", 5}};
    second.avgTimeByCharacter = {{"a", 300}};
    second.bigramTotal = {{"ab", 6}};
    second.bigramAvgMs = {{"ab", 200}};
    Row third = row("letter_g0", 0);
    third.errorsByCharacter = {{"a", 5}};
    third.avgTimeByCharacter = {{"a", 400}};

    // The order matters for the times. Passed newest first, the same three rows would give "a" 0.9
    // × (0.9 × 400 + 0.1 × 300) + 0.1 × 200 = 371 instead of 229.
    engine->rebuildLearnTrackFromSessions({first, second, third});

    const LanguageLearnProgress t = track();
    // A letter gets an entry from any of the three maps: "c" has only errors and "x" only a time.
    EXPECT_EQ(t.letterStats.keys(), (QStringList{"a", "b", "c", "x"}));
    const LetterMastery a = t.letterStats.value("a");
    EXPECT_EQ(a.correct, 13);
    EXPECT_EQ(a.total, 20);
    // 0.9 × (0.9 × 200 + 0.1 × 300) + 0.1 × 400
    EXPECT_NEAR(a.avgTimeMs, 229, 1e-9);
    // Hits are 8 + 5 and misses 2 + 5, so 13 of 20 strokes make 65 %.
    EXPECT_DOUBLE_EQ(a.recentAccuracy, 65);
    // A stored time of 0 means nothing was measured and must not enter the average.
    EXPECT_EQ(t.letterStats.value("b").avgTimeMs, 0);
    EXPECT_EQ(t.letterStats.value("b").recentAccuracy, 100);
    EXPECT_EQ(t.letterStats.value("c").recentAccuracy, 0);
    // Only a time was stored: no attempts, the new entry's 100 % stays.
    EXPECT_EQ(t.letterStats.value("x").total, 0);
    EXPECT_EQ(t.letterStats.value("x").avgTimeMs, 150);
    EXPECT_EQ(t.letterStats.value("x").recentAccuracy, 100);

    // A pair counts with its attempts; correct counts alone are ignored.
    EXPECT_EQ(t.bigramStats.keys(), QStringList{"ab"});
    EXPECT_EQ(t.bigramStats.value("ab").total, 10);
    EXPECT_EQ(t.bigramStats.value("ab").correct, 3);
    // 0.9 × 100 + 0.1 × 200. The third session has no time for the pair and leaves the average
    // alone.
    EXPECT_NEAR(t.bigramStats.value("ab").avgTransitionMs, 110, 1e-9);
}

TEST_F(LearnRebuild, AKnownLetterKeepsItsMovingAccuracyAndDrillCounters)
{
    make();
    onTrack(0, 0, [](LanguageLearnProgress& t) {
        t.letterStats.insert("a", mastery(40, 0, 2, 1));
        t.letterStats.insert("b", mastery(40, 87.5, 3, 2));
        // This letter does not occur in the history below, so its whole entry has to disappear.
        t.letterStats.insert("gone", mastery(40, 50));
    });
    Row r = row("letter_g0", 0);
    // Measured from this row alone, "a" has 7 of 8 = 87.5 %, "b" 10 of 10 = 100 % and "n" 3 of 4 =
    // 75 %.
    r.correctByCharacter = {{"a", 7}, {"b", 10}, {"n", 3}};
    r.errorsByCharacter = {{"a", 1}, {"n", 1}};

    engine->rebuildLearnTrackFromSessions({r});

    const QMap<QString, LetterMastery> stats = track().letterStats;
    EXPECT_EQ(stats.keys(), (QStringList{"a", "b", "n"}));
    // An old accuracy of 0 is measured anew; the counters still carry over.
    EXPECT_DOUBLE_EQ(stats.value("a").recentAccuracy, 87.5);
    EXPECT_EQ(stats.value("a").drillSessions, 2);
    EXPECT_EQ(stats.value("a").watchRemaining, 1);
    // The old moving value, not the 100 % of the row. It equals the figure for "a" only by the
    // choice of numbers.
    EXPECT_EQ(stats.value("b").recentAccuracy, 87.5);
    EXPECT_EQ(stats.value("b").drillSessions, 3);
    EXPECT_EQ(stats.value("b").watchRemaining, 2);
    EXPECT_DOUBLE_EQ(stats.value("n").recentAccuracy, 75);
    EXPECT_EQ(stats.value("n").drillSessions, 0);
}

TEST_F(LearnRebuild, EachSessionCountsForTheStageItsPhaseIdNames)
{
    struct Case {
        std::optional<QString> phaseId;
        qint64 index;
        const char* key;
        qint64 stage;
    };
    // A phase id that names a stage wins over the stored index: "phase_numbers" beats 14 and
    // "letter_g5" beats 1. Ids that name none, such as "letter_g-2" or "idx_20", fall back to the
    // index for the stage but remain the key of the bests.
    const Case cases[] = {
        {"phase_numbers", 14, "phase_numbers", 15}, {std::nullopt, 3, "letter_g3", 3},  {"", 2, "letter_g2", 2},
        {"letter_g5", 1, "letter_g5", 5},           {"letter_g-2", 4, "letter_g-2", 4}, {"idx_20", 6, "idx_20", 6},
        {"final_test", 16, "final_test", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each case needs a new track, because highest stages and bests left by the case before
        // would mix with its own.
        makeFresh();
        engine->rebuildLearnTrackFromSessions({row(c.phaseId, c.index, 30, 97, 1)});
        const LanguageLearnProgress t = track();
        EXPECT_EQ(t.bestStars.keys(), QStringList{QString::fromLatin1(c.key)});
        EXPECT_EQ(t.bestWpm.value(c.key), 30);
        EXPECT_EQ(t.bestTypos.value(c.key), 1);
        // The track starts lower, so the single session alone sets both the highest and the
        // current stage.
        EXPECT_EQ(t.highestUnlockedGroup, c.stage);
        EXPECT_EQ(t.currentGroupIndex, c.stage);
    }
}

TEST_F(LearnRebuild, TheBestAccuracyBelongsToTheBestStarsInSessionOrder)
{
    struct Case {
        QList<Row> rows;
        double stars;
        double accuracy;
        qint64 wpm;
        qint64 typos;
    };
    const Row slowAccurate = row("letter_g2", 2, 30, 97.9, 4);      // 3.5 stars
    const Row fastLessAccurate = row("letter_g2", 2, 40, 96.1, 6);  // 3.5 stars
    const Row slowerAgain = row("letter_g2", 2, 35, 97.5, 1);       // 3.5 stars
    const Row slowBetter = row("letter_g2", 2, 20, 99, 3);          // 4 stars
    // The typos are the lowest of any session, whichever one gave the stars. In the third case the
    // last session is slower than 40 WPM, so its 97.5 % is ignored while its single typo counts.
    const Case cases[] = {
        // Equal stars: the faster session's accuracy, not the highest.
        {{slowAccurate, fastLessAccurate}, 3.5, 96.1, 40, 4},
        {{fastLessAccurate, slowAccurate}, 3.5, 96.1, 40, 4},
        {{slowAccurate, fastLessAccurate, slowerAgain}, 3.5, 96.1, 40, 1},
        // More stars replace stars and accuracy, never the best speed.
        {{slowAccurate, fastLessAccurate, slowBetter}, 4.0, 99, 40, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows.size());
        makeFresh();
        engine->rebuildLearnTrackFromSessions(c.rows);
        const LanguageLearnProgress t = track();
        EXPECT_EQ(t.bestStars.value("letter_g2"), c.stars);
        EXPECT_EQ(t.bestAccuracy.value("letter_g2"), c.accuracy);
        EXPECT_EQ(t.bestWpm.value("letter_g2"), c.wpm);
        EXPECT_EQ(t.bestTypos.value("letter_g2"), c.typos);

        // The stage lists apply the same rule in their own order.
        makeFresh();
        // The same figures are now fed in as plain results for stage 2. Both ways in have to
        // agree, or a rebuild and a later synchronisation would keep changing the bests.
        QList<Result> results;
        for (const Row& r : c.rows)
            results.append({r.wpm, r.accuracy, r.incorrectChars});
        engine->syncAllBestFromDB(stageLists({{2, results}}), false);
        EXPECT_EQ(track().bestStars.value("letter_g2"), c.stars);
        EXPECT_EQ(track().bestAccuracy.value("letter_g2"), c.accuracy);
        EXPECT_EQ(track().bestWpm.value("letter_g2"), c.wpm);
        EXPECT_EQ(track().bestTypos.value("letter_g2"), c.typos);
    }
}

TEST_F(LearnRebuild, StagesOnlyRiseAndAChosenStageStays)
{
    struct Case {
        qint64 current;
        qint64 highest;
        bool userSelected;
        Row latest;
        qint64 newCurrent;
        qint64 newHighest;
    };
    // The second case differs from the first only in the user's choice: the highest stage still
    // rises to 6 while the current one stays at 2. In the third the history lies below the track
    // and lowers nothing.
    const Case cases[] = {
        {2, 3, false, row("letter_g6", 6), 6, 6},
        {2, 3, true, row("letter_g6", 6), 2, 6},
        {8, 9, false, row("letter_g6", 6), 8, 9},
        {0, 0, false, row("final_test", 16), 16, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << "/" << c.highest << " chosen " << c.userSelected);
        makeFresh();
        onTrack(c.current, c.highest);
        // Set after makeFresh(), since the choice is held by the engine and not by the track.
        engine->setUserSelectedRegularStage(c.userSelected);
        engine->rebuildLearnTrackFromSessions({row("letter_g1", 1), c.latest});
        EXPECT_EQ(track().currentGroupIndex, c.newCurrent);
        EXPECT_EQ(track().highestUnlockedGroup, c.newHighest);
        EXPECT_EQ(engine->currentGroupIndex(), c.newCurrent);
        // The letters follow the current stage, not the highest one. With a chosen stage of 2 and
        // a highest of 6 only those of stage 2 are unlocked.
        EXPECT_EQ(engine->unlockedLetters(), Curriculum::unlockedLetters(c.newCurrent, "en"));
    }
}

TEST_F(LearnRebuild, AnEmptyHistoryEmptiesMasteryAndBestsButKeepsTheRest)
{
    make();
    GraduationState graduation;
    graduation.completed = true;
    graduation.finalTest.passed = true;
    onTrack(3, 5, [&](LanguageLearnProgress& t) {
        t.consecutiveAccurateSessions = 2;
        t.letterStats.insert("e", mastery(30, 90));
        t.bigramStats.insert("et", BigramMastery{4, 5, 120});
        t.practiceLetterStats.insert("e", mastery(12, 80));
        t.bestStars.insert("letter_g1", 4);
        t.bestWpm.insert("letter_g1", 33);
        t.bestAccuracy.insert("letter_g1", 98);
        t.bestTypos.insert("letter_g1", 1);
        t.lastSessionWpm.insert("letter_g1", 31);
        t.graduation = graduation;
    });
    fillWordCaches(*engine);
    const QStringList recentWords = engine->generator().sessionRecentWords();
    // Without words here the later comparison would hold for an empty list too and prove nothing.
    ASSERT_FALSE(recentWords.isEmpty());
    // Starts from a copy of the whole track and clears just the six maps a rebuild replaces.
    // Practice stats, latest figures, the graduation and the stages are thereby checked to stay.
    LanguageLearnProgress expected = track();
    expected.letterStats.clear();
    expected.bigramStats.clear();
    expected.bestStars.clear();
    expected.bestWpm.clear();
    expected.bestAccuracy.clear();
    expected.bestTypos.clear();
    RecordingDiagnosticSink events;
    LogCapture log;

    engine->rebuildLearnTrackFromSessions({});

    EXPECT_EQ(track(), expected);
    // The word list was chosen for mastery that no longer exists, so the cache is dropped. The
    // recently used words are kept.
    EXPECT_TRUE(engine->generator().cachedWords().isEmpty());
    EXPECT_TRUE(engine->generator().cachedLetterSet().isEmpty());
    EXPECT_EQ(engine->generator().cachedWordListCount(), 0);
    EXPECT_EQ(engine->generator().sessionRecentWords(), recentWords);
    // The rebuild leaves one debounced save waiting; the next check lets it run and compares what
    // was stored.
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    EXPECT_EQ(savedAfterDebounce(), expected);
    // With no session at all the highest stage in the history is -1, which is below stage 0 and so
    // raises nothing.
    EXPECT_TRUE(log.contains(kLearnRebuildCategory,
                             "rebuildLearnTrackFromSessions: 0 sessions, maxGroup=-1, letterStats=0, bigramStats=0"));
    const QList<DiagEvent> db = events.events("db");
    ASSERT_EQ(db.size(), 1);
    EXPECT_EQ(db[0].code, "rebuild");
    EXPECT_EQ(fieldTexts(db[0].fields), (QStringList{"lang=en", "layout=qwerty_en", "sessions=0", "highest=5→5",
                                                     "curGroup=3→3", "letterStats=0", "bigram=0", "graduated=1"}));
}

TEST_F(LearnRebuild, TheRebuildEventNamesTheMovedStages)
{
    make();
    onTrack(1, 2);
    Row r = row("letter_g4", 4);
    r.correctByCharacter = {{"d", 3}};
    r.bigramTotal = {{"du", 1}};
    RecordingDiagnosticSink events;
    engine->rebuildLearnTrackFromSessions({row("letter_g0", 0), r});
    // value(0) gives a default event if none was recorded, so the test then fails on the
    // comparison instead of reading past the end.
    EXPECT_EQ(fieldTexts(events.events("db").value(0).fields),
              (QStringList{"lang=en", "layout=qwerty_en", "sessions=2", "highest=2→4", "curGroup=1→4", "letterStats=1",
                           "bigram=1", "graduated=0"}));
}

// ---------------------------------------------------------------- synchronisation

TEST_F(LearnRebuild, WithoutClearMissingOnlyARaiseOfTheHighestStageMovesAnything)
{
    struct Case {
        const char* name;
        qint64 current;
        qint64 highest;
        bool userSelected;
        QList<qint64> stagesWithResults;
        qint64 newCurrent;
        qint64 newHighest;
    };
    // The numbers are the current and the highest stage before. Only a learner still at stage 0
    // who made no choice is moved: in the first case from 0 to 3, while the third stays at 2
    // although the highest stage rises just the same.
    const Case cases[] = {
        {"raised, from stage 0", 0, 1, false, {0, 1, 3}, 3, 3},
        {"raised, the user chose", 0, 1, true, {0, 1, 3}, 0, 3},
        {"raised, not at stage 0", 2, 1, false, {0, 1, 3}, 2, 3},
        {"not raised", 0, 5, false, {0, 1, 3}, 0, 5},
        {"only stage 0", 0, 0, false, {0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeFresh();
        // Stage 1 has results in most cases and stage 7 in none, so one shows bests being replaced
        // and the other bests being left alone.
        onTrack(c.current, c.highest, [](LanguageLearnProgress& t) {
            t.bestStars.insert("letter_g1", 5);
            t.bestAccuracy.insert("letter_g1", 100);
            t.lastSessionWpm.insert("letter_g1", 44);
            t.bestStars.insert("letter_g7", 4.5);
            t.lastSessionWpm.insert("letter_g7", 41);
        });
        engine->setUserSelectedRegularStage(c.userSelected);
        // Taken before the call because the unlocked letters are only worked out again when the
        // highest stage rises.
        const QSet<QString> lettersBefore = engine->unlockedLetters();
        QMap<qint64, LearnEngine::StageResults> filled;
        for (qint64 stage : c.stagesWithResults)
            filled.insert(stage, {{26, 95.5, 3}});

        engine->syncAllBestFromDB(stageLists(filled), false);

        const LanguageLearnProgress t = track();
        EXPECT_EQ(t.currentGroupIndex, c.newCurrent);
        EXPECT_EQ(t.highestUnlockedGroup, c.newHighest);
        EXPECT_EQ(engine->unlockedLetters(),
                  c.newHighest > c.highest ? Curriculum::unlockedLetters(c.newCurrent, "en") : lettersBefore);
        // A stage with results gets its bests anew and keeps its latest
        // figures; a stage without results is left alone.
        EXPECT_EQ(t.bestStars.value("letter_g1"), c.stagesWithResults.contains(1) ? 3.0 : 5.0);
        EXPECT_EQ(t.lastSessionWpm.value("letter_g1"), 44);
        EXPECT_EQ(t.bestStars.value("letter_g7"), 4.5);
        EXPECT_EQ(t.lastSessionWpm.value("letter_g7"), 41);
        EXPECT_EQ(scheduler.pendingCount(), 1u);
    }
}

TEST_F(LearnRebuild, AfterADeletionTheHighestStageFollowsTheHistory)
{
    struct Case {
        const char* name;
        Lists lists;
        qint64 newHighest;
    };
    const LearnEngine::StageResults passed{{30, 97, 1}};
    const Case cases[] = {
        // Stage 5 emptied, stage 4 passed at 96 % and 30 WPM.
        {"stage 4 passed", stageLists({{0, passed}, {1, passed}, {2, passed}, {3, passed}, {4, {{30, 96, 2}}}}), 5},
        {"stage 4 too slow", stageLists({{0, passed}, {1, passed}, {2, passed}, {3, passed}, {4, {{20, 96, 2}}}}), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeFresh();
        // The track claims more than the lists hold: every stage complete, latest figures for
        // stage 5 and an empty graduation record.
        onTrack(6, 6, [](LanguageLearnProgress& t) {
            completeEveryStage(t);
            t.lastSessionWpm.insert("letter_g5", 31);
            t.lastSessionAccuracy.insert("letter_g5", 97);
            t.graduation = GraduationState();
        });

        // With the last argument true, a stage with an empty list loses its bests and latest
        // figures, and the highest stage may fall.
        engine->syncAllBestFromDB(c.lists, true);

        const LanguageLearnProgress t = track();
        // Stages are passed in an unbroken run from 0. At 30 WPM stage 4 passes and opens 5; at 20
        // WPM it does not, so the run ends at 4 itself.
        EXPECT_EQ(t.highestUnlockedGroup, c.newHighest);
        EXPECT_EQ(t.currentGroupIndex, c.newHighest);
        EXPECT_EQ(engine->unlockedLetters(), Curriculum::unlockedLetters(c.newHighest, "en"));
        EXPECT_FALSE(t.bestStars.contains("letter_g5"));
        EXPECT_FALSE(t.bestWpm.contains("letter_g5"));
        EXPECT_FALSE(t.lastSessionWpm.contains("letter_g5"));
        EXPECT_FALSE(t.lastSessionAccuracy.contains("letter_g5"));
        // No final test is left in the history, so the graduation record goes altogether.
        EXPECT_FALSE(t.graduation);
    }

    // Without any list no stage is touched, yet the highest one is 0.
    makeFresh();
    onTrack(6, 6, [](LanguageLearnProgress& t) { completeEveryStage(t); });
    // An empty outer list differs from 17 empty ones. It names no stage to clear, so the 16 bests
    // survive, but it shows no passed stage either.
    engine->syncAllBestFromDB({}, true);
    EXPECT_EQ(track().highestUnlockedGroup, 0);
    EXPECT_EQ(track().currentGroupIndex, 0);
    EXPECT_EQ(track().bestStars.size(), 16);

    // A current stage below the new highest one stays.
    makeFresh();
    onTrack(2, 6);
    // Stages 0 to 3 are passed, which opens 4. The current stage, 2, is below that and need not
    // move; only one above the new highest is pulled down.
    engine->syncAllBestFromDB(stageLists({{0, passed}, {1, passed}, {2, passed}, {3, passed}}), true);
    EXPECT_EQ(track().currentGroupIndex, 2);
    EXPECT_EQ(track().highestUnlockedGroup, 4);
}

TEST_F(LearnRebuild, TheGraduationFollowsTheFinalTestsThatRemain)
{
    struct Case {
        const char* name;
        qint64 deletedStage;  // -1: none
        LearnEngine::StageResults finalTests;
        bool completed;
        qint64 rank;
        const char* tiers;
    };
    // In the first two cases the speed of 41 comes from one test and the 100 % from the other.
    // With every stage kept, the celebrated rank of 2 survives even a failed test, and only the
    // completed mark follows the results.
    const Case cases[] = {
        // Not every stage complete: the record goes and comes back from the
        // final tests, not completed. The tiers come from different tests.
        {"a stage emptied", 5, {{41, 98.0, 2}, {30, 100, 0}}, false, 0, "PH- 41 100"},
        {"every stage kept, passed", -1, {{41, 98.0, 2}, {30, 100, 0}}, true, 2, "PH- 41 100"},
        {"every stage kept, failed", -1, {{20, 90, 9}}, false, 2, "--- 20 90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeFresh();
        // The record starts better than any test in the lists. Its 45 WPM must not survive, since
        // the figures are taken anew from the sessions.
        onTrack(15, 15, [](LanguageLearnProgress& t) {
            completeEveryStage(t);
            GraduationState g;
            g.completed = true;
            g.celebratedRank = 2;
            g.finalTest = {true, true, false, 45, 98.5};
            t.graduation = g;
        });
        QMap<qint64, LearnEngine::StageResults> filled;
        // With -1 as the deleted stage no number in the loop matches, so every stage gets its
        // passing result.
        for (qint64 stage = 0; stage <= Curriculum::numbersStage; ++stage) {
            if (stage != c.deletedStage)
                filled.insert(stage, {{30, 97, 1}});
        }
        filled.insert(Curriculum::finalTestStage, c.finalTests);

        engine->syncAllBestFromDB(stageLists(filled), true);

        const LanguageLearnProgress t = track();
        ASSERT_TRUE(t.graduation);
        EXPECT_EQ(t.graduation->completed, c.completed);
        EXPECT_EQ(t.graduation->celebratedRank, c.rank);
        EXPECT_EQ(tierText(t.graduation->finalTest), QString::fromLatin1(c.tiers));
        // The final test has results of its own, so its bests are rebuilt even where another stage
        // was emptied.
        EXPECT_TRUE(t.bestStars.contains("final_test"));
    }
}

TEST_F(LearnRebuild, AFinalTestClaimWithoutSessionsIsReset)
{
    struct Case {
        const char* name;
        std::function<void(LanguageLearnProgress&)> claim;
        bool reset;
    };
    // A claim is a speed above 0, stars of whatever value, a reached tier or a mission figure.
    // Stars of 0.0 count because the entry exists, while a stored speed of 0 does not.
    const Case cases[] = {
        {"best speed", [](LanguageLearnProgress& t) { t.bestWpm.insert("final_test", 45); }, true},
        {"best stars", [](LanguageLearnProgress& t) { t.bestStars.insert("final_test", 0.0); }, true},
        {"a tier",
         [](LanguageLearnProgress& t) {
             t.graduation = graduationOf({false, false, true, 0, 0});
         },
         true},
        {"a mission speed",
         [](LanguageLearnProgress& t) {
             t.graduation = graduationOf({false, false, false, 3, 0});
         },
         true},
        {"no claim", [](LanguageLearnProgress& t) { t.bestWpm.insert("final_test", 0); }, false},
        {"an empty record", [](LanguageLearnProgress& t) { t.graduation = graduationOf({}, true, 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LanguageLearnProgress t;
        // Present in every case and no claim by themselves: the last two cases keep these entries
        // untouched.
        t.bestTypos.insert("final_test", 3);
        t.bestAccuracy.insert("final_test", 99);
        t.lastSessionWpm.insert("16", 44);
        c.claim(t);
        const LanguageLearnProgress before = t;
        LogCapture log;

        // Called on a bare track with an empty result list, so neither an engine nor a database is
        // needed.
        LearnEngine::reconcileFinalTestSlot(t, {}, Curriculum::finalTestStage);

        EXPECT_EQ(log.contains(kLearnRebuildCategory, kResetLine), c.reset);
        if (!c.reset) {
            EXPECT_EQ(t, before);
            continue;
        }
        // A reset leaves an empty record rather than none, also in the cases that started without
        // a graduation.
        ASSERT_TRUE(t.graduation);
        EXPECT_EQ(t.graduation->finalTest, GraduationMission());
        EXPECT_FALSE(t.graduation->completed);
        EXPECT_FALSE(t.bestStars.contains("final_test") || t.bestWpm.contains("final_test")
                     || t.bestAccuracy.contains("final_test") || t.bestTypos.contains("final_test"));
        // The test's latest figures live under its stage number.
        EXPECT_EQ(t.lastSessionWpm.value("16"), 44);
    }
}

TEST_F(LearnRebuild, EveryStageBelowTheCountNeedsThreeStars)
{
    LanguageLearnProgress t;
    // A count of 0 has no stage to check, so even an empty track is complete.
    EXPECT_TRUE(LearnEngine::allStagesComplete(t, 0));
    EXPECT_FALSE(LearnEngine::allStagesComplete(t, 1));
    // Stage 1 is half a star short and stage 2 is missing. The five stars on stage 3 cannot make
    // up for either.
    t.bestStars = {{"letter_g0", 3.0}, {"letter_g1", 2.5}, {"letter_g3", 5}};
    EXPECT_TRUE(LearnEngine::allStagesComplete(t, 1));
    EXPECT_FALSE(LearnEngine::allStagesComplete(t, 2));
    t.bestStars.insert("letter_g1", 3.0);
    EXPECT_TRUE(LearnEngine::allStagesComplete(t, 2));
    EXPECT_FALSE(LearnEngine::allStagesComplete(t, 4));  // letter_g2 missing
}

// ---------------------------------------------------------------- the read

// A learn session of the "en" track as the write path stores it.
SessionResult learnSession(qint64 minute, const std::optional<QString>& phaseId, qint64 index, qint64 wpm,
                           double accuracy)
{
    // The minute gives each session its own date. It fixes the order of the history and is also
    // how setColumns() finds the row again.
    SessionResult r =
        resultAt(QDateTime(QDate(2024, 3, 1), QTime(9, int(minute)), Qt::UTC), wpm, QStringLiteral("learn"), accuracy);
    r.language = QStringLiteral("en");
    r.layoutId = QStringLiteral("qwerty_en");
    r.learnGroupIndex = index;
    r.curriculumPhaseId = phaseId;
    r.incorrectChars = 2;
    // The maps are emptied so that a stored session holds only the letters and pairs its test puts
    // in.
    r.correctByCharacter = {};
    r.errorsByCharacter = {};
    r.avgTimeByCharacter = {};
    r.bigramCorrect = {};
    r.bigramTotal = {};
    r.bigramAvgMs = {};
    return r;
}

// Sets columns of the stored rows of 9:`minute` to SQL values.
struct ColumnEdit {
    int minute;
    const char* column;
    const char* value;  // SQL
};
// Works on rows that are already saved, past the encoding of the store. A minute without a session
// matches no row and changes nothing, so the times must agree with those given to learnSession().
void setColumns(StoreOnMemory& history, std::initializer_list<ColumnEdit> edits)
{
    for (const ColumnEdit& e : edits) {
        history.db->write([&](Connection& c) {
            // The column name and value become part of the statement, since a name cannot be bound
            // and the values are expressions such as CAST or NULL. Only the date is bound.
            c.execute(QStringLiteral("UPDATE sessions SET %1 = %2 WHERE date = ?")
                          .arg(QLatin1String(e.column), QString::fromUtf8(e.value)),
                      {QDateTime(QDate(2024, 3, 1), QTime(9, e.minute), Qt::UTC)});
        });
    }
}

// Ten stored learn rows over three stages with every map filled, then
// payloads the direct reader refuses or reorders put in among them.
void saveUnusualRows(StoreOnMemory& history)
{
    const QString letters = QStringLiteral("etaoinshrdlu");
    for (qint64 minute = 0; minute < 10; ++minute) {
        // The stages repeat as 0, 1, 2, so stage 0 gets the minutes 0, 3, 6 and 9. Speed runs from
        // 30 to 39 WPM and accuracy from 95 to 98.6 %.
        SessionResult r = learnSession(minute, QStringLiteral("letter_g%1").arg(minute % 3), minute % 3, 30 + minute,
                                       95 + 0.4 * double(minute));
        for (qsizetype i = 0; i < letters.size(); ++i) {
            const QString letter = letters.at(i);
            r.correctByCharacter.insert(letter, minute + i + 1);
            // Errors go to every fourth letter and a time of 0 to every fifth, shifted by the
            // minute, so rows differ in which entries they hold.
            if ((minute + i) % 4 == 0)
                r.errorsByCharacter.insert(letter, 1 + i % 3);
            r.avgTimeByCharacter.insert(letter, (minute + i) % 5 == 0 ? 0 : 150.25 + double(7 * i + minute));
            // The second letter is shifted by the minute: minute 0 gives doubled letters such as
            // "ee", minute 1 gives "et". Within one session no pair occurs twice.
            const QString pair = letter + letters.at((i + minute) % letters.size());
            r.bigramTotal.insert(pair, 3 + i % 4);
            r.bigramCorrect.insert(pair, 2 + i % 3);
            r.bigramAvgMs.insert(pair, 90.5 + double(i * minute));
        }
        r.bigramCorrect.insert(QStringLiteral("zz"), 9);  // correct counts without attempts
        ASSERT_TRUE(history.store->saveSession(r));
    }
    // Each edit replaces one map of one row and leaves the others as saved, so a payload that
    // cannot be read can only cost that one map.
    setColumns(
        history,
        {
            {1, "correctByCharacter", "CAST('{\"z\":1,\"a\":2,\"\xC3\xBC\":3}' AS BLOB)"},  // out of order, multi-byte
            {2, "errorsByCharacter", "CAST('{\"\\u00fc\":2,\"a\":1}' AS BLOB)"},            // an escape
            {3, "bigramTotal", "CAST('{\"ab\":1,\"ab\":2,\"cd\":1}' AS BLOB)"},             // a duplicate key
            {4, "avgTimeByCharacter", "X'1F9DFFFFFFFF'"},                                   // does not inflate
            {5, "bigramCorrect", "'{\"ab\":3}'"},                                           // text, not ours
            {6, "bigramAvgMs", "NULL"},
            {7, "avgTimeByCharacter", "CAST('{\"a\":-5,\"b\":1e2,\"c\":0}' AS BLOB)"},
            {8, "correctByCharacter", "CAST('{\"a very long key of forty bytes or so....\":4}' AS BLOB)"},
            {9, "bigramTotal", "CAST('{ \"ab\": 2 }' AS BLOB)"},
            {9, "errorsByCharacter", "CAST('{}' AS BLOB)"},
        });
}

// Flushes and drains before reading, so a save that a test did not expect would show up in the
// bytes.
QByteArray progressFile()
{
    LearnProgress::flushPendingSave();
    learnSaveQueue().drain();
    QFile file(*LearnProgress::filePath(QStringLiteral("default")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(LearnRebuild, TheTrackIsRebuiltFromTheStoredHistory)
{
    StoreOnMemory history;
    SessionResult first = learnSession(0, "letter_g0", 0, 30, 97);
    first.correctByCharacter = {{"e", 10}, {"t", 9}};
    first.errorsByCharacter = {{"t", 1}};
    first.avgTimeByCharacter = {{"e", 200}};
    first.bigramTotal = {{"et", 4}};
    first.bigramCorrect = {{"et", 4}};
    SessionResult second = learnSession(1, "letter_g1", 1, 28, 96);
    second.correctByCharacter = {{"a", 5}};
    second.avgTimeByCharacter = {{"e", 300}};
    SessionResult legacy = learnSession(2, std::nullopt, 2, 26, 95.5);
    SessionResult otherLayout = learnSession(3, "letter_g5", 5, 40, 99);
    otherLayout.layoutId = QStringLiteral("dvorak");
    SessionResult cancelled = learnSession(4, "letter_g4", 4, 40, 99);
    cancelled.cancelled = true;
    // A speed of 0 keeps this session out of the history, just as the other layout, the cancelled
    // mark and the word set do for the sessions around it.
    SessionResult stopped = learnSession(5, "letter_g6", 6, 0, 99);
    SessionResult practice = learnSession(6, std::nullopt, 7, 40, 99);
    practice.wordSetId = QStringLiteral("en_1k");
    for (const SessionResult& r : {first, second, legacy, otherLayout, cancelled, stopped, practice})
        ASSERT_TRUE(history.store->saveSession(r));
    make();
    // Gives "e" a known accuracy of 91, which the rebuild has to keep although the history shows
    // 10 hits out of 10.
    onTrack(0, 0, [](LanguageLearnProgress& t) { t.letterStats.insert("e", mastery(99, 91, 1, 1)); });
    std::optional<LearnHistoryOutcome> outcome;
    RecordingDiagnosticSink events;

    // The real database queue, as the app runs it.
    syncLearnTrackWithHistory(*engine, *history.store, "en", "qwerty_en", {.rows = true, .stageLists = true},
                              [&](LearnHistoryOutcome o) { outcome = o; });
    // First the read on the pool thread has to end, then the result it posted has to be delivered
    // on this thread. In the other order the event might not exist yet.
    DatabaseQueue::pool().waitForDone();
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(outcome, LearnHistoryOutcome::applied);
    const LanguageLearnProgress t = track();
    // Only the first three sessions count. Any of the other four would have lifted this to 4 or
    // more.
    EXPECT_EQ(t.highestUnlockedGroup, 2);
    EXPECT_EQ(t.currentGroupIndex, 2);
    EXPECT_EQ(t.letterStats.keys(), (QStringList{"a", "e", "t"}));
    EXPECT_EQ(t.letterStats.value("e").total, 10);
    EXPECT_EQ(t.letterStats.value("e").recentAccuracy, 91);
    // 0.9 × 200 + 0.1 × 300. The second session adds a time for "e" without any strokes, which is
    // why the total stays at 10.
    EXPECT_NEAR(t.letterStats.value("e").avgTimeMs, 210, 1e-9);
    EXPECT_DOUBLE_EQ(t.letterStats.value("t").recentAccuracy, 90);
    EXPECT_EQ(t.bigramStats.value("et").correct, 4);
    // "letter_g2" comes from the session without a phase id, whose key is made from its index.
    EXPECT_EQ(t.bestStars.keys(), (QStringList{"letter_g0", "letter_g1", "letter_g2"}));
    EXPECT_EQ(t.bestWpm.value("letter_g2"), 26);
    EXPECT_EQ(t.bestAccuracy.value("letter_g1"), 96);
    EXPECT_EQ(t.bestTypos.value("letter_g0"), 2);
    // Both the rows and the stage lists were applied, yet only the rebuild reports an event.
    EXPECT_EQ(events.events("db").size(), 1);
    EXPECT_EQ(savedAfterDebounce(), t);
}

// The history read gives the maps as entries. On the same stored rows,
// payloads the direct reader refuses or reorders among them, both forms
// hold the same figures and rebuild the same track.
TEST_F(LearnRebuild, TheRowsWithEntriesRebuildTheSameTrackAsTheMaps)
{
    StoreOnMemory history;
    saveUnusualRows(history);
    const auto rows = history.store->fetchLearnRebuildRows("en", "qwerty_en");
    const auto sessions = history.store->fetchLearnRebuildSessions("en", "qwerty_en");
    // Damaged payloads must not cost a row: all ten are read, with an empty map where one could
    // not be decoded.
    ASSERT_EQ(rows.size(), 10);
    ASSERT_EQ(sessions.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& entries = rows.at(i);
        const auto& maps = sessions.at(i);
        EXPECT_EQ(entries.correctByCharacter, entriesOf(maps.correctByCharacter));
        EXPECT_EQ(entries.errorsByCharacter, entriesOf(maps.errorsByCharacter));
        EXPECT_EQ(entries.avgTimeByCharacter, entriesOf(maps.avgTimeByCharacter));
        EXPECT_EQ(entries.bigramCorrect, entriesOf(maps.bigramCorrect));
        EXPECT_EQ(entries.bigramTotal, entriesOf(maps.bigramTotal));
        EXPECT_EQ(entries.bigramAvgMs, entriesOf(maps.bigramAvgMs));
        EXPECT_EQ(std::tie(entries.learnGroupIndex, entries.curriculumPhaseId, entries.wpm, entries.accuracy,
                           entries.incorrectChars),
                  std::tie(maps.learnGroupIndex, maps.curriculumPhaseId, maps.wpm, maps.accuracy, maps.incorrectChars));
    }
    EXPECT_EQ(rows.at(1).correctByCharacter.value(0).first, "a");  // sorted as the map is
    // The escaped letter was stored first. It is decoded and then sorted after "a", to position 1.
    EXPECT_EQ(rows.at(2).errorsByCharacter.value(1).first, QString::fromUtf8("\xC3\xBC"));
    EXPECT_TRUE(rows.at(4).avgTimeByCharacter.isEmpty());
    // The payload is valid JSON but stored as text instead of a blob, so it is read as empty.
    EXPECT_TRUE(rows.at(5).bigramCorrect.isEmpty());
    EXPECT_EQ(rows.at(9).bigramTotal, (SessionStore::CountEntries{{"ab", 2}}));

    // Each way of rebuilding starts from the same state, with a known letter whose accuracy has to
    // carry over, so a difference can come only from the form of the rows.
    auto rebuilt = [&](auto rebuild) {
        makeFresh();
        onTrack(1, 1, [](LanguageLearnProgress& t) { t.letterStats.insert("e", mastery(99, 91, 1, 1)); });
        rebuild();
        return track();
    };
    const LanguageLearnProgress byMaps = rebuilt([&] { engine->rebuildLearnTrackFromSessions(sessions); });
    const LanguageLearnProgress byEntries = rebuilt([&] { engine->rebuildLearnTrackFromRows(rows); });
    EXPECT_EQ(byEntries, byMaps);
    // Guards against both tracks being equal just because the unusual entries were lost in each.
    EXPECT_TRUE(byMaps.letterStats.contains(QString::fromUtf8("\xC3\xBC")));
    EXPECT_TRUE(byMaps.bigramStats.contains("ab"));
    EXPECT_EQ(byMaps.highestUnlockedGroup, 2);
}

// The read folds its rows while they decode, a chunk per pool thread, and
// joins the chunks in row order: the same figures as the fold of the rows
// read first, to the bit, however the rows fall into chunks. Among the
// unusual payloads: keys whose text order differs from their bytes', a
// pair's correct count read through the map and its attempts not, and
// ties for a stage's best in different chunks (the first one counts).
TEST_F(LearnRebuild, TheFoldWhileReadingEqualsTheFoldOfTheRowsRead)
{
    StoreOnMemory history;
    saveUnusualRows(history);
    // Three more sessions on stage 1, all at 60 WPM, with accuracies of 96, 96.25 and 96.5 %.
    for (qint64 minute : {10, 11, 12}) {
        // Equal stars and speed: only the accuracy tells them apart.
        SessionResult r = learnSession(minute, QStringLiteral("letter_g1"), 1, 60, 96 + 0.25 * double(minute - 10));
        r.correctByCharacter.insert(QStringLiteral("e"), minute);
        // 100 / 11 has no exact binary form, so averaging in another order could change the last
        // bits and fail the exact comparison.
        r.avgTimeByCharacter.insert(QStringLiteral("e"), 100.0 / double(minute));
        ASSERT_TRUE(history.store->saveSession(r));
    }
    setColumns(history,
               {
                   // U+1F600 then U+FF21: in text order (UTF-16), not in bytes'.
                   {10, "bigramTotal", "CAST('{\"' || char(128512) || 'a\":2,\"' || char(65313) || 'a\":3}' AS BLOB)"},
                   // An escape: read through the map.
                   {10, "bigramCorrect", "CAST('{\"' || char(65313) || 'a\":1,\"\\u00fcb\":1}' AS BLOB)"},
                   {11, "bigramTotal", "CAST('{\"' || char(252) || 'b\":4,\"' || char(65313) || 'a\":1}' AS BLOB)"},
                   {11, "bigramCorrect", "CAST('{\"\\u00fcb\":3,\"' || char(65313) || 'a\":1}' AS BLOB)"},
                   {12, "bigramAvgMs", "CAST('{\"' || char(128512) || 'a\":12.5,\"\\u00fcb\":30}' AS BLOB)"},
                   {12, "avgTimeByCharacter", "CAST('{\"e\":7.25, \"t\":1}' AS BLOB)"},    // white space: the map
                   {12, "bigramCorrect", "CAST('{\"' || char(252) || 'b\":5}' AS BLOB)"},  // no attempts in this row
               });

    // The reference is the plain fold, one row after the other, of rows that were read completely
    // beforehand.
    const LearnTrackFold expected = foldLearnTrack(history.store->fetchLearnRebuildRows("en", "qwerty_en"));
    EXPECT_EQ(foldLearnTrack(history.store->fetchLearnRebuildSessions("en", "qwerty_en")), expected);
    // There are 13 rows: 1 puts each in a chunk of its own, 2 and 5 leave a shorter last chunk, 13
    // takes all at once and 512 is more than there are.
    for (qsizetype chunkRows : {1, 2, 5, 13, 512}) {
        SCOPED_TRACE(chunkRows);
        EXPECT_EQ(readLearnTrackFold(*history.store, "en", "qwerty_en", chunkRows), expected);
    }
    EXPECT_EQ(expected.sessions, 13);
    // The three fastest sessions tie, and the first of them keeps its 96 %. Joining the chunks in
    // another order would give 96.25 or 96.5.
    EXPECT_EQ(expected.bestAccuracy.value("letter_g1"), 96);
    // Attempts are 3 + 1 and hits 1 + 1, from the sessions of minutes 10 and 11.
    EXPECT_EQ(expected.bigramStats.value(QStringLiteral("\uFF21a")), (BigramMastery{2, 4, 0}));
    // Only minute 11 has attempts for this pair, so the hits stored at minutes 10 and 12 are
    // ignored. The time of 30 from minute 12 is the first one measured and is taken as it is.
    EXPECT_EQ(expected.bigramStats.value(QStringLiteral("\u00FCb")), (BigramMastery{3, 4, 30}));

    // On an empty track too.
    EXPECT_EQ(readLearnTrackFold(*history.store, "en", "dvorak", 1),
              foldLearnTrack(QList<SessionStore::LearnRebuildRow>{}));
    // The same mark for no stage as in the log line of an empty rebuild.
    EXPECT_EQ(readLearnTrackFold(*history.store, "en", "dvorak").highestStage, -1);

    // The engine lays the same state over either.
    auto rebuilt = [&](auto rebuild) {
        makeFresh();
        onTrack(1, 1, [](LanguageLearnProgress& t) { t.letterStats.insert("e", mastery(99, 91, 1, 1)); });
        rebuild();
        return track();
    };
    // Chunks of two rows split the history in several places, and the track laid over the fold
    // must still equal the one built from the rows.
    EXPECT_EQ(
        rebuilt([&] { engine->rebuildLearnTrackFromFold(readLearnTrackFold(*history.store, "en", "qwerty_en", 2)); }),
        rebuilt([&] { engine->rebuildLearnTrackFromRows(history.store->fetchLearnRebuildRows("en", "qwerty_en")); }));
}

TEST_F(LearnRebuild, AFailedReadLeavesTheTrackAndTheFileAsTheyWere)
{
    struct Case {
        const char* name;
        bool migrated;
        bool damagedStageResult;
        bool applied;
    };
    const Case cases[] = {
        {"no sessions table", false, false, false},
        // The rows alone would read; one stage list does not: nothing runs.
        {"a stage result that does not decode", true, true, false},
        {"an empty history", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeFresh();
        onTrack(3, 5, [](LanguageLearnProgress& t) {
            t.letterStats.insert("e", mastery(30, 90));
            t.bestStars.insert("letter_g1", 4);
            t.graduation = graduationOf({true, false, false, 31, 97});
        });
        // Puts the state on disk with nothing left waiting, so a pending save or changed bytes
        // later on can only come from the synchronisation.
        LearnProgress::saveNow(engine->progress());
        const QByteArray fileBefore = progressFile();
        ASSERT_FALSE(fileBefore.isEmpty());
        const LanguageLearnProgress before = track();

        // Without the migration the database has no tables at all, so the first query already
        // fails.
        std::shared_ptr<DatabaseWriter> database =
            c.migrated ? migratedMemoryDatabase(clock)
                       : std::make_shared<InMemoryDatabase>(DatabaseManager::configuration());
        SessionStore::Dependencies d;
        d.dbProvider = [database] { return database; };
        d.clock = &clock;
        SessionStore store(d);
        if (c.damagedStageResult) {
            ASSERT_TRUE(store.saveSession(learnSession(0, "letter_g1", 1, 30, 97)));
            database->write([](Connection& db) { db.execute(QStringLiteral("UPDATE sessions SET accuracy = 'bad'")); });
            // The rows still read with the bad accuracy in place. The failure therefore has to
            // come from the stage lists, and it must stop the rows from being applied as well.
            ASSERT_EQ(store.fetchLearnRebuildSessions("en", "qwerty_en").size(), 1);
        }
        std::optional<LearnHistoryOutcome> outcome;
        LogCapture log;

        // The last argument runs the read at once on this thread instead of on the database queue.
        // The outcome still arrives as a posted event, so it has to be delivered below.
        syncLearnTrackWithHistory(
            *engine, store, "en", "qwerty_en", {.rows = true, .stageLists = true, .clearMissing = true},
            [&](LearnHistoryOutcome o) { outcome = o; }, [](std::function<void()> work) { work(); });
        QCoreApplication::sendPostedEvents();

        EXPECT_EQ(outcome, c.applied ? LearnHistoryOutcome::applied : LearnHistoryOutcome::skipped);
        if (c.applied) {
            // A history without sessions is no failure: the track follows it.
            EXPECT_TRUE(track().letterStats.isEmpty());
            // The claim of 31 WPM in the graduation has no session behind it, and clearMissing
            // lets the record go.
            EXPECT_FALSE(track().graduation);
            EXPECT_EQ(scheduler.pendingCount(), 1u);
            continue;
        }
        EXPECT_EQ(track(), before);
        EXPECT_EQ(scheduler.pendingCount(), 0u);
        EXPECT_EQ(progressFile(), fileBefore);
        // One failure gives one critical line, whether the rows or a stage list could not be read.
        EXPECT_EQ(log.lines(kLearnRebuildCategory).size(), 1);
        EXPECT_EQ(log.lines(kLearnRebuildCategory).value(0).type, QtCriticalMsg);
    }
}

TEST_F(LearnRebuild, NothingIsAppliedOnceTheEngineIsGone)
{
    StoreOnMemory history;
    ASSERT_TRUE(history.store->saveSession(learnSession(0, "letter_g3", 3, 30, 97)));
    make();
    // Holds the read back instead of running it, so the engine can be destroyed between the
    // request and the work.
    std::vector<std::function<void()>> held;
    bool called = false;
    syncLearnTrackWithHistory(
        *engine, *history.store, "en", "qwerty_en", {.rows = true, .stageLists = true},
        [&](LearnHistoryOutcome) { called = true; },
        [&](std::function<void()> work) { held.push_back(std::move(work)); });
    ASSERT_EQ(held.size(), 1u);
    engine.reset();

    // The store is still alive, so the read itself can run. Its result then finds no engine, and
    // the callback must stay silent too.
    held.front()();
    QCoreApplication::sendPostedEvents();

    EXPECT_FALSE(called);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

}  // namespace

// A deletion rebuilds one stage's bests from the figures of the rows left on
// it: the same rows, read as the rebuild reads them, without their maps.
TEST_F(LearnRebuild, TheStageFiguresAreThoseOfTheRebuildRowsOfThatStage)
{
    StoreOnMemory history;
    saveUnusualRows(history);
    // Uses a minute beyond those of the helper, so the edits by date below cannot hit it by
    // mistake. The same holds for the cancelled session.
    SessionResult other = learnSession(20, QStringLiteral("letter_g1"), 1, 70, 99);
    other.layoutId = QStringLiteral("azerty_fr");  // another track
    ASSERT_TRUE(history.store->saveSession(other));
    SessionResult cancelled = learnSession(21, QStringLiteral("letter_g1"), 1, 80, 99);
    cancelled.cancelled = true;
    ASSERT_TRUE(history.store->saveSession(cancelled));
    // A stage index stored as a fraction or text reads as stage 0 in the
    // rebuild; NULL leaves the row out.
    setColumns(history,
               {{3, "learnGroupIndex", "1.5"}, {4, "learnGroupIndex", "'two'"}, {5, "learnGroupIndex", "NULL"}});
    // Read after the edits, so the expected figures below already reflect the changed indexes.
    const auto rows = history.store->fetchLearnRebuildRows(QStringLiteral("en"), QStringLiteral("qwerty_en"));
    // Only the set of figures has to agree and not its order, so both sides are sorted by the same
    // three values before they are compared.
    const auto ordered = [](QList<SessionStore::StageFigures> list) {
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return std::tie(a.wpm, a.accuracy, a.typos) < std::tie(b.wpm, b.accuracy, b.typos);
        });
        return list;
    };
    qsizetype seen = 0;
    // The phase ids name stages 0 to 2 only, so stage 3 checks that an empty stage gives an empty
    // list.
    for (qint64 stage : {0, 1, 2, 3}) {
        QList<SessionStore::StageFigures> expected;
        for (const auto& row : rows) {
            // The stage comes from the index and the phase id together. The session of minute 4
            // reads as index 0 but its phase id is "letter_g1", so it still counts for stage 1.
            if (LearnCourse::sessionStage(row.learnGroupIndex, row.curriculumPhaseId) == stage)
                expected.append({row.wpm, row.accuracy, row.incorrectChars});
        }
        seen += expected.size();
        EXPECT_EQ(
            ordered(history.store->fetchLearnStageFigures(QStringLiteral("en"), QStringLiteral("qwerty_en"), stage)),
            ordered(expected))
            << "stage " << stage;
    }
    // Shows that the loop over the stages found each remaining row once; otherwise lists that were
    // empty on both sides would pass unnoticed.
    EXPECT_EQ(seen, 9);  // ten rows, one without an index
}
