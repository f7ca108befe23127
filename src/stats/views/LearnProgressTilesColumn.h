#pragma once

#include "settings/SpeedUnit.h"
#include "stats/models/StatsVocabulary.h"
#include "stats/views/ScopeStatsColumn.h"

namespace tavlo {

// The right column of the All history and Learn charts: the PROGRESS header
// naming `period` over four tiles of the scope's figures (best, sessions,
// average speed, average accuracy), `blockGap` apart. The owner hands it
// the period its model holds now and the speed unit; the chart section the
// figures. For now an empty widget of no height. GUI thread.
class LearnProgressTilesColumn : public ScopeStatsColumn {
    Q_OBJECT
public:
    LearnProgressTilesColumn(const ChartScopeStats& stats, ChartScopePeriod period, int blockGap,
                             SpeedUnit speedUnit, QWidget* parent = nullptr);

    const ChartScopeStats& stats() const { return stats_; }
    void setStats(const ChartScopeStats& stats) override;
    ChartScopePeriod period() const { return period_; }
    void setPeriod(ChartScopePeriod period);
    int blockGap() const { return blockGap_; }
    SpeedUnit speedUnit() const { return speedUnit_; }
    void setSpeedUnit(SpeedUnit unit);

private:
    ChartScopeStats stats_;
    ChartScopePeriod period_;
    int blockGap_;
    SpeedUnit speedUnit_;
};

}  // namespace tavlo
