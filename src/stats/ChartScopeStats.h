#pragma once

#include <QtGlobal>

namespace tavlo {

// The figures of the sessions in a chart's chosen scope, as the chart
// section hands them to the column at its right. Speeds in words per minute.
struct ChartScopeStats {
    qint64 bestWpm = 0;  // the highest speed, cut toward zero; 0 without sessions
    qint64 sessionCount = 0;
    double avgWpm = 0;       // 0 without sessions
    double avgAccuracy = 0;  // percent; 0 without sessions

    friend bool operator==(const ChartScopeStats&, const ChartScopeStats&) = default;
};

}  // namespace tavlo
