#include "StatsTestSupport.h"

#include "appmodel/AppViewModel.h"
#include "stats/models/AllHistoryTabViewModel.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using Point = SessionStore::SessionPoint;
using Year = AllHistoryTabViewModel::YearAggregates;

// The tab on held tasks over a guarded store; "now" is 1 June 2025, 09:00
// in Berlin.
struct TabFixture {
    GuardedStore s;
    ManualClock now{static_cast<double>(berlinTime(2025, 6, 1, 9).toSecsSinceEpoch())};
    HeldTasks tasks;
    std::unique_ptr<AllHistoryTabViewModel> tab;

    TabFixture()
    {
        AllHistoryTabViewModel::Dependencies d;
        d.runner = &tasks.runner;
        d.clock = &now;
        d.calendar = &mondayFirst;
        tab = std::make_unique<AllHistoryTabViewModel>(std::move(d));
        tab->setSessionStore(s.store.get());
    }

    QUuid saveAt(const QDateTime& date, qint64 wpm = 60, const QString& wordSet = QStringLiteral("en_1k"),
                 const QString& language = QStringLiteral("en"))
    {
        SessionResult r = resultAt(date.toUTC(), wpm, wordSet);
        r.language = language;
        s.save(r);
        return r.id;
    }
};

Point point(const QDateTime& date, qint64 wpm, double accuracy = 95, double duration = 60)
{
    return Point{date, wpm, accuracy, duration};
}

// One session at noon on each day from `first` to `last`, with its day in the
// daily counts.
std::pair<SessionPointList, SessionStore::DailyCounts> everyDay(const QDate& first, const QDate& last)
{
    SessionPointList points;
    SessionStore::DailyCounts days;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        points.prepend(point(QDateTime(d, QTime(12, 0), berlin()), 50));
        days.insert(mondayFirst().startOfDay(d), 1);
    }
    return {points, days};
}

}  // namespace

TEST(AllHistoryTab, YearFiguresAndStreaksOfOneYear)
{
    struct Case {
        const char* name;
        QDate first;
        QDate last;
        QDate today;
        int year;
        qint64 current;
        qint64 longest;
    };
    const Case cases[] = {
        {"three days ending yesterday", {2025, 5, 29}, {2025, 5, 31}, {2025, 6, 1}, 0, 3, 3},
        {"three days ending two days ago", {2025, 5, 28}, {2025, 5, 30}, {2025, 6, 1}, 0, 0, 3},
        {"28 Dec to 3 Jan, all time", {2024, 12, 28}, {2025, 1, 3}, {2025, 1, 3}, 0, 7, 7},
        {"28 Dec to 3 Jan, the new year", {2024, 12, 28}, {2025, 1, 3}, {2025, 1, 3}, 2025, 3, 3},
        {"28 Dec to 3 Jan, the old year", {2024, 12, 28}, {2025, 1, 3}, {2025, 1, 3}, 2024, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [points, days] = everyDay(c.first, c.last);
        const Year y = AllHistoryTabViewModel::computeYearAggregates(c.year, points, days, mondayFirst(), c.today);
        EXPECT_EQ(y.currentStreak, c.current);
        EXPECT_EQ(y.longestStreak, c.longest);
    }

    // Means divide integer sums; time per day divides by the year's active
    // days of the daily counts, not by the points' days; the entries are the
    // year's points oldest first.
    const SessionPointList source = {
        point(berlinTime(2025, 3, 2, 9), 41, 90, 30), point(berlinTime(2025, 3, 1, 9), 40, 100, 90),
        point(berlinTime(2024, 12, 31, 23, 30), 70, 80, 60),  // 2024 in Berlin, 2024 in UTC too
        point(berlinTime(2025, 1, 1, 0, 30), 30, 70, 60),     // 2025 in Berlin, 2024 in UTC
    };
    const SessionStore::DailyCounts activity = {{mondayFirst().startOfDay(QDate(2025, 3, 1)), 2},
                                                {mondayFirst().startOfDay(QDate(2025, 1, 1)), 1}};
    const Year y = AllHistoryTabViewModel::computeYearAggregates(2025, source, activity, mondayFirst(), {2025, 6, 1});
    EXPECT_EQ(y.sessionCount, 3);
    EXPECT_EQ(y.bestWpm, 41);
    EXPECT_DOUBLE_EQ(y.avgWpm, 111.0 / 3);
    EXPECT_DOUBLE_EQ(y.avgAccuracy, 260.0 / 3);
    EXPECT_DOUBLE_EQ(y.avgTimePerDay, 180.0 / 2);
    EXPECT_EQ(y.entries, (ChartEntryList{{berlinTime(2025, 1, 1, 0, 30), 30, 70},
                                         {berlinTime(2025, 3, 1, 9), 40, 100},
                                         {berlinTime(2025, 3, 2, 9), 41, 90}}));
    ASSERT_TRUE(y.chartData);
    EXPECT_EQ(y.chartData, ProfileChartData::buildFromSource(source.mid(0, 2) + source.mid(3), mondayFirst()));

    // Points without an active day of their year: no time per day.
    const Year noDays =
        AllHistoryTabViewModel::computeYearAggregates(2024, source, activity, mondayFirst(), {2025, 6, 1});
    EXPECT_EQ(noDays.sessionCount, 1);
    EXPECT_EQ(noDays.avgTimePerDay, 0);
    const Year none =
        AllHistoryTabViewModel::computeYearAggregates(2020, source, activity, mondayFirst(), {2025, 6, 1});
    EXPECT_EQ(none, Year{});
}

TEST(AllHistoryTab, EmptyProfile)
{
    TabFixture f;
    f.s.seal();
    f.tab->setCurrentStreak(5);
    bool done = false;
    f.tab->reloadFromStore(*f.s.store, [&] { done = true; });
    EXPECT_FALSE(done);
    f.tasks.completeAll();  // the reads, then the precomputation and the year
    EXPECT_TRUE(done);
    EXPECT_EQ(f.tab->totalSessionCount(), 0);
    EXPECT_EQ(f.tab->allAvgWpm(), 0);
    EXPECT_TRUE(f.tab->activityData().isEmpty());
    EXPECT_EQ(f.tab->activeDays(), 0);
    EXPECT_EQ(f.tab->bestDayCount(), 0);
    EXPECT_EQ(f.tab->currentStreak(), 0);
    EXPECT_EQ(f.tab->yearAggregateCache().keys(), (QList<int>{0, 2025}));
    for (const Year& y : f.tab->yearAggregateCache())
        EXPECT_EQ(y, Year{});
    EXPECT_FALSE(f.tab->allChartData());

    UserDefaults defaults;
    AppViewModel app(defaults);
    app.setCalendarYear(2023);
    f.tab->updateCalendarYears(app);
    EXPECT_TRUE(app.availableCalendarYears().isEmpty());
    EXPECT_EQ(app.calendarYear(), 0);
}

TEST(AllHistoryTab, CalendarYearsFollowTheActivity)
{
    TabFixture f;
    f.tab->setActivityData(
        {{berlinTime(2023, 4, 1, 0), 2}, {berlinTime(2025, 2, 1, 0), 3}, {berlinTime(2025, 2, 2, 0), 1}});
    EXPECT_EQ(f.tab->activityCount(0), 6);
    EXPECT_EQ(f.tab->activityCount(2025), 4);
    EXPECT_EQ(f.tab->activityCount(2024), 0);
    UserDefaults defaults;
    AppViewModel app(defaults);
    for (const auto& [selected, shown] : {std::pair{2024, 2025}, std::pair{2023, 2023}, std::pair{0, 0}}) {
        SCOPED_TRACE(selected);
        app.setCalendarYear(selected);
        f.tab->updateCalendarYears(app);
        EXPECT_EQ(app.availableCalendarYears(), (QList<int>{2025, 2023}));
        EXPECT_EQ(app.calendarYear(), shown);
    }
}

TEST(AllHistoryTab, AnEqualActivityMapNotifiesNobody)
{
    TabFixture f;
    const SessionStore::DailyCounts activity = {{berlinTime(2025, 2, 1, 0), 3}, {berlinTime(2025, 2, 2, 0), 1}};
    ChangeLog changes(*f.tab);
    f.tab->setActivityData(activity);
    EXPECT_EQ(changes.take(), (QStringList{"activityData", "activeDays", "bestDayCount"}));
    f.tab->setActivityData(SessionStore::DailyCounts(activity));
    EXPECT_EQ(changes.take(), QStringList());
    EXPECT_EQ(f.tab->activeDays(), 2);
    EXPECT_EQ(f.tab->bestDayCount(), 3);
    // Another map of the same size and best day: only the map notifies.
    f.tab->setActivityData({{berlinTime(2025, 3, 1, 0), 1}, {berlinTime(2025, 3, 2, 0), 3}});
    EXPECT_EQ(changes.take(), QStringList{"activityData"});
}

TEST(AllHistoryTab, YearLoadsAndTheCache)
{
    TabFixture f;
    f.tab->setAllChartSource({point(berlinTime(2025, 3, 1, 9), 50), point(berlinTime(2024, 3, 1, 9), 30),
                              point(berlinTime(2024, 3, 2, 9), 32)});

    // 2024, then 2025 before the first returns: 2025 is shown, both cached.
    f.tab->loadYear(2024);
    f.tab->loadYear(2025);
    ASSERT_EQ(f.tasks.size(), 2u);
    EXPECT_EQ(f.tasks.priority(0), TaskPriority::userInitiated);
    f.tasks.complete(1);
    f.tasks.complete(0);
    EXPECT_EQ(f.tab->yearSessionCount(), 1);
    EXPECT_EQ(f.tab->yearBestWpm(), 50);
    EXPECT_EQ(f.tab->yearAggregateCache().keys(), (QList<int>{2024, 2025}));

    // A cached year shows within the call.
    ChangeLog changes(*f.tab);
    f.tab->loadYear(2024);
    EXPECT_EQ(f.tasks.size(), 2u);
    EXPECT_EQ(f.tab->yearSessionCount(), 2);
    EXPECT_DOUBLE_EQ(f.tab->yearAvgWpm(), 31);
    EXPECT_EQ(f.tab->allChartEntries().size(), 2);
    EXPECT_EQ(changes.take(),
              (QStringList{"yearSessionCount", "yearBestWpm", "yearAvgWpm", "allChartData", "allChartEntries"}));

    // A precomputation overtakes a year load: the load fills the cache only.
    f.tab->loadYear(2023);
    f.tab->precomputeYearAggregates();
    f.tasks.complete(2);
    EXPECT_EQ(f.tab->yearSessionCount(), 2);
    EXPECT_TRUE(f.tab->yearAggregateCache().contains(2023));
    // The precomputation replaces the cache with every year that has points,
    // year 0 and the current year; it shows nothing.
    f.tasks.complete(3);
    EXPECT_EQ(f.tab->yearAggregateCache().keys(), (QList<int>{0, 2024, 2025}));
    EXPECT_EQ(f.tab->yearAggregateCache().value(0).sessionCount, 3);
    EXPECT_EQ(f.tab->yearSessionCount(), 2);
}

TEST(AllHistoryTab, StaleYearWorkStaysOutOfANewerCache)
{
    TabFixture f;
    f.tab->setAllChartSource({point(berlinTime(2025, 3, 1, 9), 50)});
    f.tab->precomputeYearAggregates();
    f.tab->loadYear(2024);
    // New figures: the cache is emptied and computed again from them.
    f.tab->clearYearAggregateCache();
    f.tab->setAllChartSource({point(berlinTime(2025, 3, 1, 9), 50), point(berlinTime(2025, 3, 2, 9), 60)});
    f.tab->precomputeYearAggregates();
    f.tasks.complete(2);
    f.tasks.complete(1);
    f.tasks.complete(0);
    EXPECT_EQ(f.tab->yearAggregateCache().keys(), (QList<int>{0, 2025}));
    EXPECT_EQ(f.tab->yearAggregateCache().value(0).sessionCount, 2);
}

TEST(AllHistoryTab, ReloadFromTheStore)
{
    for (bool olderLast : {true, false}) {
        SCOPED_TRACE(olderLast ? "the older reload finishes last" : "the older reload finishes first");
        TabFixture f;
        // The history as a reload started before a deletion reads it.
        GuardedStore before;
        const auto save = [&](const QDateTime& date, qint64 wpm, const QString& wordSet = QStringLiteral("en_1k")) {
            const SessionResult r = resultAt(date.toUTC(), wpm, wordSet);
            f.s.save(r);
            before.save(r);
            return r.id;
        };
        save(berlinTime(2023, 5, 1, 9), 40);
        save(berlinTime(2023, 5, 1, 10), 44);
        const QUuid deleted = save(berlinTime(2025, 5, 31, 9), 90);
        save(berlinTime(2025, 6, 1, 8), 50, QStringLiteral("learn"));
        f.s.seal();
        before.seal();
        onWorker([&] {
            f.s.store->deleteSession(deleted);
            return 0;
        });
        f.tab->setAllBestWpm(120);  // the window model's, by its own rule
        f.tab->loadYear(2023);
        f.tasks.complete(0);

        // The older reload applying last would bring the deleted session back.
        // Both callers hear when the newest figures are in.
        bool olderDone = false;
        bool newerDone = false;
        f.tab->reloadFromStore(*before.store, [&] { olderDone = true; });
        f.tab->reloadFromStore(*f.s.store, [&] { newerDone = true; });
        f.tasks.complete(olderLast ? 2 : 1);
        f.tasks.complete(olderLast ? 1 : 2);
        EXPECT_TRUE(olderDone);
        EXPECT_TRUE(newerDone);
        EXPECT_EQ(f.tab->totalSessionCount(), 3);
        EXPECT_DOUBLE_EQ(f.tab->allAvgWpm(), 134.0 / 3);
        EXPECT_EQ(f.tab->allChartSource().size(), 3);
        EXPECT_EQ(f.tab->activeDays(), 2);
        EXPECT_EQ(f.tab->currentStreak(), 1);
        EXPECT_EQ(f.tab->allBestWpm(), 120);

        // The year shown stays the one last loaded, not the current one.
        f.tasks.completeAll();
        EXPECT_EQ(f.tab->yearSessionCount(), 2);
        EXPECT_DOUBLE_EQ(f.tab->yearAvgWpm(), 42);
        EXPECT_EQ(f.tab->yearAggregateCache().keys(), (QList<int>{0, 2023, 2025}));

        // Window figures applied meanwhile win over a reload started before.
        f.tab->reloadFromStore(*before.store);
        f.tab->noteWindowFiguresApplied();
        f.tab->setTotalSessionCount(7);
        f.tasks.completeAll();
        EXPECT_EQ(f.tab->totalSessionCount(), 7);
    }
}

TEST(AllHistoryTab, ModeFilterAndTheHistory)
{
    TabFixture f;
    const QUuid learnOnDay = f.saveAt(berlinTime(2025, 5, 10, 9), 40, QStringLiteral("learn"), QStringLiteral("en"));
    const QUuid practiceOnDay =
        f.saveAt(berlinTime(2025, 5, 10, 10), 50, QStringLiteral("fr_1k"), QStringLiteral("fr"));
    f.saveAt(berlinTime(2025, 5, 11, 9), 45, QStringLiteral("learn"), QStringLiteral("de"));
    f.s.seal();
    SessionFilterStore& filter = *f.tab->filter();

    // The languages offered are the last reload's: "de" is not among them.
    struct Case {
        QStringList offered;
        std::optional<QString> language;
    };
    for (const Case& c : {Case{{"en", "fr"}, "en"}, Case{{}, std::nullopt}, Case{{"de", "en"}, "de"}}) {
        SCOPED_TRACE(c.offered.join(',').toStdString());
        filter.setAvailableLanguages(c.offered);
        filter.setLanguageFilter(QStringLiteral("de"));
        filter.setLayoutFilter(QStringLiteral("qwerty_de"));
        filter.setLessonFilter(QStringLiteral("3"));
        filter.setDurationFilter(30);
        filter.setSortColumn(SortColumn::wpm);
        filter.setDateFilter(berlinTime(2025, 5, 10, 15));
        const qint64 version = filter.filterVersion();
        f.tab->applyModeFilter(SessionModeFilter::learn);
        EXPECT_EQ(filter.modeFilter(), SessionModeFilter::learn);
        EXPECT_EQ(filter.languageFilter(), c.language);
        EXPECT_FALSE(filter.layoutFilter() || filter.lessonFilter() || filter.durationFilter());
        EXPECT_TRUE(filter.dateFilter());
        EXPECT_EQ(filter.sortColumn(), SortColumn::wpm);
        EXPECT_EQ(filter.filterVersion(), version + 1);  // reloaded
    }

    // A chosen day shows both modes of that day; the menus still follow the
    // mode: learn languages only.
    filter.setLanguageFilter(std::nullopt);
    f.tab->reloadHistory();
    f.tasks.complete(f.tasks.size() - 1);
    EXPECT_EQ(idsOf(filter.sessions()), (QList<QUuid>{practiceOnDay, learnOnDay}));
    EXPECT_EQ(filter.availableLanguages(), (QStringList{"de", "en"}));
    EXPECT_EQ(filter.availableLessons(), QStringList{"unknown"});

    // Without a session store nothing is read.
    f.tab->setSessionStore(nullptr);
    const size_t jobs = f.tasks.size();
    f.tab->reloadHistory();
    f.tab->reloadTrends();
    EXPECT_EQ(f.tasks.size(), jobs);
}

TEST(AllHistoryTab, OwnsItsStoresAndReloadsItsTrends)
{
    TabFixture f;
    const QUuid recent = f.saveAt(berlinTime(2025, 5, 20, 9));
    f.s.seal();
    TrendsStore* trends = f.tab->trends();
    SessionFilterStore* filter = f.tab->filter();
    ASSERT_TRUE(trends && filter);
    EXPECT_EQ(trends->parent(), f.tab.get());
    EXPECT_EQ(filter->parent(), f.tab.get());

    f.tab->setActivityData({{berlinTime(2025, 5, 20, 0), 1}});
    f.tab->reloadTrends();
    EXPECT_EQ(trends->version(), 1);
    ASSERT_EQ(f.tasks.size(), 1u);
    EXPECT_EQ(f.tasks.priority(0), TaskPriority::utility);
    f.tasks.complete(0);
    EXPECT_EQ(idsOf(trends->sessions()), QList<QUuid>{recent});

    // Another store replaces them, notifying once; the same one or none
    // changes nothing.
    ChangeLog changes(*f.tab);
    TrendsStore other;
    f.tab->setTrends(&other);
    f.tab->setTrends(&other);
    f.tab->setTrends(nullptr);
    EXPECT_EQ(changes.take(), QStringList{"trends"});
}
