// The frame of the statistics tabs and the All history tab: which page
// shows, the sections in order, the reactions of the shown content
// (calendar years, year loads, scroll to top) and when they do not run,
// over the real window model.
#include "StatsTabsTestSupport.h"

#include "kit/StatsEmptyState.h"
#include "stats/views/AllHistoryTab.h"
#include "stats/views/ChartProgressSectionView.h"
#include "stats/views/LearnProgressTilesColumn.h"
#include "stats/views/SessionHistoryView.h"
#include "stats/views/StreaksSectionView.h"
#include "stats/views/TrendsSectionView.h"

#include <QSignalSpy>
#include <QStackedLayout>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// A trends section tall enough to scroll the tab.
class TallTrends final : public TrendsSectionView {
public:
    // The tab is shown 400 high by default, so a section fixed at 2000 leaves a scroll range well
    // beyond the 600 that the scroll test moves to.
    TallTrends(ProfileViewModel& vm, int gap) : TrendsSectionView(vm, gap) { setFixedHeight(2000); }
};

// Replaces the trends factory alone; the other sections keep whatever a default
// AllHistoryTabFactories gives.
AllHistoryTabFactories tallFactories()
{
    AllHistoryTabFactories f;
    f.trends = [](ProfileViewModel& vm, int gap) { return new TallTrends(vm, gap); };
    return f;
}

// Two sessions in 2024, three in 2025 ("now" is June 2025).
QList<SessionResult> twoYears()
{
    // The split is what later checks count on: 2 sessions for 2024, 3 for 2025 and 5 in all.
    // Adding or moving one means changing those numbers too.
    return {practiceAt(berlinTime(2024, 3, 1), 40), practiceAt(berlinTime(2024, 3, 2), 42),
            practiceAt(berlinTime(2025, 5, 1), 50), practiceAt(berlinTime(2025, 5, 2), 52),
            practiceAt(berlinTime(2025, 5, 3), 54)};
}

// The tab is a member of the derived struct, so it is destroyed before the model, settings and
// store of the base fixtures that it was built over.
struct AllHistoryFixture : TabsFixture {
    std::unique_ptr<AllHistoryTab> tab;

    // Showing the tab also delivers posted events, so what appearing sets off on the GUI thread
    // has run on return, while held tasks still wait for completeAll. State set before this call
    // tests what the tab picks up at first showing; state set after it tests its reactions.
    AllHistoryTab& build(AllHistoryTabFactories factories = {})
    {
        tab = std::make_unique<AllHistoryTab>(*model, app, *s.store, onViewSession(), 12, std::move(factories));
        showAt(*tab);
        return *tab;
    }
    AllHistoryTabViewModel& history() const { return model->allHistory(); }
    // A running total, so tests take its value first and compare the difference.
    qint64 yearLoads() const { return history().yearLoadCount(); }
};

}  // namespace

TEST(StatsTabShell, PagesTheContentColumnAndTheAppearSignal)
{
    StatsTabShell shell(QStringLiteral("calendar"), QStringLiteral("Title"), QStringLiteral("Message"));
    QSignalSpy shown(&shell, &StatsTabShell::contentShown);
    const auto* pages = static_cast<QStackedLayout*>(shell.layout());
    // The empty state is looked up among the descendants of the current page because it need not
    // be the page itself.
    EXPECT_EQ(pages->currentWidget()->findChild<StatsEmptyState*>(), shell.emptyState());
    EXPECT_FALSE(shell.isContentShown());

    // Emitted each time the content takes over, and only then.
    const std::pair<bool, int> steps[] = {{false, 0}, {true, 1}, {true, 1}, {false, 1}, {true, 2}};
    // The opening false hides what is already hidden and emits nothing. The second true in a row
    // leaves the count at 1, hiding keeps it there, and only the true after that hide raises it to
    // 2.
    for (const auto& [show, emissions] : steps) {
        shell.showContent(show);
        EXPECT_EQ(pages->currentWidget() == shell.scrollArea(), show);
        EXPECT_EQ(shown.count(), emissions);
    }

    QScrollArea& area = *shell.scrollArea();
    EXPECT_EQ(area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(area.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(area.widgetResizable());
    EXPECT_EQ(shell.contentLayout()->spacing(), 24);
    EXPECT_EQ(shell.contentLayout()->contentsMargins(), QMargins(34, 4, 34, 20));

    // Sections stack in order at the top; the tab scrolls back at once.
    auto* first = new QWidget;
    // Fixed heights make the positions below computable: 4 + 900 + 24 + 900 + 20 = 1848 in a
    // window 300 high, so the bar can really reach 700.
    first->setFixedHeight(900);
    auto* second = new QWidget;
    second->setFixedHeight(900);
    shell.addSection(first);
    shell.addSection(second);
    EXPECT_EQ(sectionsOf(shell), (QList<QWidget*>{first, second}));
    showAt(shell, {800, 300});
    EXPECT_EQ(first->y(), 4);
    // Top margin, first section and spacing: 928.
    EXPECT_EQ(second->y(), 4 + 900 + 24);
    // The 34 margins on both sides leave 732; hidden scroll bars take no width.
    EXPECT_EQ(first->width(), 800 - 68);
    scrollBarOf(shell).setValue(700);
    shell.scrollToTop();
    EXPECT_EQ(scrollBarOf(shell).value(), 0);
}

TEST(AllHistoryStatsTab, WithoutSessionsOnlyTheEmptyStateAndNoYearWork)
{
    AllHistoryFixture f;
    f.loadHistory({});
    // 2023 and 1999 are markers that no session backs, so a recomputation of the years would show
    // as a changed value.
    f.app.setCalendarYear(2023);
    f.app.setAvailableCalendarYears({1999});
    // Both counters are read after the setup, so only work caused by the tab or by the later
    // changes can move them.
    const qint64 loads = f.yearLoads();
    const size_t tasks = f.tasks.size();

    AllHistoryTab& tab = f.build();
    EXPECT_FALSE(tab.shell()->isContentShown());
    EXPECT_TRUE(sectionsOf(*tab.shell()).isEmpty());
    // The sections are not built ahead of the content.
    EXPECT_EQ(tab.trendsSection(), nullptr);

    // Nothing the content would react to reaches the years meanwhile.
    f.history().setActivityData({{berlinTime(2025, 5, 1, 0), 1}});
    f.app.setCalendarYear(2024);
    f.model->setScrollToTopRequest(5);
    EXPECT_EQ(f.app.availableCalendarYears(), QList<int>{1999});
    // 2024 stays although the list holds only 1999: without content, the choice is not corrected.
    EXPECT_EQ(f.app.calendarYear(), 2024);
    EXPECT_EQ(f.yearLoads(), loads);
    EXPECT_EQ(f.tasks.size(), tasks);
}

TEST(AllHistoryStatsTab, SectionsInOrderWithTheirInputs)
{
    AllHistoryFixture f;
    f.loadHistory(twoYears());
    // Period and unit are set before the tab exists, so the sections must read them when built
    // rather than wait for a change signal.
    f.model->setAllHistoryChartPeriod(ChartScopePeriod::month);
    f.app.setSpeedUnit(SpeedUnit::cpm);
    AllHistoryTab& tab = f.build();

    ASSERT_TRUE(tab.shell()->isContentShown());
    ASSERT_NE(tab.historySection(), nullptr);
    EXPECT_EQ(sectionsOf(*tab.shell()),
              (QList<QWidget*>{tab.trendsSection(), tab.chartSection(), tab.streaksSection(), tab.historySection()}));
    EXPECT_EQ(tab.trendsSection()->blockGap(), 12);
    ChartProgressSectionView& chart = *tab.chartSection();
    EXPECT_EQ(chart.rightColumn(), tab.tilesColumn());
    EXPECT_EQ(tab.tilesColumn()->width(), 230);
    EXPECT_EQ(chart.chartEntries(), f.history().allChartEntries());
    EXPECT_EQ(chart.period(), ChartScopePeriod::month);
    EXPECT_EQ(chart.speedUnit(), SpeedUnit::cpm);
    EXPECT_EQ(tab.tilesColumn()->period(), ChartScopePeriod::month);
    // The tiles show the figures the section computed for its scope.
    ASSERT_TRUE(chart.cachedKey());
    EXPECT_EQ(tab.tilesColumn()->stats(), chart.cachedStats());
    EXPECT_GT(tab.tilesColumn()->stats().sessionCount, 0);
    EXPECT_EQ(tab.tilesColumn()->blockGap(), 12);
    // The hover state is the tab's, with no day, and outlives the section.
    EXPECT_EQ(tab.streaksSection()->calendarHover(), tab.calendarHover());
    EXPECT_EQ(tab.calendarHover()->parent(), &tab);
    EXPECT_FALSE(tab.calendarHover()->hoveredDay());
    EXPECT_EQ(&tab.streaksSection()->appViewModel(), &f.app);
    EXPECT_EQ(tab.historySection()->sessionStore(), f.s.store.get());
    EXPECT_EQ(tab.historySection()->speedUnit(), SpeedUnit::cpm);
    // Only the id is filled in, since the fixture's callback records nothing else.
    SessionResult opened;
    opened.id = QUuid::createUuid();
    tab.historySection()->onViewSession()(opened);
    EXPECT_EQ(f.opened, QList<QUuid>{opened.id});

    // The chart's entries follow the shown year; the unit follows the
    // settings, in place.
    f.app.setCalendarYear(2024);
    // The year's entries arrive with the held load; before it runs, the chart cannot show the two
    // sessions of 2024.
    f.tasks.completeAll();
    EXPECT_EQ(f.history().allChartEntries().size(), 2);
    EXPECT_EQ(chart.chartEntries(), f.history().allChartEntries());
    f.app.setSpeedUnit(SpeedUnit::wpm);
    EXPECT_EQ(chart.speedUnit(), SpeedUnit::wpm);
    EXPECT_EQ(tab.tilesColumn()->speedUnit(), SpeedUnit::wpm);
    EXPECT_EQ(tab.historySection()->speedUnit(), SpeedUnit::wpm);
    // The same object as before, so the year and unit changes did not replace the section.
    EXPECT_EQ(f.tab->chartSection(), &chart);
}

TEST(AllHistoryStatsTab, TheCalendarYearsFollowTheShowingAndTheActivity)
{
    AllHistoryFixture f;
    f.loadHistory(twoYears());
    // Runs what the first load left held, so later completeAll calls run only the loads caused
    // here.
    f.tasks.completeAll();
    // A chosen year without activity moves to the newest, which then loads.
    f.app.setCalendarYear(2023);
    f.app.setAvailableCalendarYears({});
    const qint64 loads = f.yearLoads();
    f.build();
    EXPECT_EQ(f.app.availableCalendarYears(), (QList<int>{2025, 2024}));
    EXPECT_EQ(f.app.calendarYear(), 2025);
    // Moving from 2023 to 2025 costs a single load, although both the list and the choice changed.
    EXPECT_EQ(f.yearLoads(), loads + 1);
    f.tasks.completeAll();
    EXPECT_EQ(f.history().yearSessionCount(), 3);

    // Once: only a changed activity runs it again.
    f.app.setAvailableCalendarYears({1999});
    // An equal copy is no change, so the 1999 marker survives.
    f.history().setActivityData(SessionStore::DailyCounts(f.history().activityData()));
    EXPECT_EQ(f.app.availableCalendarYears(), QList<int>{1999});
    f.history().setActivityData({{berlinTime(2022, 1, 5, 0), 1}, {berlinTime(2024, 3, 1, 0), 1}});
    EXPECT_EQ(f.app.availableCalendarYears(), (QList<int>{2024, 2022}));
    // 2025 lost its activity: the newest year left is chosen and loaded.
    EXPECT_EQ(f.app.calendarYear(), 2024);
    EXPECT_EQ(f.yearLoads(), loads + 2);
    f.tasks.completeAll();
    // The count comes from the stored sessions, two in 2024, not from the activity just set, which
    // has a single one for that year.
    EXPECT_EQ(f.history().yearSessionCount(), 2);
}

TEST(AllHistoryStatsTab, EachChangedCalendarYearLoadsOnce)
{
    AllHistoryFixture f;
    f.loadHistory(twoYears());
    f.app.setCalendarYear(0);
    f.build();
    f.tasks.completeAll();
    struct Case {
        int year;
        int loads;
        qint64 sessions;
    };
    // Each row starts from the year the row before left. Repeating 2024 loads nothing, and year 0
    // covers the whole history: 2 + 3 = 5.
    const Case cases[] = {{2024, 1, 2}, {2024, 0, 2}, {0, 1, 5}, {2025, 1, 3}, {0, 1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        const qint64 before = f.yearLoads();
        f.app.setCalendarYear(c.year);
        EXPECT_EQ(f.yearLoads(), before + c.loads);
        // The count is checked only after the held load has run; until then it may still belong to
        // the previous year.
        f.tasks.completeAll();
        EXPECT_EQ(f.history().yearSessionCount(), c.sessions);
    }
}

TEST(AllHistoryStatsTab, ScrollToTopOnlyForAChangeWhileTheContentShows)
{
    AllHistoryFixture f;
    f.loadHistory(twoYears());
    f.model->setScrollToTopRequest(3);
    AllHistoryTab& tab = f.build(tallFactories());
    QScrollBar& bar = scrollBarOf(*tab.shell());
    // A bar clamps its value to its maximum, so with a shorter range the 600 below would not be
    // reached.
    ASSERT_GT(bar.maximum(), 600);

    bar.setValue(600);
    // Request 3 was already set before the tab was built, so repeating it is no change and the
    // position stays.
    f.model->setScrollToTopRequest(3);
    EXPECT_EQ(bar.value(), 600);
    f.model->setScrollToTopRequest(4);
    EXPECT_EQ(bar.value(), 0);

    // Emptied, a request does nothing, and showing the content again is no
    // request either.
    bar.setValue(600);
    // Only the count changes, which swaps the page but keeps the sections and the bar, so the
    // position of 600 can be compared afterwards.
    f.history().setTotalSessionCount(0);
    EXPECT_FALSE(tab.shell()->isContentShown());
    f.model->setScrollToTopRequest(5);
    f.history().setTotalSessionCount(5);
    EXPECT_TRUE(tab.shell()->isContentShown());
    EXPECT_EQ(bar.value(), 600);
    // Request 5, made while hidden, was dropped rather than kept for later; the next change
    // scrolls again.
    f.model->setScrollToTopRequest(6);
    EXPECT_EQ(bar.value(), 0);
}

TEST(AllHistoryStatsTab, APickedPeriodGoesThroughTheModelToTheTiles)
{
    AllHistoryFixture f;
    f.loadHistory(twoYears());
    AllHistoryTab& tab = f.build();
    QSignalSpy written(f.model.get(), &ProfileViewModel::allHistoryChartPeriodChanged);
    Q_EMIT tab.chartSection()->periodPicked(ChartScopePeriod::week);
    // One write for one pick: the model's answer to the section is not written back as another
    // pick.
    EXPECT_EQ(written.count(), 1);
    EXPECT_EQ(f.model->allHistoryChartPeriod(), ChartScopePeriod::week);
    EXPECT_EQ(tab.chartSection()->period(), ChartScopePeriod::week);
    EXPECT_EQ(tab.tilesColumn()->period(), ChartScopePeriod::week);
    // The model's period, whoever set it.
    f.model->setAllHistoryChartPeriod(ChartScopePeriod::today);
    EXPECT_EQ(tab.tilesColumn()->period(), ChartScopePeriod::today);
    // The Practice period is separate and keeps its value through both changes.
    EXPECT_EQ(f.model->practiceChartPeriod(), ChartScopePeriod::all);
}

TEST(AllHistoryStatsTab, TheFirstSessionBringsTheContentAndOneAppearReaction)
{
    AllHistoryFixture f;
    f.loadHistory({});
    f.tasks.completeAll();
    AllHistoryTab& tab = f.build();
    // Attached after the tab is shown, so it counts only appearances caused by the new session.
    QSignalSpy appeared(tab.shell(), &StatsTabShell::contentShown);
    ASSERT_FALSE(tab.shell()->isContentShown());
    EXPECT_TRUE(f.app.availableCalendarYears().isEmpty());

    // A failed assertion inside this helper ends the helper, not the test, so the checks below
    // would still run.
    f.addAndRefresh(practiceAt(berlinTime(2025, 5, 30), 61));
    EXPECT_EQ(f.history().totalSessionCount(), 1);
    EXPECT_TRUE(tab.shell()->isContentShown());
    EXPECT_EQ(appeared.count(), 1);
    EXPECT_EQ(sectionsOf(*tab.shell()).size(), 4);
    EXPECT_EQ(f.app.availableCalendarYears(), QList<int>{2025});
}
