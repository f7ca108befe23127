#pragma once

#include "settings/SpeedUnit.h"

#include <QWidget>
#include <array>

namespace tavlo {

class ProfileViewModel;
class StarRatingView;
class StatsFigureCell;

// PROGRESS of one learn stage: a header line over a grid exactly 220 wide
// and at least `cardHeight` high of four cells (8 across, 10 down): best
// speed in learnAccent, stage best accuracy, best typos and the stars (a
// 12 px row). Follows the learn model's stage bests, the theme and the
// language; the panel hands it another stage or unit. GUI thread.
class StageProgressBlockView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGridWidth = 220;

    enum Cell { bestSpeed, stageBest, bestTypos, stars };

    StageProgressBlockView(qint64 stageIndex, ProfileViewModel& viewModel, SpeedUnit speedUnit, int cardHeight,
                           int headerHeight, QWidget* parent = nullptr);

    qint64 stageIndex() const { return stage_; }
    void setStageIndex(qint64 stage);
    void setSpeedUnit(SpeedUnit unit);
    StatsFigureCell* cell(Cell cell) const { return cells_[cell]; }
    StarRatingView* starRow() const { return stars_; }
    QWidget* grid() const { return grid_; }

private:
    void refresh();

    qint64 stage_;
    ProfileViewModel& viewModel_;
    SpeedUnit speedUnit_;
    QWidget* grid_;
    std::array<StatsFigureCell*, 4> cells_{};
    StarRatingView* stars_;
};

}  // namespace tavlo
