#pragma once

#include "platform/Calendar.h"
#include "settings/SpeedUnit.h"
#include "stats/models/ProfileChartData.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QPointF>
#include <QString>
#include <optional>

// What the progress chart's pointer layer decides, apart from any widget:
// the point under the pointer, where the card goes, and what it says.
namespace tavlo::profilechart {

// Points within half a step of the pointer's x (halves round away from
// zero); 0 for a one-point series wherever the pointer is; none without
// data or points, or when the plot has no width.
std::optional<qsizetype> pointIndex(double x, double width, const std::optional<ProfileChartData>& data, double margin);

// The card's centre for a point at `pointX`: 85 right of it, or 85 left when
// the chart's width minus `pointX` is under 174; 34 below the chart's top.
QPointF tooltipCentre(double pointX, double width);

// The colour a row's value takes, with its opacity.
enum class TooltipValueRole { cursor, primary };

struct TooltipRow {
    QString label;
    QString value;
    TooltipValueRole role = TooltipValueRole::primary;
    qreal opacity = 1;
    std::optional<QString> unit;
    bool operator==(const TooltipRow&) const = default;
};

// Raw: Speed and Accuracy. Daily and weekly: Median, Range and Session(s).
// Speeds × 5 in cpm, then cut; accuracy "%.1f%%".
QList<TooltipRow> tooltipRows(const ProfileChartPoint& point, ProfileChartMode mode, SpeedUnit unit);

// "Mar 5, 2:07 PM" or "Mar 5, 14:07" (raw: the time in `locale`'s short
// time), "Mar 5" (daily), "Week of Mar 3–9" or "Week of Mar 31–Apr 6"
// (weekly: the end six calendar days on, "d" within the start's month and
// year).
QString tooltipHeader(const QDateTime& date, ProfileChartMode mode, const Calendar& calendar, const QLocale& locale);

}  // namespace tavlo::profilechart
