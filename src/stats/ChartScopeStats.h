#pragma once

#include "platform/Calendar.h"
#include "settings/SpeedUnit.h"
#include "stats/models/ProfileChartData.h"
#include "stats/models/StatsVocabulary.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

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

// One pass over `entries`: the best only rises on a strictly greater speed
// from 0 (so all-zero speeds keep it at 0), and the means weigh every entry
// the same. An empty list gives zeros. Pure, any thread.
ChartScopeStats computeScopeStats(const ChartEntryList& entries);

// What the chart section's cache is keyed by: the period and the unfiltered
// list's size and end dates, read without walking the list. Two absent dates
// are equal; an absent and a present one are not.
struct ChartScopeCacheKey {
    ChartScopePeriod period = ChartScopePeriod::all;
    qsizetype count = 0;
    std::optional<QDateTime> firstDate;
    std::optional<QDateTime> lastDate;

    static ChartScopeCacheKey of(const ChartEntryList& entries, ChartScopePeriod period);
    friend bool operator==(const ChartScopeCacheKey& a, const ChartScopeCacheKey& b)
    {
        return a.period == b.period && a.count == b.count && a.firstDate == b.firstDate && a.lastDate == b.lastDate;
    }
};

// The chart series (none for an empty scope) and the figures of one scope.
struct ChartScope {
    std::optional<ProfileChartData> data;
    ChartScopeStats stats;

    friend bool operator==(const ChartScope&, const ChartScope&) = default;
};

// The scope of `period` at `now`: the entries `filterChartEntries` keeps,
// their series and their figures. For `all`, `allSeries` (when given) is the
// owner's series of these very entries and is taken as it is, so only the
// figures are computed. Pure, any thread.
ChartScope computeChartScope(const ChartEntryList& entries, const QDateTime& now, const Calendar& calendar,
                             ChartScopePeriod period, const std::optional<ProfileChartData>* allSeries = nullptr);

// The four tile texts of the progress column: BEST ("—" below 1, else the
// whole speed in the unit), SESSIONS (0 too), AVG ("—" at 0 or below, else
// cut in the unit) and AVG ACC ("—" at 0 or below, "100%" from 100, else
// "%.1f%%"). Digits without grouping.
struct ProgressTileTexts {
    QString best;
    QString sessions;
    QString average;
    QString accuracy;

    bool operator==(const ProgressTileTexts&) const = default;
};
ProgressTileTexts progressTileTexts(const ChartScopeStats& stats, SpeedUnit unit);

}  // namespace tavlo
