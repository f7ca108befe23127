#include "stats/views/LearnProgressTilesColumn.h"

namespace tavlo {

LearnProgressTilesColumn::LearnProgressTilesColumn(const ChartScopeStats& stats, ChartScopePeriod period,
                                                   int blockGap, SpeedUnit speedUnit, QWidget* parent)
    : ScopeStatsColumn(parent), stats_(stats), period_(period), blockGap_(blockGap), speedUnit_(speedUnit)
{
    setFixedHeight(0);
}

void LearnProgressTilesColumn::setStats(const ChartScopeStats& stats)
{
    stats_ = stats;
}

void LearnProgressTilesColumn::setPeriod(ChartScopePeriod period)
{
    period_ = period;
}

void LearnProgressTilesColumn::setSpeedUnit(SpeedUnit unit)
{
    speedUnit_ = unit;
}

}  // namespace tavlo
