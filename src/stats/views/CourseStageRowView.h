#pragma once

#include "settings/SpeedUnit.h"
#include "stats/LearnCourseRules.h"
#include "stats/views/CourseListRowFrame.h"
#include "stats/views/LessonLabelChips.h"

namespace tavlo {

class StarRatingView;
class StatsLabel;

// A course stage's status, 20 px wide: the current stage a 7 × 7
// learnAccent dot; a completed one a bold 9 px completedGreen checkmark,
// its number (10 px medium monospaced, textUntyped at 0.7) while hovered; a
// future one its number at 0.4; else a 7 × 7 ring stroked 1.5 at 0.5.
// GUI thread.
class StageStatusIcon final : public QWidget {
    Q_OBJECT
public:
    enum class Look { dot, checkmark, number, dimNumber, ring };

    explicit StageStatusIcon(QWidget* parent = nullptr);

    void setState(qint64 index, bool isCurrent, bool isCompleted, bool isFuture, bool isHovered);
    Look look() const;
    QString numberText() const { return QString::number(index_ + 1); }

    QSize sizeHint() const override { return {20, 12}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 index_ = 0;
    bool current_ = false;
    bool completed_ = false;
    bool future_ = false;
    bool hovered_ = false;
};

// One stage of the Learn tab's course list: status icon, the stage's label,
// its best speed and accuracy (speed only for languages whose groups hold
// fewer than 5 letters; none below 1 wpm), then its stars or, for a future
// stage, a lock. Future stages are dimmed and take no selection; hover
// shows on every row. Takes a new model in place. GUI thread.
class CourseStageRowView final : public CourseListRowFrame {
    Q_OBJECT
public:
    CourseStageRowView(CourseStageRowModel model, ProfileViewModel& viewModel, StatsHoverState& hoverState,
                       SpeedUnit speedUnit, QWidget* parent = nullptr);

    const CourseStageRowModel& model() const { return model_; }
    // Repaints only when the model differs.
    void setModel(const CourseStageRowModel& model);
    SpeedUnit speedUnit() const { return speedUnit_; }
    void setSpeedUnit(SpeedUnit unit);

    StageStatusIcon* statusIcon() const { return statusIcon_; }
    StatsLabel* figuresLabel() const { return figuresLabel_; }
    StarRatingView* stars() const { return stars_; }
    QWidget* lock() const { return lock_; }
    LessonLabelChips* label() const { return label_; }

protected:
    bool acceptsSelection() const override { return !model_.isFuture; }
    void hoverChanged() override;

private:
    void refresh();
    LessonLabelChips::Look labelLook() const;

    CourseStageRowModel model_;
    SpeedUnit speedUnit_;
    StageStatusIcon* statusIcon_;
    LessonLabelChips* label_ = nullptr;
    StatsLabel* figuresLabel_;
    StarRatingView* stars_;
    QWidget* lock_;
};

}  // namespace tavlo
