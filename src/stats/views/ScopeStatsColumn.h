#pragma once

#include "stats/ChartScopeStats.h"

#include <QWidget>

namespace tavlo {

// The column at the right of a chart section: the section hands it the
// figures of the chosen scope each time they change. GUI thread.
class ScopeStatsColumn : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void setStats(const ChartScopeStats& stats) = 0;
};

}  // namespace tavlo
