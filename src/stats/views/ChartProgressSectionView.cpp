#include "stats/views/ChartProgressSectionView.h"

#include "stats/views/ScopeStatsColumn.h"

#include <QHBoxLayout>

namespace tavlo {

ChartProgressSectionView::ChartProgressSectionView(ChartEntryList chartEntries, int blockGap, SpeedUnit speedUnit,
                                                   ChartScopePeriod period, int rightColumnWidth,
                                                   ScopeStatsColumn* rightColumn, QWidget* parent)
    : QWidget(parent)
    , chartEntries_(std::move(chartEntries))
    , blockGap_(blockGap)
    , speedUnit_(speedUnit)
    , period_(period)
    , rightColumn_(rightColumn)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(blockGap_);
    // The chart column takes what the right column leaves.
    row->addStretch(1);
    if (rightColumn_) {
        rightColumn_->setFixedWidth(rightColumnWidth);
        row->addWidget(rightColumn_, 0, Qt::AlignTop);
    }
}

void ChartProgressSectionView::setChartEntries(const ChartEntryList& entries)
{
    chartEntries_ = entries;
}

void ChartProgressSectionView::setSpeedUnit(SpeedUnit unit)
{
    speedUnit_ = unit;
}

void ChartProgressSectionView::setPeriod(ChartScopePeriod period)
{
    period_ = period;
}

}  // namespace tavlo
