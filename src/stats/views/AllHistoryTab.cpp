/*
 * Creates the tab's sections lazily and ties them to the view models. The constructor makes the
 * lasting connections first and then runs followSessionCount once, which builds the sections if
 * there are sessions and tells the shell which page to show. When the shell reports its content
 * shown, contentCameOnScreen adds a second set of connections, held in reactions_, which
 * dropReactions cuts again. Sections stay alive when the count falls back to 0, so the lasting
 * bindings test for a null pointer, not for the page in view.
 */
#include "stats/views/AllHistoryTab.h"

#include "appmodel/AppViewModel.h"
#include "db/SessionStore.h"
#include "platform/Localized.h"
#include "stats/models/ProfileViewModel.h"
#include "stats/views/ChartProgressSectionView.h"
#include "stats/views/LearnProgressTilesColumn.h"
#include "stats/views/SessionHistoryView.h"
#include "stats/views/StatsTabShell.h"
#include "stats/views/StreaksSectionView.h"
#include "stats/views/TrendsSectionView.h"

#include <QVBoxLayout>

namespace tavlo {
namespace {

// Fills the empty members and leaves the given ones alone, so that buildSections can call all five
// without testing them; calling an empty std::function would throw.
AllHistoryTabFactories withDefaults(AllHistoryTabFactories f)
{
    if (!f.trends)
        f.trends = [](ProfileViewModel& vm, int gap) { return new TrendsSectionView(vm, gap); };
    if (!f.chart)
        f.chart = [](const ChartEntryList& entries, const ChartProgressSectionView::OwnerSeries& series, int gap,
                     SpeedUnit unit, ChartScopePeriod period, int width, ScopeStatsColumn* column,
                     const ChartProgressSectionOptions& options) {
            return new ChartProgressSectionView(entries, series, gap, unit, period, width, column, options);
        };
    if (!f.tilesColumn)
        f.tilesColumn = [](const ChartScopeStats& stats, ChartScopePeriod period, int gap, SpeedUnit unit) {
            return new LearnProgressTilesColumn(stats, period, gap, unit);
        };
    if (!f.streaks)
        f.streaks = [](ProfileViewModel& vm, AppViewModel& app, int gap, CalendarHoverState* hover) {
            return new StreaksSectionView(vm, app, gap, hover);
        };
    if (!f.history)
        f.history = [](ProfileViewModel& vm, SessionStore& store, OnViewSession open, SpeedUnit unit) {
            return new SessionHistoryView(vm, store, std::move(open), unit);
        };
    return f;
}

}  // namespace

AllHistoryTab::AllHistoryTab(ProfileViewModel& viewModel, AppViewModel& appViewModel, SessionStore& sessionStore,
                             OnViewSession onViewSession, int blockGap, AllHistoryTabFactories factories,
                             QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      appViewModel_(appViewModel),
      sessionStore_(sessionStore),
      onViewSession_(std::move(onViewSession)),
      blockGap_(blockGap),
      factories_(withDefaults(std::move(factories))),
      shell_(
          new StatsTabShell(QStringLiteral("calendar"),
                            localized(QStringLiteral("profile.history.empty.title"), QStringLiteral("No sessions yet")),
                            localized(QStringLiteral("profile.history.empty.message"),
                                      QStringLiteral("Complete a session to start tracking your history.")),
                            this))
      // The section's calendars come and go; the hovered day stays the tab's.
      ,
      calendarHover_(new CalendarHoverState(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell_);

    AllHistoryTabViewModel& history = viewModel_.allHistory();
    // Connected before followSessionCount runs at the end, so a signal sent from within
    // showContent already finds its slot.
    connect(shell_, &StatsTabShell::contentShown, this, &AllHistoryTab::contentCameOnScreen);
    connect(&history, &AllHistoryTabViewModel::totalSessionCountChanged, this, &AllHistoryTab::followSessionCount);
    // The bindings of the sections, whichever page shows.
    connect(&history, &AllHistoryTabViewModel::allChartEntriesChanged, this, [this] {
        // Null until the first build. A change skipped here is not lost, because buildSections
        // reads the current entries itself.
        if (chart_)
            chart_->setEntries(viewModel_.allHistory().allChartEntries());
    });
    // Also closes the loop of a pick: the chart's periodPicked writes the model, the model
    // announces the change, and chart and tiles take the period from here.
    connect(&viewModel_, &ProfileViewModel::allHistoryChartPeriodChanged, this, [this] {
        const ChartScopePeriod period = viewModel_.allHistoryChartPeriod();
        if (chart_)
            chart_->setPeriod(period);
        if (tiles_)
            tiles_->setPeriod(period);
    });
    connect(&appViewModel_, &AppViewModel::speedUnitChanged, this, [this] {
        const SpeedUnit unit = appViewModel_.speedUnit();
        if (chart_)
            chart_->setSpeedUnit(unit);
        if (tiles_)
            tiles_->setSpeedUnit(unit);
        if (history_)
            history_->setSpeedUnit(unit);
    });
    // The signal reports later changes; this call handles the count found at construction.
    followSessionCount();
}

// Cuts the connections while the tab's members still exist. Left alone, they would last into the
// base class destructors, after reactions_ and the other members are gone.
AllHistoryTab::~AllHistoryTab()
{
    dropReactions();
}

// Going from 0 to 3 sessions builds the sections and shows them; 3 to 5 builds nothing; 5 to 0
// drops the reactions and shows the empty page; 0 to 1 then shows the old sections again. A set
// trends_ stands for "already built", as buildSections assigns it first.
void AllHistoryTab::followSessionCount()
{
    const bool hasSessions = viewModel_.allHistory().totalSessionCount() != 0;
    if (hasSessions && !trends_)
        buildSections();
    if (!hasSessions)
        dropReactions();
    shell_->showContent(hasSessions);
}

// The order of the addSection calls is the order handed to the shell. The tiles are made before
// the chart, which takes them as its right column and lays them out, so they are not added to the
// shell themselves.
void AllHistoryTab::buildSections()
{
    AllHistoryTabViewModel& history = viewModel_.allHistory();
    const SpeedUnit unit = appViewModel_.speedUnit();
    const ChartScopePeriod period = viewModel_.allHistoryChartPeriod();
    trends_ = factories_.trends(viewModel_, blockGap_);
    shell_->addSection(trends_);
    // Starts with empty stats; the chart section sets the real ones when it first computes its
    // scope.
    tiles_ = factories_.tilesColumn(ChartScopeStats{}, period, blockGap_, unit);
    // The model's allChartData is not always the series of these entries, so
    // the section builds its own.
    chart_ = factories_.chart(history.allChartEntries(), std::nullopt, blockGap_, unit, period, kRightColumnWidth,
                              tiles_, {&viewModel_.clock(), [vm = &viewModel_] { return vm->calendar(); }});
    connect(chart_, &ChartProgressSectionView::periodPicked, this,
            [this](ChartScopePeriod picked) { viewModel_.setAllHistoryChartPeriod(picked); });
    shell_->addSection(chart_);
    streaks_ = factories_.streaks(viewModel_, appViewModel_, blockGap_, calendarHover_);
    shell_->addSection(streaks_);
    history_ = factories_.history(viewModel_, sessionStore_, onViewSession_, unit);
    shell_->addSection(history_);
}

void AllHistoryTab::contentCameOnScreen()
{
    // A second showing without a drop in between would otherwise connect everything twice and run
    // each reaction twice.
    dropReactions();
    AllHistoryTabViewModel& history = viewModel_.allHistory();
    // Direct: a year moved by updateCalendarYears loads within that call.
    reactions_ << connect(&history, &AllHistoryTabViewModel::activityDataChanged, this,
                          [this] { viewModel_.allHistory().updateCalendarYears(appViewModel_); });
    reactions_ << connect(&appViewModel_, &AppViewModel::calendarYearChanged, this,
                          [this] { viewModel_.allHistory().loadYear(appViewModel_.calendarYear()); });
    reactions_ << connect(&viewModel_, &ProfileViewModel::scrollToTopRequestChanged, shell_,
                          &StatsTabShell::scrollToTop);
    // Must come after the connections: if this call moves the calendar year, calendarYearChanged
    // has to reach loadYear.
    history.updateCalendarYears(appViewModel_);
}

void AllHistoryTab::dropReactions()
{
    for (const QMetaObject::Connection& c : std::as_const(reactions_))
        disconnect(c);
    // Forgets the cut handles, so the next showing starts from an empty list.
    reactions_.clear();
}

}  // namespace tavlo
