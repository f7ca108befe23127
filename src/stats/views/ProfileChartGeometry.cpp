/*
 * Converts between the progress chart's data and widget coordinates, and chooses its ticks and
 * date labels. x() and pointAt() are inverses built on the same inset and gap, so a change to one
 * needs the same change in the other, or hovering would pick a different point from the one drawn.
 * Single points, empty spans and plots without width are caught before any division by them.
 */
#include "stats/views/ProfileChartGeometry.h"

#include "kit/ResultsChartMath.h"
#include "platform/Numeric.h"
#include "platform/TimeOfDay.h"

#include <algorithm>
#include <cmath>

namespace tavlo {

ProfileChartGeometry ProfileChartGeometry::make(double width, double height, double margin, qsizetype n,
                                                ProfileChartData::Range range)
{
    return {width, height, margin, n, range};
}

// Half the width is the most two insets can take without crossing. A negative plot width gives 0.
double ProfileChartGeometry::seriesInset() const
{
    // A plot narrower than two insets keeps its points in order.
    return std::clamp(plotWidth() / 2, 0.0, chart::kSeriesInset);
}

double ProfileChartGeometry::x(double i) const
{
    const double left = margin + kMarginGap;
    // Also keeps n - 1 from being a zero divisor below.
    if (n < 2)
        return left + plotWidth() / 2;
    const double inset = seriesInset();
    return left + inset + (plotWidth() - 2 * inset) * i / static_cast<double>(n - 1);
}

std::optional<qsizetype> ProfileChartGeometry::pointAt(double x) const
{
    if (n < 1)
        return std::nullopt;
    if (n == 1)
        return 0;
    const double inset = seriesInset();
    const double span = plotWidth() - 2 * inset;
    // When the insets use up the whole plot, every point shares one x and no index can be told
    // from it. The negated comparisons also turn away NaN.
    if (!(plotWidth() > 0) || !(span > 0))
        return std::nullopt;
    // Solves x() for i. With 5 points over a span of 200, a pointer 90 right of the first point
    // gives 4 * 90 / 200 = 1.8, which rounds to index 2.
    const double position = static_cast<double>(n - 1) * (x - margin - kMarginGap - inset) / span;
    if (!std::isfinite(position))
        return std::nullopt;
    // Halves round away from zero: -0.4 still finds point 0, while -0.5 becomes -1 and is refused.
    const long long index = std::llround(position);
    if (index < 0 || index > n - 1)
        return std::nullopt;
    return static_cast<qsizetype>(index);
}

double ProfileChartGeometry::y(double v) const
{
    const double span = range.upper - range.lower;
    if (!(span > 0))
        return kTopInset + plotHeight() * 0.5;
    // Subtracted from 1 because y grows downward. For a range of 40 to 90 and a plot height of
    // 200, 65 lands at 10 + 200 * 0.5 = 110.
    return kTopInset + plotHeight() * (1 - (v - range.lower) / span);
}

QString ProfileChartGeometry::leftMarginLabel(const std::optional<ProfileChartData>& data, SpeedUnit unit)
{
    const double upper = data ? data->wpmRange.upper : 100;
    return QString::number(saturatedInt64(upper * chart::unitFactor(unit)));
}

double ProfileChartGeometry::leftMargin(const std::optional<ProfileChartData>& data, SpeedUnit unit)
{
    return chart::LeftMarginCache::shared().width({leftMarginLabel(data, unit), unit});
}

std::vector<double> ProfileChartGeometry::niceTicks(int count, double lower, double upper)
{
    const double span = upper - lower;
    const double raw = count > 0 ? span / count : 0;
    if (!(span > 0) || !(raw > 0) || !std::isfinite(raw))
        return {lower};
    // For 42 to 93 and a count of 5, raw is 10.2, p is 10 and q is 1.02, so the step is 10.
    // Counting starts at 40, which lies below the range and is left out, and yields 50, 60, 70, 80
    // and 90.
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    const double q = raw / p;
    const double step = q <= 1.5 ? p : q <= 3.5 ? 2 * p : q <= 7.5 ? 5 * p : 10 * p;
    // A hundredth of a step of tolerance keeps a tick that rounding puts just outside a bound.
    const double e = 0.01 * step;
    std::vector<double> ticks;
    // Counted in steps, so no sum drifts past the end.
    const double first = std::floor(lower / step) * step;
    for (int k = 0;; ++k) {
        const double v = first + k * step;
        if (v > upper + e)
            break;
        if (v >= lower - e)
            ticks.push_back(v);
    }
    return ticks;
}

QRectF ProfileChartGeometry::clipRect(double width, double margin, double plotHeight)
{
    return QRectF(margin - 10, 4, width - margin + 6, plotHeight + 12);
}

QList<ProfileChartGeometry::DateLabel> ProfileChartGeometry::dateLabelCandidates(const ProfileChartData& data,
                                                                                 const ProfileChartGeometry& geometry,
                                                                                 const Calendar& calendar)
{
    QList<DateLabel> labels;
    const QList<ProfileChartPoint>& points = data.points;
    const qsizetype n = points.size();
    if (n < 3)
        return labels;
    // Compares only the two ends, so the points must be in date order.
    const bool withinOneDay = calendar.dayOf(points.constFirst().date) == calendar.dayOf(points.constLast().date);
    if (data.mode == ProfileChartMode::raw && !withinOneDay) {
        qsizetype first = 0;
        while (first < n) {
            const QDate day = calendar.dayOf(points[first].date);
            qsizetype last = first;
            while (last + 1 < n && calendar.dayOf(points[last + 1].date) == day)
                ++last;
            // The middle of the day's run, rounded down: indices 3 to 6 give 4.
            const qsizetype index = (first + last) / 2;
            labels << DateLabel{geometry.x(static_cast<double>(index)), points[index].date, false};
            first = last + 1;
        }
        return labels;
    }
    // The division only happens from 16 interior points up, so the step can't become 0 and stall
    // the loop. For 20 points it is 18 / 8 = 2, which labels points 1, 3 and so on to 17.
    const qsizetype step = n - 2 < 16 ? 1 : (n - 2) / 8;
    for (qsizetype i = 1; i < n - 1; i += step)
        labels << DateLabel{geometry.x(static_cast<double>(i)), points[i].date, withinOneDay};
    return labels;
}

QString ProfileChartGeometry::dateLabelText(const DateLabel& label, const Calendar& calendar, const QLocale& locale)
{
    static const QString dayPattern = QStringLiteral("MMM d");
    const QDateTime date = label.date.toTimeZone(calendar.timeZone());
    return label.timeOfDay ? TimeOfDay::text(date.time(), locale) : locale.toString(date, dayPattern);
}

}  // namespace tavlo
