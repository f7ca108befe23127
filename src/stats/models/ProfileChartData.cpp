/*
 * Turns a list of sessions into what a progress chart draws: points, a smoothed line and a padded
 * speed axis. `build` finds the calendar day of each entry, picks a mode from the session count
 * and the number of distinct days, and may lower that mode once the buckets are formed. Each
 * bucket is then reduced to one point, and the line and the axis are derived from the finished
 * points. `buildFromSource` sorts and converts its input before handing it to `build`. No state is
 * kept between calls.
 */
#include "stats/models/ProfileChartData.h"

#include "platform/CalendarDays.h"

#include <QMap>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

constexpr qint64 kLargestRawSessionCount = 100;
// Counted in distinct days that have an entry, not in the span between the first and the last one.
constexpr qsizetype kFewestWeeklyDays = 93;
constexpr qsizetype kFewestWeeks = 6;
constexpr qsizetype kMostRawDays = 5;

struct Bucket {
    QDateTime date;
    QList<double> speeds;
    QList<double> accuracies;
};

QList<Bucket> rawBuckets(const QList<ChartEntry>& entries)
{
    QList<Bucket> buckets;
    buckets.reserve(entries.size());
    for (const ChartEntry& e : entries)
        buckets.append({e.date, {e.wpm}, {e.accuracy}});
    return buckets;
}

// Entries grouped by the day `keyOf` gives for their calendar day, in
// ascending key order; each bucket dated at the start of its key day.
template <typename KeyOf>
QList<Bucket> groupedBuckets(const QList<ChartEntry>& entries, const QList<QDate>& days, const Calendar& calendar,
                             KeyOf keyOf)
{
    QMap<QDate, Bucket> byKey;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // `days` runs parallel to `entries`, so one index must address the same session in both.
        Bucket& bucket = byKey[keyOf(days[i])];
        bucket.speeds.append(entries[i].wpm);
        bucket.accuracies.append(entries[i].accuracy);
    }
    QList<Bucket> buckets;
    buckets.reserve(byKey.size());
    for (auto it = byKey.begin(); it != byKey.end(); ++it) {
        it->date = calendar.startOfDay(it.key());
        buckets.append(std::move(*it));
    }
    return buckets;
}

// Reorders the bucket's speeds in place, after which they no longer line up with its accuracies.
// The plain average of the accuracies doesn't need that pairing.
ProfileChartPoint pointOf(Bucket& bucket)
{
    // Sorted once; the three percentiles read the same list.
    std::sort(bucket.speeds.begin(), bucket.speeds.end());
    ProfileChartPoint point;
    point.date = bucket.date;
    point.medianWpm = ProfileChartData::percentile(bucket.speeds, 0.5);
    point.p25 = ProfileChartData::percentile(bucket.speeds, 0.25);
    point.p75 = ProfileChartData::percentile(bucket.speeds, 0.75);
    point.sessionCount = bucket.speeds.size();
    if (!bucket.accuracies.isEmpty()) {
        double sum = 0;
        for (double a : bucket.accuracies)
            sum += a;
        point.avgAccuracy = sum / static_cast<double>(bucket.accuracies.size());
    }
    return point;
}

// Needs at least one point; `build` returns before this call when there is none.
ProfileChartData::Range wpmRangeOf(const QList<ProfileChartPoint>& points)
{
    double low = points.first().medianWpm;
    double high = low;
    for (const ProfileChartPoint& p : points) {
        low = std::min({low, p.p25, p.p75, p.medianWpm});
        high = std::max({high, p.p25, p.p75, p.medianWpm});
    }
    // The margin is 15 percent of the spread but at least 5. Values from 40 to 100 give a margin
    // of 9 and an axis from 31 to 109; a flat line at 60 gets 55 to 65.
    const double pad = std::max(5.0, (high - low) * 0.15);
    double lower = low - pad;
    if (lower <= 0)
        lower = 0;
    return {lower, high + pad};
}

}  // namespace

std::optional<ProfileChartData> ProfileChartData::build(const QList<ChartEntry>& entries, qint64 sessionCount,
                                                        const Calendar& calendar)
{
    QList<QDate> days;
    days.reserve(entries.size());
    QSet<QDate> distinctDays;
    CalendarDays dayOf(calendar);
    for (const ChartEntry& e : entries) {
        days.append(dayOf(e.date));
        distinctDays.insert(days.last());
    }

    const auto byDay = [](const QDate& day) { return day; };
    const auto byWeek = [&calendar](const QDate& day) { return calendar.weekStartDay(day); };

    ProfileChartMode mode = ProfileChartMode::raw;
    if (sessionCount > kLargestRawSessionCount)
        mode = distinctDays.size() < kFewestWeeklyDays ? ProfileChartMode::daily : ProfileChartMode::weekly;

    QList<Bucket> buckets;
    // The checks run from coarse to fine because each may lower the mode the next one tests. For
    // example, 150 sessions on 4 days start as daily, form 4 buckets and end as 150 raw points.
    if (mode == ProfileChartMode::weekly) {
        buckets = groupedBuckets(entries, days, calendar, byWeek);
        if (buckets.size() < kFewestWeeks)
            mode = ProfileChartMode::daily;
    }
    if (mode == ProfileChartMode::daily) {
        buckets = groupedBuckets(entries, days, calendar, byDay);
        if (buckets.size() <= kMostRawDays)
            mode = ProfileChartMode::raw;
    }
    if (mode == ProfileChartMode::raw)
        buckets = rawBuckets(entries);
    if (buckets.isEmpty())
        return std::nullopt;

    ProfileChartData data;
    data.mode = mode;
    data.points.reserve(buckets.size());
    for (Bucket& bucket : buckets)
        data.points.append(pointOf(bucket));
    data.emaValues = movingAverage(data.points, mode == ProfileChartMode::daily ? 0.2 : 0.3);
    data.wpmRange = wpmRangeOf(data.points);
    return data;
}

std::optional<ProfileChartData> ProfileChartData::buildFromSource(const QList<ChartSourceEntry>& source,
                                                                  const Calendar& calendar)
{
    if (source.isEmpty())
        return std::nullopt;
    QList<ChartSourceEntry> sorted = source;
    // Sessions with equal dates keep their source order, so the same input gives the same raw
    // points and the same smoothed line.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ChartSourceEntry& a, const ChartSourceEntry& b) { return a.date < b.date; });
    QList<ChartEntry> entries;
    entries.reserve(sorted.size());
    for (const ChartSourceEntry& s : sorted)
        entries.append({s.date, static_cast<double>(s.wpm), s.accuracy});
    return build(entries, entries.size(), calendar);
}

double ProfileChartData::percentile(const QList<double>& ascending, double q)
{
    const qsizetype n = ascending.size();
    if (n == 0)
        return 0;
    if (n == 1)
        return ascending.first();
    // `q` must lie between 0 and 1, or the ranks leave the list. For 40, 50, 60, 80 and 0.25 the
    // position is 0.75, so the result lies three quarters of the way from 40 to 50, at 47.5.
    const double pos = q * static_cast<double>(n - 1);
    const auto lo = static_cast<qsizetype>(pos);
    // At `q` = 1 the lower rank is already the last element, so the upper one is held there too.
    const qsizetype hi = std::min(lo + 1, n - 1);
    return (ascending[hi] - ascending[lo]) * (pos - static_cast<double>(lo)) + ascending[lo];
}

QDateTime ProfileChartData::weekStart(const QDateTime& date, const Calendar& calendar)
{
    const QDateTime start = calendar.weekStart(date);
    // When the calendar yields no valid week start, the start of the date's own day stands in for
    // it.
    return start.isValid() ? start : calendar.startOfDay(date);
}

QList<double> ProfileChartData::movingAverage(const QList<ProfileChartPoint>& points, double alpha)
{
    QList<double> values;
    values.reserve(points.size());
    // Medians of 50 and 60 with an alpha of 0.3 give 50 and 53; a smaller alpha follows new points
    // more slowly.
    for (const ProfileChartPoint& p : points)
        values.append(values.isEmpty() ? p.medianWpm : values.last() * (1 - alpha) + p.medianWpm * alpha);
    return values;
}

}  // namespace tavlo
