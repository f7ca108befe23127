/*
 * Turns the per-second histories into what the results chart shows: scales, left margin, point
 * positions, a spoken summary and hover values. ChartGeometry::make gathers the margin and the
 * tops of both scales, and x, y and yE then map from that one value. The margin's label and the
 * speed axis both start from speedMaximum, and hoverIndex inverts x with the same band and inset,
 * so a change to one side has to reach the other. The only state kept between calls is the margin
 * cache, behind its lock.
 */
#include "kit/ResultsChartMath.h"

#include "kit/ResultsChartFont.h"
#include "model/Unicode.h"
#include "platform/LocalizedFormat.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace tavlo::chart {
namespace {

double peak(const QList<double>& values, double start)
{
    double best = start;
    for (double v : values)
        best = std::max(best, finiteOr0(v));
    return best;
}

// The larger of 10 and the peak of both histories; 60 when both are empty.
double speedMaximum(const QList<double>& wpm, const QList<double>& raw)
{
    // Both this 60 and the floor of 10 keep the maximum above zero, so the speed axis has a real
    // span even for an empty or all-zero session.
    if (wpm.isEmpty() && raw.isEmpty())
        return 60;
    return std::max(10.0, std::max(peak(wpm, 0), peak(raw, 0)));
}

// Truncation toward zero, safe for any finite double.
qint64 truncated(double value)
{
    value = finiteOr0(value);
    // The cast is undefined outside the range of qint64, which ends near 9.22e18, so values that
    // close to it or beyond give 0.
    if (value >= 9.2e18 || value <= -9.2e18)
        return 0;
    return static_cast<qint64>(value);
}

QString typosPhrase(qint64 total)
{
    if (total == 0)
        return localized(QStringLiteral("results.a11y.chart.noTypos"), QStringLiteral("no typos"));
    if (total == 1)
        return localized(QStringLiteral("results.a11y.chart.oneTypo"), QStringLiteral("1 typo"));
    return localizedFormat(QStringLiteral("results.a11y.chart.nTypos"), QStringLiteral("%lld typos"), {total});
}

}  // namespace

ChartSeries ChartSeries::of(const SessionResult& result)
{
    return {result.wpmHistory, result.rawHistory, result.errorHistory, result.errorsByCharacterHistory};
}

int unitFactor(SpeedUnit unit)
{
    return unit == SpeedUnit::cpm ? 5 : 1;
}

double finiteOr0(double value)
{
    return std::isfinite(value) ? value : 0;
}

QString leftMarginLabel(const QList<double>& wpm, const QList<double>& raw, SpeedUnit unit)
{
    return QString::number(truncated(speedMaximum(wpm, raw) * unitFactor(unit)));
}

LeftMarginCache& LeftMarginCache::shared()
{
    static LeftMarginCache cache;
    return cache;
}

double LeftMarginCache::width(const LeftMarginKey& key)
{
    Measure measure;
    {
        const std::lock_guard guard(lock_);
        if (const auto hit = store_.find(key); hit != store_.end())
            return hit->second;
        // The miss is counted and the function copied under the lock, so setMeasure can replace it
        // while this call still runs its own copy.
        ++measureCount_;
        measure = measure_;
    }
    // Measured outside the lock: the expensive step.
    const double measured = measure ? measure(key.label) : QFontMetricsF(axisFont()).horizontalAdvance(key.label);
    // A measured 41.2 becomes 42 + 18 = 60.
    const double width = std::ceil(measured) + 18;
    const std::lock_guard guard(lock_);
    store_[key] = width;
    return width;
}

void LeftMarginCache::setMeasure(Measure measure)
{
    // The stored widths came from the former measurement, so they go along with its count.
    const std::lock_guard guard(lock_);
    measure_ = std::move(measure);
    measureCount_ = 0;
    store_.clear();
}

int LeftMarginCache::measureCount() const
{
    const std::lock_guard guard(lock_);
    return measureCount_;
}

void LeftMarginCache::clear()
{
    // Leaves the measurement and its count alone: widths measured again after this add to the same
    // count.
    const std::lock_guard guard(lock_);
    store_.clear();
}

double leftMargin(const QList<double>& wpm, const QList<double>& raw, SpeedUnit unit)
{
    return LeftMarginCache::shared().width({leftMarginLabel(wpm, raw, unit), unit});
}

std::vector<double> niceTicks(int count, double maximum)
{
    // The negated comparisons also catch NaN. The quotient is tested by itself because a tiny
    // maximum can divide down to 0, which has no usable logarithm below.
    if (!(maximum > 0) || count <= 0 || !(maximum / count > 0) || !std::isfinite(maximum))
        return {0};
    const double raw = maximum / count;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double r = raw / mag;
    // Rounds the raw step to 1, 2, 5 or 10 times its power of ten. For a maximum of 87 in 5 parts,
    // raw is 17.4, mag 10 and r 1.74, so the step is 20.
    const double step = r <= 1.5 ? mag : r <= 3.5 ? 2 * mag : r <= 7.5 ? 5 * mag : 10 * mag;
    std::vector<double> ticks;
    // Counted, not summed, so no drift piles up over the steps.
    for (int k = 0; k * step <= maximum + 0.01 * step; ++k)
        ticks.push_back(k * step);
    // The loop's 1% allowance keeps a tick that rounding lifts just over the maximum. If the last
    // tick is still short, one more covers it: 87 stops at 80 and gains 100, so the last tick can
    // serve as the axis top.
    if (maximum > ticks.back())
        ticks.push_back(ticks.back() + step);
    return ticks;
}

SpeedScale speedScale(const QList<double>& wpm, const QList<double>& raw)
{
    SpeedScale scale;
    scale.ticks = niceTicks(5, speedMaximum(wpm, raw));
    scale.yMax = scale.ticks.back();
    return scale;
}

TypoScale typoScale(const QList<qint64>& errors)
{
    TypoScale scale;
    qint64 eMax = 0;
    for (qint64 e : errors)
        eMax = std::max(eMax, e);
    // One unit above the peak keeps the highest mark off the top edge, and the minimum of 2 keeps
    // yE from dividing by zero. A peak of 7 gives a top of 8 in steps of 2; a peak of 6 gives 7,
    // with the last tick at 6.
    scale.eTop = errors.isEmpty() || eMax < 2 ? 2 : eMax + 1;
    scale.step = scale.eTop < 6 ? 1 : scale.eTop < 11 ? 2 : 5;
    for (qint64 k = 0; k <= scale.eTop; k += scale.step)
        scale.ticks.push_back(k);
    return scale;
}

ChartGeometry ChartGeometry::make(double width, double height, const ChartSeries& series, SpeedUnit unit)
{
    ChartGeometry g;
    g.width = width;
    g.height = height;
    g.left = leftMargin(series.wpm, series.raw, unit);
    g.plotWidth = width - g.left - kRightBand;
    g.plotHeight = height - kTopPad - kBottomBand;
    g.n = series.wpm.size();
    g.yMax = speedScale(series.wpm, series.raw).yMax;
    g.eTop = static_cast<double>(typoScale(series.errors).eTop);
    return g;
}

bool ChartGeometry::drawable() const
{
    return n >= 2 && plotWidth > 0 && plotHeight > 0;
}

double ChartGeometry::x(double i) const
{
    // Needs n of at least 2, which drawable() checks, or it divides by zero. With left 50,
    // plotWidth 216 and n 11, the inset leaves 200, so i = 5 lands at 50 + 8 + 100 = 158.
    return left + kInset + (plotWidth - 2 * kInset) * i / static_cast<double>(n - 1);
}

double ChartGeometry::y(double v) const
{
    const double c = yMax > 0 ? finiteOr0(v) / yMax : 0;
    // Clamped, so a speed beyond the scale is drawn on the plot's edge and not outside it.
    return kTopPad + plotHeight * (1 - std::clamp(c, 0.0, 1.0));
}

double ChartGeometry::yE(double e) const
{
    // Not clamped: typoScale's top is above each count it was made from.
    return kTopPad + plotHeight * (1 - e / eTop);
}

int secondLabelStep(qsizetype n)
{
    return n <= 60 ? 5 : 10;
}

std::vector<qsizetype> secondLabels(qsizetype n)
{
    std::vector<qsizetype> labels;
    // Seconds count from 1 and the first label is the step itself: 12 seconds give 5 and 10, fewer
    // than 5 give none.
    const int step = secondLabelStep(n);
    for (qsizetype s = step; s <= n; s += step)
        labels.push_back(s);
    return labels;
}

QString chartSummary(const ChartSeries& series, SpeedUnit unit)
{
    const QString label = SpeedUnits::label(unit);
    if (series.wpm.isEmpty())
        return localizedFormat(QStringLiteral("results.a11y.chart.noData"), QStringLiteral("%@ chart, no data"),
                               {label});
    const int f = unitFactor(unit);
    double sum = 0;
    // Both start from the first sample; starting from 0 would pin the low at 0.
    double high = finiteOr0(series.wpm.front());
    double low = high;
    for (double raw : series.wpm) {
        const double v = finiteOr0(raw);
        sum += v;
        high = std::max(high, v);
        low = std::min(low, v);
    }
    qint64 typos = 0;
    for (qint64 e : series.errors)
        typos += e;
    // The factor goes on before the truncation (45.9 wpm reads 229 cpm).
    const double mean = sum / static_cast<double>(series.wpm.size());
    return localizedFormat(QStringLiteral("results.a11y.chart.summary"),
                           QStringLiteral("%@ over time: average %lld, peak %lld, low %lld, %@"),
                           {label, truncated(mean * f), truncated(high * f), truncated(low * f), typosPhrase(typos)});
}

std::optional<qsizetype> hoverIndex(double x, double width, double left, qsizetype n)
{
    if (n < 2)
        return std::nullopt;
    // The same span x() spreads the points over, so the two must change together.
    const double u = width - left - ChartGeometry::kRightBand - 2 * ChartGeometry::kInset;
    if (!(u > 0))
        return std::nullopt;
    const double a = static_cast<double>(n - 1) * (x - left - ChartGeometry::kInset) / u;
    // Rounding picks the nearest point and reaches about half a step past either end. With left
    // 50, width 296 and n 11 the points are 20 px apart from 58: x = 49 gives -0.45 and still hits
    // second 0, x = 47 gives -0.55 and misses.
    const double i = std::round(a);
    if (!std::isfinite(i) || i < 0 || i >= static_cast<double>(n))
        return std::nullopt;
    return static_cast<qsizetype>(i);
}

QList<MistypedKey> mistypedKeys(const QList<CharacterCounts>& history, qsizetype i)
{
    QList<MistypedKey> keys;
    if (i < 0 || i >= history.size())
        return keys;
    for (auto it = history[i].cbegin(); it != history[i].cend(); ++it) {
        if (text::graphemeCount(it.key()) == 1)
            keys.append({it.key(), it.value()});
    }
    // QString's operator< compares code units: no collation here.
    std::stable_sort(keys.begin(), keys.end(), [](const MistypedKey& a, const MistypedKey& b) {
        return a.count != b.count ? a.count > b.count : a.letter < b.letter;
    });
    return keys;
}

TooltipValues tooltipValues(const ChartSeries& series, SpeedUnit unit, qsizetype i)
{
    TooltipValues values;
    const int f = unitFactor(unit);
    values.second = i + 1;
    // Truncated before the factor (raw 83.9 wpm shows 415 cpm).
    if (i >= 0 && i < series.wpm.size())
        values.speed = truncated(series.wpm[i]) * f;
    if (i >= 0 && i < series.raw.size())
        values.raw = truncated(series.raw[i]) * f;
    if (i >= 0 && i < series.errors.size())
        values.errors = series.errors[i];
    values.speedUnitLabel = SpeedUnits::label(unit).toLower();
    values.breakdown = mistypedKeys(series.errorsByCharacter, i);
    return values;
}

TooltipCentre tooltipCentre(double markerX, double width, bool hasBreakdown)
{
    const double w = hasBreakdown ? 160 : 130;
    // The 40 is the 10 px gap plus at least 30 px left free beyond the card. In a width of 400
    // with chips, a marker at 250 has 150 < 200, so the card centres on 160 and spans 80 to 240.
    if (width - markerX < w + 40)
        return {markerX - 10 - w / 2, 14};
    return {markerX + 10 + w / 2, 14};
}

}  // namespace tavlo::chart
