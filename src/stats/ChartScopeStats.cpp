/*
 * Narrows a list of sessions to a period and turns the result into a chart series, summary figures
 * and tile texts. computeChartScope gives the same filtered list to the series builder and to
 * computeScopeStats, so chart and figures describe the same sessions; progressTileTexts then
 * formats those figures. No state is kept between calls.
 */
#include "stats/ChartScopeStats.h"

#include "platform/Numeric.h"
#include "stats/StatsValueTexts.h"
#include "stats/models/ChartScopeFilter.h"

namespace tavlo {

ChartScopeStats computeScopeStats(const ChartEntryList& entries)
{
    if (entries.isEmpty())
        return {};
    double best = 0;
    double wpmSum = 0;
    double accuracySum = 0;
    for (const ChartEntry& e : entries) {
        if (e.wpm > best)
            best = e.wpm;
        wpmSum += e.wpm;
        accuracySum += e.accuracy;
    }
    // The early return leaves at least one entry, so neither mean divides by zero. Speeds 40 and
    // 61.7 give a best of 61 and a mean of 50.85.
    const auto n = static_cast<double>(entries.size());
    return {saturatedInt64(best), static_cast<qint64>(entries.size()), wpmSum / n, accuracySum / n};
}

ChartScopeCacheKey ChartScopeCacheKey::of(const ChartEntryList& entries, ChartScopePeriod period)
{
    ChartScopeCacheKey key{period, entries.size(), std::nullopt, std::nullopt};
    // constFirst and constLast need a non-empty list, so an empty one leaves both dates absent.
    if (!entries.isEmpty()) {
        key.firstDate = entries.constFirst().date;
        key.lastDate = entries.constLast().date;
    }
    return key;
}

ChartScope computeChartScope(const ChartEntryList& entries, const QDateTime& now, const Calendar& calendar,
                             ChartScopePeriod period, const std::optional<ProfileChartData>* allSeries)
{
    // The pointer tells whether a series was supplied; the optional behind it may itself be empty.
    if (period == ChartScopePeriod::all && allSeries) {
        // The owner built this series from these entries with this calendar.
        ChartScope scope{entries.isEmpty() ? std::nullopt : *allSeries, computeScopeStats(entries)};
        return scope;
    }
    const ChartEntryList filtered = filterChartEntries(entries, now, calendar, period);
    if (filtered.isEmpty())
        return {};
    return {ProfileChartData::build(filtered, filtered.size(), calendar), computeScopeStats(filtered)};
}

ProgressTileTexts progressTileTexts(const ChartScopeStats& stats, SpeedUnit unit)
{
    ProgressTileTexts texts;
    // An average of 0.4 passes its test and prints a number, while the best, already a whole
    // number, needs at least 1.
    texts.best = stats.bestWpm < 1 ? missingFigureText() : QString::number(wholeSpeedInUnit(stats.bestWpm, unit));
    texts.sessions = QString::number(stats.sessionCount);
    texts.average = stats.avgWpm > 0 ? QString::number(averageSpeedInUnit(stats.avgWpm, unit)) : missingFigureText();
    texts.accuracy = averageAccuracyText(stats.avgAccuracy);
    return texts;
}

}  // namespace tavlo
