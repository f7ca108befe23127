/*
 * Checks that the practice, learn and trends models compute their figures on a worker and publish
 * them in one step on the GUI thread. HeldTasks queues each job until a test completes it by
 * index, so a test can look at a model between request and delivery, or deliver results out of
 * order. The tab tests share three rows, whose differing speeds show which filter the visible
 * figures belong to. A newer request, a deletion or new rows must make a pending result void, and
 * a destroyed tab must receive nothing. The trends test instead counts the calendars built on the
 * GUI thread to tell kept figures from recomputed ones.
 */
#include "StatsTestSupport.h"

#include "stats/SessionFormatters.h"
#include "stats/models/LearnProgressTabViewModel.h"
#include "stats/models/PracticeStatsTabViewModel.h"
#include "stats/models/TrendsStore.h"

#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using OffGuiSession = SessionStore::StatsSession;

// One completed session a minute, newest first; `wpm` tells them apart.
OffGuiSession offGuiRow(const QString& language, const QString& layout, qint64 wpm, int minutesAgo,
                        std::optional<qint64> stage = std::nullopt)
{
    // Identical accuracy, duration and character counts leave speed, language and layout to tell
    // rows apart. An empty stage makes a practice row, a set one a learn row.
    OffGuiSession s;
    s.id = QUuid::createUuid();
    // Larger minutesAgo means older, so rows listed with 0, 1, 2 run from 12:00 back to 11:58,
    // newest first.
    s.date = berlinTime(2025, 5, 1, 12).addSecs(-60 * minutesAgo);
    s.wpm = wpm;
    s.accuracy = 95;
    s.consistency = 80;
    s.duration = 60;
    s.targetDuration = 60;
    // The word set follows the language, so "de" gives "de_1k" and a language filter also narrows
    // the word sets on offer. Learn rows all carry "learn" instead.
    s.wordSetId = stage ? QStringLiteral("learn") : language + QStringLiteral("_1k");
    s.language = language;
    s.layoutId = layout;
    s.learnGroupIndex = stage;
    s.correctByCharacter = {{QStringLiteral("a"), 9}};
    s.errorsByCharacter = {{QStringLiteral("a"), 1}};
    return s;
}

// Two English sessions (40, 50) and one German (70).
StatsSessionList offGuiRows(std::optional<qint64> stage = std::nullopt)
{
    // The order matters: tests delete the German session as index 1. Best speeds are 50 for
    // English, 70 for German and 70 for both together, so a figure from the wrong filter is
    // noticed.
    return {offGuiRow(QStringLiteral("en"), QStringLiteral("qwerty_en"), 40, 0, stage),
            offGuiRow(QStringLiteral("de"), QStringLiteral("qwertz_de"), 70, 1, stage),
            offGuiRow(QStringLiteral("en"), QStringLiteral("qwerty_en"), 50, 2, stage)};
}

// A practice tab that starts on English with its figures already computed: best 50 over 2
// sessions.
struct OffGuiPracticeFixture {
    // Declared before the tab, which takes a pointer to the runner: members are destroyed in
    // reverse order, so the tab goes first and never outlives its runner.
    HeldTasks tasks;
    PracticeStatsTabViewModel tab{PracticeStatsTabViewModel::Dependencies{&tasks.runner, &mondayFirst}};

    OffGuiPracticeFixture()
    {
        // The rows come first because the language offer and the figures derive from them. The
        // recomputation runs at once and queues no job, so the first job a test requests has index
        // 0.
        tab.setPracticeSessions(offGuiRows());
        tab.refreshPracticeLanguages(QStringLiteral("en"), std::nullopt);
        tab.recomputePracticeStats();
    }
};

// The learn counterpart: every row belongs to stage 3, and English is selected.
struct OffGuiLearnFixture {
    HeldTasks tasks;
    LearnProgressTabViewModel tab{LearnProgressTabViewModel::Dependencies{&tasks.runner, &mondayFirst}};

    OffGuiLearnFixture()
    {
        tab.setLearnSessions(offGuiRows(3));
        // Without a timing argument this computes the figures before it returns, so no separate
        // recomputation is needed and the queue is still empty when a test begins.
        tab.refreshLearnLanguages(QStringLiteral("en"), std::nullopt);
    }
};

}  // namespace

// Selecting a language is split in two: the filter value changes inside the call, while the
// figures stay those of the old filter until the worker's result is delivered.
TEST(StatsOffGuiThread, PracticeFilterChangeKeepsTheFiguresUntilOneStepAppliesTheNewOnes)
{
    OffGuiPracticeFixture f;
    ASSERT_EQ(f.tab.bestWpm(), 50);
    ChangeLog changes(f.tab);

    f.tab.selectPracticeLanguage(QStringLiteral("de"));
    // The filters change at once; the figures wait for their worker.
    EXPECT_EQ(f.tab.practiceLanguageFilter(), QStringLiteral("de"));
    // Still the English figures, 50 over 2 sessions, although the filter already reads German.
    EXPECT_EQ(f.tab.bestWpm(), 50);
    EXPECT_EQ(f.tab.totalPracticeSessions(), 2);
    ASSERT_EQ(f.tasks.size(), 1u);
    // Drops the changes logged by the selection itself, so the last check sees only what the
    // delivery announced.
    changes.take();

    // One delivery brings every figure of the new filter.
    f.tasks.complete(0);
    EXPECT_EQ(f.tab.bestWpm(), 70);
    EXPECT_EQ(f.tab.totalPracticeSessions(), 1);
    EXPECT_EQ(f.tab.filteredPracticeSessions().size(), 1);
    EXPECT_EQ(f.tab.practiceChartEntries().size(), 1);
    EXPECT_EQ(f.tab.availableWordSetIds(), QStringList{QStringLiteral("de_1k")});
    // The worker also prepares the display name, which must equal what the formatter returns when
    // called directly.
    EXPECT_EQ(f.tab.wordSetAggregates().value(QStringLiteral("de_1k")).displayName,
              wordSetShortLabel(QStringLiteral("de_1k")));
    EXPECT_TRUE(changes.take().contains(QStringLiteral("bestWpm")));
}

// Each case voids the pending German result in a different way. Its best speed of 70 would give it
// away if it were applied at any point.
TEST(StatsOffGuiThread, ASupersededOrOverrunResultIsNeverApplied)
{
    struct Case {
        const char* what;
        // After the request for "de" (job 0) and before any job runs.
        std::function<void(PracticeStatsTabViewModel&)> meanwhile;
        qint64 bestWpm;  // once everything has run
        qint64 sessions;
    };
    // The expected values follow from the filter and rows left at the end. English again gives 50
    // over 2. Deleting the German row under the German filter leaves nothing, so 0 over 0. New
    // rows alone void the pending job without requesting another, so the English figures from
    // before stay at 50 over 2.
    const Case cases[] = {
        {"a newer request for English",
         [](PracticeStatsTabViewModel& t) { t.selectPracticeLanguage(QStringLiteral("en")); }, 50, 2},
        {"an immediate recomputation (a deletion's)",
         [](PracticeStatsTabViewModel& t) { t.removePracticeSession(t.practiceSessions().at(1).id); }, 0, 0},
        {"new rows (a refresh, a profile switch)", [](PracticeStatsTabViewModel& t) { t.setPracticeSessions({}); }, 50,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OffGuiPracticeFixture f;
        f.tab.selectPracticeLanguage(QStringLiteral("de"));
        c.meanwhile(f.tab);
        // Taken after the intervening step, so the comparison below isolates what the late
        // delivery does.
        const qint64 bestBefore = f.tab.bestWpm();

        // The older result arrives first or alone: nothing of it shows.
        QSignalSpy best(&f.tab, &PracticeStatsTabViewModel::bestWpmChanged);
        // Spies catch a result that is applied and then overwritten, which comparing values alone
        // could miss.
        QSignalSpy filtered(&f.tab, &PracticeStatsTabViewModel::filteredPracticeSessionsChanged);
        f.tasks.complete(0);
        EXPECT_EQ(best.count(), 0);
        EXPECT_EQ(filtered.count(), 0);
        EXPECT_EQ(f.tab.bestWpm(), bestBefore);
        EXPECT_NE(f.tab.bestWpm(), 70);

        f.tasks.completeAll();
        EXPECT_EQ(f.tab.bestWpm(), c.bestWpm);
        EXPECT_EQ(f.tab.totalPracticeSessions(), c.sessions);
    }

    // Newest first the other way round: the newer result applies and the
    // older one, arriving after it, is dropped.
    OffGuiPracticeFixture f;
    // Jobs keep their index after completion: 0 stays the German request and 1 the English one,
    // whichever runs first.
    f.tab.selectPracticeLanguage(QStringLiteral("de"));
    f.tab.selectPracticeLanguage(QStringLiteral("en"));
    ASSERT_EQ(f.tasks.size(), 2u);
    f.tasks.complete(1);
    EXPECT_EQ(f.tab.bestWpm(), 50);
    f.tasks.complete(0);
    EXPECT_EQ(f.tab.bestWpm(), 50);
    EXPECT_EQ(f.tab.totalPracticeSessions(), 2);
}

// With no language filter the figures cover all three rows, so deleting the German one must lower
// the best speed from 70 to 50 and the count from 3 to 2.
TEST(StatsOffGuiThread, APracticeDeletionRecomputesOnAWorkerAndItsRowLeavesTheLanguageCounts)
{
    OffGuiPracticeFixture f;
    f.tab.selectPracticeLanguage(std::nullopt);
    f.tasks.completeAll();
    ASSERT_EQ(f.tab.bestWpm(), 70);
    ASSERT_EQ(f.tab.practiceAvailableLanguages(), (QStringList{QStringLiteral("de"), QStringLiteral("en")}));
    const size_t before = f.tasks.size();

    // The only German session goes: the next offer of languages lacks
    // German without a walk over the rows, the figures wait for a worker.
    f.tab.removePracticeSession(f.tab.practiceSessions().at(1).id);
    f.tab.refreshPracticeLanguages(std::nullopt, std::nullopt);
    EXPECT_EQ(f.tab.practiceAvailableLanguages(), QStringList{QStringLiteral("en")});
    EXPECT_EQ(f.tab.bestWpm(), 70);
    // The deletion queued the only new job; refreshing the languages added none.
    ASSERT_EQ(f.tasks.size(), before + 1);
    f.tasks.completeAll();
    EXPECT_EQ(f.tab.bestWpm(), 50);
    EXPECT_EQ(f.tab.totalPracticeSessions(), 2);

    // A deletion of a session no list holds changes no offer.
    f.tab.removePracticeSession(QUuid::createUuid());
    f.tab.refreshPracticeLanguages(std::nullopt, std::nullopt);
    EXPECT_EQ(f.tab.practiceAvailableLanguages(), QStringList{QStringLiteral("en")});
}

// Every way of starting a job is tried on both tab types. The owner is a plain QObject pointer so
// that one loop can destroy either tab through its virtual destructor.
TEST(StatsOffGuiThread, ATabGoneWhileItsFiguresAreComputedGetsNothing)
{
    // The job runs on its worker after the tab is gone: its rows are its
    // own copies, and nothing is delivered to the destroyed tab.
    struct Case {
        const char* what;
        std::function<void(HeldTasks&, std::unique_ptr<QObject>&)> start;
    };
    const Case cases[] = {
        {"practice filter change",
         [](HeldTasks& tasks, std::unique_ptr<QObject>& owner) {
             auto tab = std::make_unique<PracticeStatsTabViewModel>(
                 PracticeStatsTabViewModel::Dependencies{&tasks.runner, &mondayFirst});
             tab->setPracticeSessions(offGuiRows());
             tab->selectPracticeLanguage(QStringLiteral("de"));
             owner = std::move(tab);
         }},
        {"practice deletion",
         [](HeldTasks& tasks, std::unique_ptr<QObject>& owner) {
             auto tab = std::make_unique<PracticeStatsTabViewModel>(
                 PracticeStatsTabViewModel::Dependencies{&tasks.runner, &mondayFirst});
             tab->setPracticeSessions(offGuiRows());
             tab->removePracticeSession(tab->practiceSessions().first().id);
             owner = std::move(tab);
         }},
        {"learn filter change",
         [](HeldTasks& tasks, std::unique_ptr<QObject>& owner) {
             auto tab = std::make_unique<LearnProgressTabViewModel>(
                 LearnProgressTabViewModel::Dependencies{&tasks.runner, &mondayFirst});
             tab->setLearnSessions(offGuiRows(3));
             tab->setLearnLanguageFilter(QStringLiteral("de"));
             // Setting the learn filter queues nothing by itself; the request does. The practice
             // tab's select call does both.
             tab->requestLearnFilters();
             owner = std::move(tab);
         }},
        {"learn deletion",
         [](HeldTasks& tasks, std::unique_ptr<QObject>& owner) {
             auto tab = std::make_unique<LearnProgressTabViewModel>(
                 LearnProgressTabViewModel::Dependencies{&tasks.runner, &mondayFirst});
             tab->setLearnSessions(offGuiRows(3));
             tab->removeLearnSession(tab->learnSessions().first().id);
             owner = std::move(tab);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The queue outlives the tab, so jobs requested by the tab can still run after it is
        // destroyed.
        HeldTasks tasks;
        std::unique_ptr<QObject> owner;
        c.start(tasks, owner);
        // Without a pending job the case would pass while testing nothing.
        ASSERT_GE(tasks.size(), 1u);
        QPointer<QObject> watched = owner.get();
        owner.reset();
        EXPECT_TRUE(watched.isNull());
        // Runs every job on a worker and delivers: a result handed to the
        // gone tab would touch freed memory.
        tasks.completeAll();
    }
}

// Two requests are pending at once, German as job 0 and English as job 1. Only the second may
// announce a change, and it does so exactly once.
TEST(StatsOffGuiThread, LearnFilterChangeAppliesOnceAndOnlyTheNewest)
{
    OffGuiLearnFixture f;
    ASSERT_EQ(f.tab.filteredLearnBestWpm(), 50);

    f.tab.setLearnLanguageFilter(QStringLiteral("de"));
    f.tab.requestLearnFilters();
    f.tab.setLearnLanguageFilter(QStringLiteral("en"));
    f.tab.requestLearnFilters();
    EXPECT_EQ(f.tab.filteredLearnBestWpm(), 50);
    ASSERT_EQ(f.tasks.size(), 2u);

    QSignalSpy filtered(&f.tab, &LearnProgressTabViewModel::filteredLearnSessionsChanged);
    f.tasks.complete(0);
    EXPECT_EQ(filtered.count(), 0) << "the request for German was superseded";
    EXPECT_EQ(f.tab.filteredLearnBestWpm(), 50);
    f.tasks.complete(1);
    EXPECT_EQ(filtered.count(), 1);
    EXPECT_EQ(f.tab.filteredTotalLearnSessions(), 2);
    EXPECT_EQ(f.tab.filteredLearnStageStats().value(3).bestWpm, 50);

    // A deletion meanwhile asks again; the request before it never brings
    // the deleted session back, whichever finishes first.
    f.tab.setLearnLanguageFilter(QStringLiteral("de"));
    // This request still counts the German row. The deletion that follows supersedes it, so the
    // German filter must end with 0 sessions, not 1.
    f.tab.requestLearnFilters();
    const QUuid german = f.tab.learnSessions().at(1).id;
    ASSERT_TRUE(f.tab.removeLearnSession(german));
    f.tasks.completeAll();
    EXPECT_EQ(f.tab.filteredTotalLearnSessions(), 0);
    EXPECT_TRUE(f.tab.filteredLearnSessions().isEmpty());
}

// The learn tab splits a deletion the same way: rows and languages change at once, while the
// figures stay at 70 over 3 sessions until the worker delivers 50 over 2.
TEST(StatsOffGuiThread, ALearnDeletionRecomputesOnAWorkerAndItsRowLeavesTheLanguageCounts)
{
    OffGuiLearnFixture f;
    f.tab.setLearnLanguageFilter(std::nullopt);
    // Applies the cleared filter immediately, so the figures of all three rows are there before
    // any job is completed.
    f.tab.refreshLearnLayouts(std::nullopt);
    ASSERT_EQ(f.tab.filteredLearnBestWpm(), 70);
    ASSERT_EQ(f.tab.learnAvailableLanguages(), (QStringList{QStringLiteral("de"), QStringLiteral("en")}));
    const size_t before = f.tasks.size();

    // The only German session goes: the rows and the offer of languages
    // lose it at once, the figures wait for one worker and apply in one step.
    const QUuid german = f.tab.learnSessions().at(1).id;
    ASSERT_TRUE(f.tab.removeLearnSession(german));
    EXPECT_FALSE(idsOf(f.tab.learnSessions()).contains(german));
    // The explicit timing sends the figures to a worker; the default would compute them inside
    // this call and hide the waiting state checked below.
    f.tab.refreshLearnLanguages(std::nullopt, std::nullopt, LearnProgressTabViewModel::FiguresTiming::onWorker);
    EXPECT_EQ(f.tab.learnAvailableLanguages(), QStringList{QStringLiteral("en")});
    EXPECT_EQ(f.tab.filteredLearnBestWpm(), 70);
    EXPECT_EQ(f.tab.filteredTotalLearnSessions(), 3);
    ASSERT_GE(f.tasks.size(), before + 1);

    QSignalSpy filtered(&f.tab, &LearnProgressTabViewModel::filteredLearnSessionsChanged);
    f.tasks.completeAll();
    EXPECT_EQ(filtered.count(), 1) << "the older request was superseded";
    EXPECT_EQ(f.tab.filteredLearnBestWpm(), 50);
    EXPECT_EQ(f.tab.filteredTotalLearnSessions(), 2);
    EXPECT_FALSE(idsOf(f.tab.filteredLearnSessions()).contains(german));
    EXPECT_EQ(f.tab.filteredLearnStageStats().value(3).bestWpm, 50);
}

// Getters read after a reload must return figures the worker has already derived, without building
// a calendar on the GUI thread.
TEST(StatsOffGuiThread, TrendsDeriveTheirFiguresOnTheReloadsWorker)
{
    GuardedStore s;
    SessionStore::DailyCounts activity;
    for (int day = 1; day <= 20; ++day) {
        const QDateTime date = berlinTime(2025, 5, day, 10);
        s.save(resultAt(date.toUTC(), 40 + day, QStringLiteral("en_1k"), 90 + day % 10));
        // Keyed by the start of the day in the calendar's zone, one session for each of the twenty
        // days, to match what was saved to the store.
        activity[mondayFirst().startOfDay(date)] += 1;
    }
    s.seal();
    ManualClock now{static_cast<double>(berlinTime(2025, 5, 21, 9).toSecsSinceEpoch())};
    HeldTasks tasks;
    // Atomic because the calendar factory below may be called from worker threads as well as the
    // GUI thread.
    std::atomic<int> calendarsOnGui{0};
    TrendsStore::Dependencies d;
    d.runner = &tasks.runner;
    d.clock = &now;
    // Deriving figures needs a calendar, so a call here on the GUI thread reveals that a getter
    // computed instead of returning a kept value. Calls on workers are not counted.
    d.calendar = [&calendarsOnGui] {
        if (isGuiThread())
            ++calendarsOnGui;
        return mondayFirst();
    };
    TrendsStore trends(std::move(d));

    // Reads nine getters into one comparable list. Absent optionals become -1 or "-", so a value
    // that appears or vanishes also counts as a difference.
    const auto figures = [&trends] {
        return QStringList{QString::number(trends.activeDays()),
                           QString::number(trends.avgActiveDays()),
                           QString::number(trends.totalTime()),
                           QString::number(trends.prevTotalTime()),
                           QString::number(trends.avgTimePerDay()),
                           QString::number(trends.prevAvgTimePerDay()),
                           QString::number(trends.avgTimePerDayDelta().value_or(-1)),
                           trends.rankLetter().value_or(QStringLiteral("-")),
                           QString::number(trends.scoreDelta().value_or(-1))};
    };

    for (TrendsPeriod period : {TrendsPeriod::week, TrendsPeriod::day}) {
        trends.setPeriod(period);
        // Read over the held lists while the kept figures belong to another period.
        trends.reload(*s.store, activity);
        tasks.completeAll();
        ASSERT_FALSE(trends.sessions().isEmpty());
        // Reset after the reload, so only the reads that follow count: one round to record the
        // values and twenty to compare, 189 getter calls with no calendar built.
        calendarsOnGui = 0;
        const QStringList kept = figures();
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(figures(), kept);
        EXPECT_EQ(calendarsOnGui.load(), 0) << "reads of the kept figures";

        // A period changed without a reload: the kept figures are not
        // served for it, the held lists are read under the new period.
        const TrendsPeriod other = period == TrendsPeriod::week ? TrendsPeriod::day : TrendsPeriod::week;
        trends.setPeriod(other);
        // The values are discarded; the call is made for its effect on the calendar counter,
        // checked below.
        figures();
        if (other == TrendsPeriod::day) {
            EXPECT_EQ(trends.avgTimePerDay(), 0) << "a week's reload holds no averaging windows";
        }
        EXPECT_GT(calendarsOnGui.load(), 0);
        // Going back needs no reload: the same nine values must be returned for the period they
        // were derived for.
        trends.setPeriod(period);
        EXPECT_EQ(figures(), kept);
    }
}
