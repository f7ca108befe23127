/*
 * Checks when the coordinator reads the stored sessions again and what the results and the
 * statistics show afterwards. Reads wait in `tasks` and delays in `scheduler`, so a test decides
 * when an answer lands and can change the shown result between a request and its answer. Whether a
 * read was started is seen from the number of tasks, what it brought from the view models once the
 * tasks are completed.
 */
#include "RouterFixture.h"

#include "db/SessionStore.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "stats/models/ProfileViewModel.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

class StatsRefresh : public RouterFixture {
protected:
    ProfileViewModel& statistics() { return coordinator->profileViewModel(); }
    SessionStore& store() { return coordinator->sessionStore(); }

    // The statistics window's first load, run to its end.
    void loadStatistics()
    {
        coordinator->handleProfileOpen(false);
        QCoreApplication::sendPostedEvents();  // the load starts a turn later
        tasks.completeAll();
        ASSERT_TRUE(statistics().isLoaded());
        ASSERT_EQ(statistics().sessionStore(), &store());
    }
    // Statistics refreshes started so far (each one's read is a task).
    size_t refreshesAfter(const std::function<void()>& step)
    {
        // Marked before each step, so the count does not depend on whether an earlier refresh
        // cleared the mark.
        store().setStatsDirty(true);
        // Completed tasks stay in the size, so the difference counts the reads the step started
        // even if some have already run.
        const size_t before = tasks.size();
        step();
        return tasks.size() - before;
    }
    void dropSessionsTable()
    {
        // Each later read of the sessions fails, which is how the tests reach the failure answers.
        database->write([](Connection& db) { db.execute(QStringLiteral("DROP TABLE sessions")); });
    }
};

TEST_F(StatsRefresh, HasAnySessionsCountsCompletedSessionsAndAssumesYesOnFailure)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool expected;
    };
    // The cases run in this order on one database and add up. The UPDATE cancels every row there
    // is, so it has to come before the others are stored; by the third case there are three rows,
    // of which only the last counts.
    const Case cases[] = {
        {"cancelled only",
         [this] {
             storeLearnSession(store(), 1, 30, 95);
             database->write([&](Connection& db) { db.execute(QStringLiteral("UPDATE sessions SET cancelled = 1")); });
         },
         false},
        {"and one at 0 wpm", [this] { storeLearnSession(store(), 1, 0, 95); }, false},
        {"and a completed one", [this] { storeLearnSession(store(), 1, 30, 95); }, true},
        {"a failing read", [this] { dropSessionsTable(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Starts from the opposite answer, so a refresh that wrote nothing would fail the case.
        app().setHasAnySessions(!c.expected);
        coordinator->refreshHasAnySessions();
        tasks.completeAll();
        EXPECT_EQ(app().hasAnySessions(), c.expected);
    }
}

TEST_F(StatsRefresh, LetterAccuraciesAreUpperCasePercentagesOfTypedLetters)
{
    LanguageLearnProgress track = learn().currentLanguageProgress();
    // 6 of 8 gives 75.0 under the upper-case key. The letter with a total of 0 gets no entry at
    // all, so no percentage is made from a division by zero.
    track.letterStats.insert(QStringLiteral("a"), LetterMastery{.correct = 6, .total = 8});
    track.letterStats.insert(QStringLiteral("b"), LetterMastery{.correct = 0, .total = 0});
    learn().setCurrentLanguageProgress(track);
    const QDateTime day = QDateTime(QDate(2024, 5, 2), QTime(12, 0), Qt::UTC);

    coordinator->refreshAfterSession(day, false);
    EXPECT_EQ(results().letterAccuracies(), (QMap<QString, double>{{"A", 75.0}}));
    EXPECT_EQ(results().referenceDate(), day);
    // The statistics were never opened: nothing refreshes them.
    EXPECT_EQ(statistics().layoutProvider(), nullptr);
    // Work the coordinator scheduled when it was made (the chimes) may still wait.
    const auto pendingBefore = scheduler.pendingCount();
    // With `true` the statistics refresh is normally put off to a later time; here not even that
    // is scheduled.
    coordinator->refreshAfterSession(day, true);
    EXPECT_EQ(scheduler.pendingCount(), pendingBefore);
}

TEST_F(StatsRefresh, AfterASessionTheStatisticsRefreshWaitsLongerAfterACelebration)
{
    loadStatistics();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        double delay;
    };
    const Case cases[] = {
        {"an ordinary session", [] {}, 1.9},
        {"an unlock", [this] { learn().setLastUnlockKind(LearnUnlockKind::letters(2, {"i"})); }, 5.6},
        {"a passed final test", [this] { learn().setLastFinalTestResult(FinalTestResult{.passed = true}); }, 5.6},
        {"a failed final test", [this] { learn().setLastFinalTestResult(FinalTestResult{.passed = false}); }, 1.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, or the unlock of one case would still lengthen the wait of the
        // next.
        learn().setLastUnlockKind(std::nullopt);
        learn().setLastFinalTestResult(std::nullopt);
        c.arrange();
        coordinator->refreshAfterSession(sessionClock.nowDate(), true);
        // Brackets the delay from both sides: for 1.9 seconds, nothing may start in the first
        // 1.89, and exactly one read starts in the last 0.01.
        EXPECT_EQ(refreshesAfter([&] { scheduler.advance(c.delay - 0.01); }), 0u);
        EXPECT_EQ(refreshesAfter([&] { scheduler.advance(0.01); }), 1u);
        tasks.completeAll();
    }

    // Two sessions in quick succession: each refresh runs.
    coordinator->refreshAfterSession(sessionClock.nowDate(), true);
    // The failed final test of the last case is still set, so both waits are 1.9 seconds. The
    // refreshes fall due at 1.9 and 2.9, and the advance by 5 passes both: the second request does
    // not replace the first.
    scheduler.advance(1);
    coordinator->refreshAfterSession(sessionClock.nowDate(), true);
    EXPECT_EQ(refreshesAfter([&] { scheduler.advance(5); }), 2u);
    tasks.completeAll();

    // A stored result opened: at once.
    EXPECT_EQ(refreshesAfter([&] { coordinator->refreshAfterSession(sessionClock.nowDate(), false); }), 2u)
        << "the day's figures and the statistics refresh";
    // The refresh ran directly, so no delayed one is left behind.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(StatsRefresh, TheDayFiguresWaitForTheSaveAndCountTheSession)
{
    app().setMode(AppMode::practice);
    finishPractice(15, 12);
    ASSERT_EQ(tasks.size(), 2u) << "the save and the bests, no day figures yet";
    // Tasks keep their index, and the save is the first. Its report is what starts the third task,
    // the read of the day's figures, so that read already finds the new session.
    tasks.complete(0);  // the save reports
    ASSERT_EQ(tasks.size(), 3u);
    tasks.completeAll();
    EXPECT_EQ(results().sessionsToday(), 1);
    EXPECT_DOUBLE_EQ(results().todayTotalTime(), results().result().duration);
    EXPECT_EQ(results().currentStreak(), 1);

    // An answer for a result no longer shown is dropped.
    coordinator->loadTodayFigures(sessionClock.nowDate());
    // The same result set again is enough to make the waiting answer stale, so the check cannot
    // rest on comparing the results' contents.
    results().setResult(results().result(), std::nullopt, std::nullopt);
    // A figure the read could not give, since one session is stored: if the late answer were
    // taken, it would turn into 1.
    results().setSessionsToday(7);
    tasks.completeAll();
    EXPECT_EQ(results().sessionsToday(), 7);

    // A failing read zeroes its figure.
    dropSessionsTable();
    // The figure is still 7 here, so the 0 below shows that a failed read writes it and does not
    // just leave the old one.
    coordinator->loadTodayFigures(sessionClock.nowDate());
    tasks.completeAll();
    EXPECT_EQ(results().sessionsToday(), 0);
    EXPECT_DOUBLE_EQ(results().todayTotalTime(), 0);
}

TEST_F(StatsRefresh, AStoredResultShowsTheBestsUpToItsDate)
{
    // Each best is taken on its own over the sessions up to the shown one's date: 40 wpm and 1
    // typo (9 of 10) come from the older session, 98 percent from the shown one itself. The later
    // session would have made them 60, 99 and 0.
    const SessionResult older = storeLearnSession(store(), 2, 40, 96, "e", 9, 10);
    SessionResult shown = storeLearnSession(store(), 2, 35, 98, "e", 7, 10);
    storeLearnSession(store(), 2, 60, 99, "e", 10, 10);  // later: not counted
    // The cut is made by date, so the test means something only if the two sessions really lie
    // apart in this order.
    ASSERT_LT(older.date, shown.date);

    results().setResult(shown, std::nullopt, std::nullopt);
    coordinator->loadHistoricalLearnBests(shown);
    EXPECT_EQ(results().practiceResults(), PracticeResults{}) << "emptied first";
    tasks.completeAll();
    PracticeResults expected;
    expected.pbWpm = 40;
    expected.pbAccuracy = 98;
    expected.pbTypos = 1;
    EXPECT_EQ(results().practiceResults(), expected);

    // Another result opened before the answer: the answer is dropped.
    coordinator->loadHistoricalLearnBests(shown);
    // Setting a result leaves the bests empty, and the late answer, which belongs to the other
    // session, must not fill them.
    results().setResult(older, std::nullopt, std::nullopt);
    tasks.completeAll();
    EXPECT_EQ(results().practiceResults(), PracticeResults{});

    // No stage: nothing is read.
    shown.learnGroupIndex = std::nullopt;
    // Counted by tasks, because empty bests alone would not tell a skipped read from one that
    // found nothing.
    const size_t before = tasks.size();
    coordinator->loadHistoricalLearnBests(shown);
    EXPECT_EQ(tasks.size(), before);
}

TEST_F(StatsRefresh, APracticeResultShowsItsConfigurationsBests)
{
    app().setMode(AppMode::practice);
    finishPractice(15, 12);
    tasks.completeAll();
    const SessionResult shown = results().result();
    // A copy keeps the configuration, so both sessions count towards the same bests. The new id
    // makes it a session of its own, and the date a minute earlier puts it before the shown one.
    SessionResult better = shown;
    better.id = QUuid::createUuid();
    better.date = shown.date.addSecs(-60);
    better.wpm = shown.wpm + 10;
    // Worse than the shown session in accuracy but better in speed and typos, so the expected
    // bests have to be put together from both sessions.
    better.accuracy = 50;
    better.incorrectChars = 0;
    ASSERT_TRUE(store().saveSession(better));

    coordinator->loadHistoricalPracticeBests(shown);
    tasks.completeAll();
    EXPECT_EQ(results().practiceResults().pbWpm, shown.wpm + 10);
    EXPECT_EQ(results().practiceResults().pbAccuracy, shown.accuracy);
    EXPECT_EQ(results().practiceResults().pbTypos, 0);
    EXPECT_EQ(results().practiceResults().stars, std::nullopt);
}

TEST_F(StatsRefresh, AfterTheBestsResyncTheCourseScreenAndTheStatisticsFollow)
{
    app().setHasSeenCourseComplete(true);
    // With 97 the course still counts as finished and the flag stays; with 94 below it no longer
    // does, and the flag is cleared.
    setCourse(15, 97);
    coordinator->afterLearnBestsResync();
    EXPECT_TRUE(app().hasSeenCourseComplete()) << "still finished";
    setCourse(15, 94);
    coordinator->afterLearnBestsResync();
    EXPECT_FALSE(app().hasSeenCourseComplete()) << "finishing again shows the screen again";

    loadStatistics();
    // Emptied, so the equality below can only come from the resync handing the track's progress
    // on.
    statistics().setLearnProgress(std::nullopt);
    coordinator->afterLearnBestsResync();
    EXPECT_EQ(statistics().learnProgress(), learn().progress());
    EXPECT_EQ(statistics().learnSelectedStage(), std::nullopt) << "the statistics are not showing";
    // The selected stage follows the track, to the 15 set above, only while the profile is
    // showing.
    app().setShowProfile(true);
    coordinator->afterLearnBestsResync();
    EXPECT_EQ(statistics().learnSelectedStage(), 15);
}

TEST_F(StatsRefresh, ACoordinatorGoneBeforeItsReadsRunLeavesThemHarmless)
{
    storeLearnSession(store(), 1, 30, 95);
    coordinator->refreshHasAnySessions();
    coordinator->loadTodayFigures(sessionClock.nowDate());
    coordinator->loadHistoricalLearnBests(storeLearnSession(store(), 2, 30, 95));
    // All three reads are still waiting here, so each runs after its coordinator is gone.
    coordinator.reset();
    // The reads run on the store they hold; nothing is delivered.
    tasks.completeAll();
    // Still the three from above: their ends started no further reads.
    EXPECT_EQ(tasks.size(), 3u);
}

}  // namespace
