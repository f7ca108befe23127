#pragma once

#include "model/CardInfoContent.h"
#include "settings/SpeedUnit.h"

#include <QWidget>
#include <array>

namespace tavlo {

class ProfileViewModel;
class StarRatingView;
class StatTile;

// The Learn tab's OVERVIEW: five medium tiles in a row 78 high, 12 apart,
// each with its card: the stage reached of 17, the best speed, the learn
// sessions, the average stars (a 14 px star row, or a dim dash without a
// rating) and the total time, all of the tab's filters. Follows the learn
// model's signals, the theme and the language; the speed unit comes from
// the tab. The model must outlive the view. GUI thread.
class LearnOverviewSectionView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 78;
    static constexpr int kTileSpacing = 12;

    enum Tile { currentStage, bestSpeed, learnSessions, avgStars, totalTime };

    LearnOverviewSectionView(ProfileViewModel& viewModel, SpeedUnit speedUnit, QWidget* parent = nullptr);

    SpeedUnit speedUnit() const { return speedUnit_; }
    void setSpeedUnit(SpeedUnit unit);
    StatTile* tile(Tile tile) const { return tiles_[tile]; }
    // The star row while the average is above 0, else none.
    StarRatingView* starRow() const;

    // A tile's card (in the theme in force and the unit given).
    static CardInfoContent tileInfo(Tile tile, SpeedUnit unit);

private:
    void refresh();
    void refreshColors();

    ProfileViewModel& viewModel_;
    SpeedUnit speedUnit_;
    std::array<StatTile*, 5> tiles_{};
};

}  // namespace tavlo
