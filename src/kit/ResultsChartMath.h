#pragma once

#include "model/SessionResult.h"
#include "settings/SpeedUnit.h"

#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

// The arithmetic of the per-second results chart and its hover card, apart
// from any widget so tests can check it with tables. Geometry is in words
// per minute; only texts apply the unit's factor. A value that is not finite
// counts as 0 everywhere, so every second keeps its point.
namespace tavlo::chart {

// The four histories the chart draws.
struct ChartSeries {
    QList<double> wpm;
    QList<double> raw;
    QList<qint64> errors;
    QList<CharacterCounts> errorsByCharacter;

    static ChartSeries of(const SessionResult& result);
};

// 1 for wpm, 5 for cpm.
int unitFactor(SpeedUnit unit);
// NaN and infinities as 0.
double finiteOr0(double value);

// The measured text of the left margin: the larger of 10 and the peak of
// both speed histories (60 when both are empty), times the factor, truncated.
QString leftMarginLabel(const QList<double>& wpm, const QList<double>& raw, SpeedUnit unit);

struct LeftMarginKey {
    QString label;
    SpeedUnit unit = SpeedUnit::wpm;
    bool operator==(const LeftMarginKey&) const = default;
    bool operator<(const LeftMarginKey& other) const
    {
        return label != other.label ? label < other.label : unit < other.unit;
    }
};

// Margin widths by label and unit, one per process; entries are never
// removed. Lookup and store each hold the lock only for the map access, so
// two callers missing on one key both measure and the later store wins with
// the same width. Any thread.
class LeftMarginCache {
public:
    // The width of `label` in the axis font, before the ceiling and slack.
    using Measure = std::function<double(const QString& label)>;

    static LeftMarginCache& shared();

    // ceil(measured width) + 18, measured once per key.
    double width(const LeftMarginKey& key);
    // Tests swap the measurement (nullptr restores the axis font's) and
    // count the measurements taken.
    void setMeasure(Measure measure);
    int measureCount() const;
    void clear();

private:
    mutable std::mutex lock_;
    std::map<LeftMarginKey, double> store_;
    Measure measure_;
    int measureCount_ = 0;
};

double leftMargin(const QList<double>& wpm, const QList<double>& raw, SpeedUnit unit);

// Ascending ticks 0, step, … covering `maximum`; [0] for a maximum (or a
// raw step) of 0 or less.
std::vector<double> niceTicks(int count, double maximum);

struct SpeedScale {
    std::vector<double> ticks;
    double yMax = 0;
};
SpeedScale speedScale(const QList<double>& wpm, const QList<double>& raw);

struct TypoScale {
    qint64 eTop = 2;
    qint64 step = 1;
    std::vector<qint64> ticks;  // 0, step, … up to eTop
};
TypoScale typoScale(const QList<qint64>& errors);

// The inset of a series from the left and right edges of a chart's plot, for
// the results chart and the statistics' progress chart alike: more than half
// a mark (a 5 px dot, a 4 px cross with its stroke) plus a clear gap.
inline constexpr double kSeriesInset = 8;

// Where things sit for a chart of W × H over n seconds.
struct ChartGeometry {
    double width = 0;
    double height = 0;
    double left = 0;        // L
    double plotWidth = 0;   // Pw
    double plotHeight = 0;  // Ph
    qsizetype n = 0;
    double yMax = 1;
    double eTop = 2;

    static constexpr double kTopPad = 6;
    static constexpr double kBottomBand = 20;
    static constexpr double kRightBand = 30;
    // How far the first and last points stand in from the plot's left and
    // right edges: a dot or a typo mark there stays clear of the axes.
    static constexpr double kInset = kSeriesInset;

    static ChartGeometry make(double width, double height, const ChartSeries& series, SpeedUnit unit);
    // n < 2, Pw ≤ 0 or Ph ≤ 0: nothing is drawn.
    bool drawable() const;
    double baseline() const { return kTopPad + plotHeight; }
    double x(double i) const;
    double y(double v) const;
    double yE(double e) const;
};

// 5 up to 60 seconds, 10 from 61.
int secondLabelStep(qsizetype n);
// The labelled seconds (each sits at x(s − 1) and carries a dot).
std::vector<qsizetype> secondLabels(qsizetype n);

// The chart's one accessibility label.
QString chartSummary(const ChartSeries& series, SpeedUnit unit);

// The second under a pointer at x, or none.
std::optional<qsizetype> hoverIndex(double x, double width, double left, qsizetype n);

struct MistypedKey {
    QString letter;
    qint64 count = 0;
    bool operator==(const MistypedKey&) const = default;
};
// Second i's mistyped keys: most frequent first, ties in code-unit order,
// one-grapheme keys only (all of them; the card shows six).
QList<MistypedKey> mistypedKeys(const QList<CharacterCounts>& history, qsizetype i);

// What the hover card shows for second i; 0 outside a shorter history.
struct TooltipValues {
    qint64 second = 0;
    qint64 speed = 0;
    qint64 raw = 0;
    qint64 errors = 0;
    QString speedUnitLabel;
    QList<MistypedKey> breakdown;

    static constexpr int kMaxChips = 6;
    // The first six keys: the card's chips.
    QList<MistypedKey> chips() const { return breakdown.mid(0, kMaxChips); }
    // The typo section shows only with errors and a breakdown.
    bool showsTypoSection() const { return errors >= 1 && !breakdown.isEmpty(); }
};
TooltipValues tooltipValues(const ChartSeries& series, SpeedUnit unit, qsizetype i);

// The card's centre for a marker at X in a chart W wide: right of the
// marker unless W − X < w + 40 (w = 160 with chips, else 130); y = 14.
struct TooltipCentre {
    double x = 0;
    double y = 0;
};
TooltipCentre tooltipCentre(double markerX, double width, bool hasBreakdown);

}  // namespace tavlo::chart
