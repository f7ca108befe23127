/*
 * Turns a pointer position over the progress chart into a point index, a place for the card and
 * the card's texts. The index comes from the same geometry that places the drawn dots, so the
 * caller must pass the width and margin the chart was drawn with. The chart's mode then decides
 * which rows and which form of date describe that point. Results depend on the arguments alone,
 * with no hover state kept between calls.
 */
#include "stats/views/ProfileChartHoverRules.h"

#include "model/PercentFormat.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "platform/Numeric.h"
#include "platform/TimeOfDay.h"
#include "stats/views/ProfileChartGeometry.h"

#include <cmath>

namespace tavlo::profilechart {
namespace {

constexpr double kCardOffset = 85;
constexpr double kCardSideRoom = 174;
constexpr double kCardCentreY = 34;

QString speedText(double wpm, SpeedUnit unit)
{
    // The factor is applied before the fraction is cut: 61.5 wpm reads 307 in cpm, where cutting
    // first would give 305.
    return QString::number(saturatedInt64(unit == SpeedUnit::cpm ? wpm * 5 : wpm));
}

}  // namespace

std::optional<qsizetype> pointIndex(double x, double width, const std::optional<ProfileChartData>& data, double margin)
{
    if (!data || data->points.isEmpty())
        return std::nullopt;
    // The height plays no part in where a point stands across.
    return ProfileChartGeometry::make(width, 0, margin, data->points.size(), data->wpmRange).pointAt(x);
}

QPointF tooltipCentre(double pointX, double width)
{
    // In a chart 600 wide, a point at 400 leaves 200 to its right and puts the centre at 485. One
    // at 450 leaves only 150, so the card flips to 365.
    return {width - pointX < kCardSideRoom ? pointX - kCardOffset : pointX + kCardOffset, kCardCentreY};
}

QList<TooltipRow> tooltipRows(const ProfileChartPoint& point, ProfileChartMode mode, SpeedUnit unit)
{
    const QString unitLabel = SpeedUnits::label(unit);
    if (mode == ProfileChartMode::raw) {
        return {
            {localized(QStringLiteral("profile.chart.tooltip.speed"), QStringLiteral("Speed")),
             speedText(point.medianWpm, unit), TooltipValueRole::cursor, 1, unitLabel},
            {localized(QStringLiteral("profile.chart.tooltip.accuracy"), QStringLiteral("Accuracy")),
             PercentFormat::digits(point.avgAccuracy, 1) + QLatin1Char('%'), TooltipValueRole::primary, 0.95,
             std::nullopt},
        };
    }
    // Only a count of exactly 1 takes the singular.
    const QString sessions =
        point.sessionCount == 1
            ? localized(QStringLiteral("profile.chart.tooltip.sessionSingular"), QStringLiteral("Session"))
            : localized(QStringLiteral("profile.chart.tooltip.sessionPlural"), QStringLiteral("Sessions"));
    // Both ends of the range pass through speedText(), so they are scaled and cut like the median
    // above them. The session count is no speed and carries no unit.
    return {
        {localized(QStringLiteral("profile.chart.tooltip.median"), QStringLiteral("Median")),
         speedText(point.medianWpm, unit), TooltipValueRole::cursor, 1, unitLabel},
        {localized(QStringLiteral("profile.chart.tooltip.range"), QStringLiteral("Range")),
         speedText(point.p25, unit) + QChar(0x2013) + speedText(point.p75, unit), TooltipValueRole::primary, 0.95,
         unitLabel},
        {sessions, QString::number(point.sessionCount), TooltipValueRole::primary, 1, std::nullopt},
    };
}

QString tooltipHeader(const QDateTime& date, ProfileChartMode mode, const Calendar& calendar, const QLocale& locale)
{
    static const QString dayPattern = QStringLiteral("MMM d");
    static const QString dayOfMonthPattern = QStringLiteral("d");
    // The day shown depends on the zone, so the conversion comes before any formatting.
    const QDateTime start = date.toTimeZone(calendar.timeZone());
    switch (mode) {
    case ProfileChartMode::raw:
        return locale.toString(start, dayPattern) + QStringLiteral(", ") + TimeOfDay::text(start.time(), locale);
    case ProfileChartMode::daily:
        return locale.toString(start, dayPattern);
    case ProfileChartMode::weekly:
        break;
    }
    QDateTime end = calendar.addDays(date, 6);
    // A date that can't be moved forward falls back to the start, so the header still reads as a
    // range, such as "Mar 3–3".
    if (!end.isValid())
        end = start;
    end = end.toTimeZone(calendar.timeZone());
    const QDate startDay = start.date();
    const QDate endDay = end.date();
    // Decides whether the end repeats its month: Mar 3 to 9 shortens to "9", while Dec 29 to Jan 4
    // keeps "Jan 4".
    const bool sameMonth = startDay.year() == endDay.year() && startDay.month() == endDay.month();
    return localizedFormat(
        QStringLiteral("profile.chart.tooltip.weekOf"), QStringLiteral("Week of %@–%@"),
        {locale.toString(start, dayPattern), locale.toString(end, sameMonth ? dayOfMonthPattern : dayPattern)});
}

}  // namespace tavlo::profilechart
