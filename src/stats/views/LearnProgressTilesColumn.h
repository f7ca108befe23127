#pragma once

#include "model/CardInfoContent.h"
#include "settings/SpeedUnit.h"
#include "stats/models/StatsVocabulary.h"
#include "stats/views/ScopeStatsColumn.h"

#include <array>

namespace tavlo {

class StatTile;
class StatsHeaderText;

// The right column of the All history and Learn charts: the "PROGRESS · "
// header naming `period` (trailing) over four medium tiles of the scope's
// figures, two by two and `blockGap` apart: BEST and SESSIONS, then AVG and
// AVG ACC. The owner hands it the period its model holds now and the speed
// unit; the chart section the figures. Every input updates the tiles in
// place; a theme change or preview recolours them, a language change
// relabels them. GUI thread.
class LearnProgressTilesColumn : public ScopeStatsColumn {
    Q_OBJECT
public:
    enum Tile { best, sessions, average, accuracy };

    LearnProgressTilesColumn(const ChartScopeStats& stats, ChartScopePeriod period, int blockGap, SpeedUnit speedUnit,
                             QWidget* parent = nullptr);

    const ChartScopeStats& stats() const { return stats_; }
    void setStats(const ChartScopeStats& stats) override;
    ChartScopePeriod period() const { return period_; }
    void setPeriod(ChartScopePeriod period);
    int blockGap() const { return blockGap_; }
    SpeedUnit speedUnit() const { return speedUnit_; }
    void setSpeedUnit(SpeedUnit unit);

    StatsHeaderText* header() const { return header_; }
    StatTile* tile(Tile which) const { return tiles_[which]; }

    // "PROGRESS · 7 DAYS": the period's title upper-cased into the format.
    static QString headerText(ChartScopePeriod period);
    static QString tileLabel(Tile which, SpeedUnit unit);
    static CardInfoContent tileInfo(Tile which);

private:
    void refreshValues();
    void refreshLabels();
    void refreshColors();

    ChartScopeStats stats_;
    ChartScopePeriod period_;
    int blockGap_;
    SpeedUnit speedUnit_;
    StatsHeaderText* header_;
    std::array<StatTile*, 4> tiles_{};
};

}  // namespace tavlo
