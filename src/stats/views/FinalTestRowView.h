#pragma once

#include "model/LearnProgress.h"
#include "settings/SpeedUnit.h"
#include "stats/LearnCourseRules.h"
#include "stats/views/CourseListRowFrame.h"

#include <optional>

class QLabel;

namespace tavlo {

class StarRatingView;
class StatsLabel;

// The Final Test's tier as one symbol, 20 px wide: perfect "crown.fill" in
// learnAccent, honors "star.fill" in starCopper, passed a bold 9 px
// "checkmark" in completedGreen, else "checkmark.seal" in textUntyped at
// 0.5. Colours read at each paint. GUI thread.
class FinalTestStatusIcon final : public QWidget {
    Q_OBJECT
public:
    explicit FinalTestStatusIcon(FinalTestTier tier = FinalTestTier::none, QWidget* parent = nullptr);

    FinalTestTier tier() const { return tier_; }
    void setTier(FinalTestTier tier);
    QString symbolName() const;
    QColor symbolColor() const;

    QSize sizeHint() const override { return {20, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FinalTestTier tier_;
};

// The course list's last row. Locked while the language has no graduation
// state: the dim graduation cap and title and a lock, no figures, and a
// click changes nothing (hover still shows). Otherwise the tier icon, the
// title, the best speed and accuracy (each the history's above 0, else the
// stored mission's; the speed always shown from 1 on) and the stars. GUI
// thread.
class FinalTestRowView final : public CourseListRowFrame {
    Q_OBJECT
public:
    static constexpr qint64 kMissionIndex = 16;

    FinalTestRowView(std::optional<GraduationState> state,
                     std::optional<LearnProgressTabViewModel::LearnStageStats> liveStats, FinalTestTier tier,
                     ProfileViewModel& viewModel, StatsHoverState& hoverState, SpeedUnit speedUnit,
                     QWidget* parent = nullptr);

    // New inputs in place; repaints only what changed.
    void setInputs(const std::optional<GraduationState>& state,
                   const std::optional<LearnProgressTabViewModel::LearnStageStats>& liveStats, FinalTestTier tier);
    void setSpeedUnit(SpeedUnit unit);
    SpeedUnit speedUnit() const { return speedUnit_; }

    bool isLocked() const { return !state_.has_value(); }
    FinalTestRowFigures figures() const;
    FinalTestStatusIcon* statusIcon() const { return statusIcon_; }
    // The figures label, the stars and the lock as shown now.
    StatsLabel* figuresLabel() const { return figuresLabel_; }
    StarRatingView* stars() const { return stars_; }
    QWidget* lock() const { return lock_; }
    QWidget* cap() const { return cap_; }
    QWidget* title() const { return title_; }

protected:
    bool acceptsSelection() const override { return !isLocked(); }

private:
    void refresh();

    std::optional<GraduationState> state_;
    std::optional<LearnProgressTabViewModel::LearnStageStats> liveStats_;
    FinalTestTier tier_;
    SpeedUnit speedUnit_;
    QWidget* cap_;
    FinalTestStatusIcon* statusIcon_;
    QWidget* title_;
    StatsLabel* figuresLabel_;
    StarRatingView* stars_;
    QWidget* lock_;
};

}  // namespace tavlo
