#pragma once

#include "settings/SpeedUnit.h"
#include "stats/views/OnViewSession.h"

#include <QList>
#include <QMetaObject>
#include <QWidget>
#include <array>

namespace tavlo {

class LearnSessionHistoryView;

class ChartProgressSectionView;
class CourseDetailPanelView;
class CourseStageRowView;
class FinalTestRowView;
class HeatmapSectionHeader;
class LearnOverviewSectionView;
class LearnProgressTilesColumn;
class ProfileViewModel;
class SessionStore;
class StatsHoverState;
class StatsTabShell;

// The Learn tab of the statistics window. Without learn progress and
// without learn sessions it shows only its empty state; else, in a
// scrolling column made the first time the content shows: OVERVIEW, the
// chart with the learn tiles at its right, COURSE PROGRESS (the 16 stage
// rows, GRADUATE and the Final Test row in a 310 px list beside the
// `CourseDetailPanelView`, which ends level with the list) and the learn
// history. Rows are
// made once and take new models in place; they share one hover state, a
// child of the tab. Each time the content shows, and whenever scrolling
// brings the course into view, a tab without a selected stage selects the
// current one. A later change of `scrollToTopRequest` scrolls to the top.
// The models and the store must outlive the tab. GUI thread.
class LearnProgressTab final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBlockGap = 12;
    static constexpr int kRightColumnWidth = 230;
    static constexpr int kCourseListWidth = 310;
    // The smallest change of the list's height the detail column follows.
    static constexpr qreal kHeightTolerance = 4;
    static constexpr int kDetailCardHeight = 140;
    static constexpr int kDetailHeaderHeight = 22;

    LearnProgressTab(ProfileViewModel& viewModel, SessionStore& sessionStore, OnViewSession onViewSession,
                     SpeedUnit speedUnit, QWidget* parent = nullptr);
    ~LearnProgressTab() override;

    SpeedUnit speedUnit() const { return speedUnit_; }
    // Hands the unit to every part that shows a speed, keeping all else.
    void setSpeedUnit(SpeedUnit unit);

    StatsTabShell* shell() const { return shell_; }
    StatsHoverState& hoverState() const { return *hover_; }
    // None until the content first shows.
    LearnOverviewSectionView* overview() const { return overview_; }
    ChartProgressSectionView* chartSection() const { return chart_; }
    LearnProgressTilesColumn* tilesColumn() const { return tiles_; }
    QWidget* courseSection() const { return course_; }
    HeatmapSectionHeader* heatmapHeader() const { return heatHeader_; }
    QWidget* courseList() const { return list_; }
    QWidget* detailColumn() const { return detail_; }
    CourseDetailPanelView* detailPanel() const { return detailPanel_; }
    LearnSessionHistoryView* historySection() const { return history_; }
    CourseStageRowView* stageRow(int index) const { return rows_.at(index); }
    FinalTestRowView* finalTestRow() const { return finalRow_; }
    // The list height the detail column follows (0: not measured yet).
    qreal courseStageListHeight() const { return listHeight_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followContent();
    void buildSections();
    QWidget* buildCourseSection();
    QWidget* buildCourseList();
    void refreshRows();
    void refreshHeatHeader();
    void selectDefaultStageIfNone();
    void courseMaybeInView();
    void takeListHeight();
    void contentCameOnScreen();
    void dropReactions();

    ProfileViewModel& viewModel_;
    SessionStore& sessionStore_;
    OnViewSession onViewSession_;
    SpeedUnit speedUnit_;
    StatsHoverState* hover_;
    StatsTabShell* shell_;
    LearnOverviewSectionView* overview_ = nullptr;
    ChartProgressSectionView* chart_ = nullptr;
    LearnProgressTilesColumn* tiles_ = nullptr;
    QWidget* course_ = nullptr;
    HeatmapSectionHeader* heatHeader_ = nullptr;
    QWidget* list_ = nullptr;
    QWidget* detail_ = nullptr;
    CourseDetailPanelView* detailPanel_ = nullptr;
    LearnSessionHistoryView* history_ = nullptr;
    std::array<CourseStageRowView*, 16> rows_{};
    FinalTestRowView* finalRow_ = nullptr;
    qreal listHeight_ = 0;
    QList<QMetaObject::Connection> reactions_;
};

}  // namespace tavlo
