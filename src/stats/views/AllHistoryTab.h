#pragma once

#include "settings/SpeedUnit.h"
#include "stats/ChartScopeStats.h"
#include "stats/models/ProfileChartData.h"
#include "stats/models/StatsVocabulary.h"
#include "stats/views/ChartProgressSectionView.h"
#include "stats/views/OnViewSession.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace tavlo {

class AppViewModel;
class CalendarHoverState;
class LearnProgressTilesColumn;
class ProfileViewModel;
class ScopeStatsColumn;
class SessionHistoryView;
class SessionStore;
class StatsTabShell;
class StreaksSectionView;
class TrendsSectionView;

// How the All history tab makes its sections; each empty one makes the
// real view. Tests pass their own.
struct AllHistoryTabFactories {
    std::function<TrendsSectionView*(ProfileViewModel&, int blockGap)> trends;
    std::function<ChartProgressSectionView*(const ChartEntryList&, const ChartProgressSectionView::OwnerSeries&,
                                            int blockGap, SpeedUnit, ChartScopePeriod, int rightColumnWidth,
                                            ScopeStatsColumn* rightColumn, const ChartProgressSectionOptions&)>
        chart;
    std::function<LearnProgressTilesColumn*(const ChartScopeStats&, ChartScopePeriod, int blockGap, SpeedUnit)>
        tilesColumn;
    std::function<StreaksSectionView*(ProfileViewModel&, AppViewModel&, int blockGap, CalendarHoverState*)> streaks;
    std::function<SessionHistoryView*(ProfileViewModel&, SessionStore&, OnViewSession, SpeedUnit)> history;
};

// The All history tab of the statistics window. Without sessions
// (`totalSessionCount` 0) it shows only its empty state; else, in a
// scrolling column, the trends, the chart with the progress tiles at its
// right (230 wide), the streaks with the calendar and the session history,
// made the first time the content shows. It holds no figures: the sections
// follow their models, and the tab hands on the chart's entries, the chart
// period (written back when the chart picks one) and the speed unit.
//
// While the content shows (and only then) it keeps the calendar years in
// step: at each showing and at every change of `activityData` it runs
// `updateCalendarYears`, at every change of the settings' `calendarYear`
// it loads that year, and at every change of `scrollToTopRequest` it
// scrolls to the top; none of them for the values found at a showing.
// The models and the store must outlive the tab. GUI thread.
class AllHistoryTab final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRightColumnWidth = 230;

    AllHistoryTab(ProfileViewModel& viewModel, AppViewModel& appViewModel, SessionStore& sessionStore,
                  OnViewSession onViewSession, int blockGap, AllHistoryTabFactories factories = {},
                  QWidget* parent = nullptr);
    ~AllHistoryTab() override;

    StatsTabShell* shell() const { return shell_; }
    // None until the content first shows.
    TrendsSectionView* trendsSection() const { return trends_; }
    ChartProgressSectionView* chartSection() const { return chart_; }
    LearnProgressTilesColumn* tilesColumn() const { return tiles_; }
    StreaksSectionView* streaksSection() const { return streaks_; }
    SessionHistoryView* historySection() const { return history_; }
    CalendarHoverState* calendarHover() const { return calendarHover_; }

private:
    void followSessionCount();
    void buildSections();
    void contentCameOnScreen();
    void dropReactions();

    ProfileViewModel& viewModel_;
    AppViewModel& appViewModel_;
    SessionStore& sessionStore_;
    OnViewSession onViewSession_;
    int blockGap_;
    AllHistoryTabFactories factories_;
    StatsTabShell* shell_;
    CalendarHoverState* calendarHover_;
    TrendsSectionView* trends_ = nullptr;
    ChartProgressSectionView* chart_ = nullptr;
    LearnProgressTilesColumn* tiles_ = nullptr;
    StreaksSectionView* streaks_ = nullptr;
    SessionHistoryView* history_ = nullptr;
    // The reactions of the shown content.
    QList<QMetaObject::Connection> reactions_;
};

}  // namespace tavlo
