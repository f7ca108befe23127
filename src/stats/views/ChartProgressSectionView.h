#pragma once

#include "settings/SpeedUnit.h"
#include "stats/models/ProfileChartData.h"
#include "stats/models/StatsVocabulary.h"

#include <QWidget>

namespace tavlo {

class ScopeStatsColumn;

// The speed-over-time block of a statistics tab: the chart card of the
// chosen scope at the left and the owner's column (`rightColumn`, taken
// over and kept `rightColumnWidth` wide) at its right, `blockGap` apart.
// The owner binds the period: a choice in the pill is emitted as
// `periodPicked`, and the owner hands the model's period back through
// `setPeriod`. For now only the row and the right column exist. GUI thread.
class ChartProgressSectionView : public QWidget {
    Q_OBJECT
public:
    ChartProgressSectionView(ChartEntryList chartEntries, int blockGap, SpeedUnit speedUnit,
                             ChartScopePeriod period, int rightColumnWidth, ScopeStatsColumn* rightColumn,
                             QWidget* parent = nullptr);

    const ChartEntryList& chartEntries() const { return chartEntries_; }
    void setChartEntries(const ChartEntryList& entries);
    SpeedUnit speedUnit() const { return speedUnit_; }
    void setSpeedUnit(SpeedUnit unit);
    ChartScopePeriod period() const { return period_; }
    void setPeriod(ChartScopePeriod period);
    ScopeStatsColumn* rightColumn() const { return rightColumn_; }

Q_SIGNALS:
    // The user chose `period`; the owner writes it to its model.
    void periodPicked(ChartScopePeriod period);

private:
    ChartEntryList chartEntries_;
    int blockGap_;
    SpeedUnit speedUnit_;
    ChartScopePeriod period_;
    ScopeStatsColumn* rightColumn_;
};

}  // namespace tavlo
