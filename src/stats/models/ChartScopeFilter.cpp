#include "stats/models/ChartScopeFilter.h"

#include <QSet>
#include <algorithm>

namespace tavlo {
namespace {

// The elements on days on or after `firstDay` (dates compared as calendar
// days, which orders them as their starts of day).
template <typename T>
QList<T> keepFromDay(const QList<T>& items, const QDate& firstDay, const Calendar& calendar)
{
    QList<T> kept;
    // A day is on or after `firstDay` exactly when its instant is on or after
    // that day's start: one comparison per element in place of a time zone
    // conversion (most of a week's or month's scope over 50,000 entries).
    const QDateTime start = calendar.startOfDay(firstDay);
    if (!start.isValid()) {
        for (const T& item : items) {
            if (calendar.dayOf(item.date) >= firstDay)
                kept.append(item);
        }
        return kept;
    }
    for (const T& item : items) {
        if (item.date.isValid() && item.date >= start)
            kept.append(item);
    }
    return kept;
}

template <typename T>
QList<T> keepFromStartOfToday(const QList<T>& items, const QDateTime& now, const Calendar& calendar)
{
    // The element's own instant counts, not its day: a future one stays.
    const QDateTime start = calendar.startOfDay(now);
    QList<T> kept;
    for (const T& item : items) {
        if (item.date >= start)
            kept.append(item);
    }
    return kept;
}

}  // namespace

QList<ChartEntry> filterChartEntries(const QList<ChartEntry>& entries, const QDateTime& now, const Calendar& calendar,
                                     ChartScopePeriod scope)
{
    if (scope == ChartScopePeriod::all)
        return entries;
    if (scope == ChartScopePeriod::today)
        return keepFromStartOfToday(entries, now, calendar);

    const int n = *scope.distinctDayCount();
    QSet<QDate> met;
    QDate cutoff;
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        const QDate day = calendar.dayOf(entries[i].date);
        if (met.contains(day))
            continue;
        met.insert(day);
        cutoff = day;
        if (met.size() == n)
            break;
    }
    if (met.isEmpty())
        return entries;
    return keepFromDay(entries, cutoff, calendar);
}

QList<SessionStore::StatsSession> filterStatsSessions(const QList<SessionStore::StatsSession>& sessions,
                                                      const QDateTime& now, const Calendar& calendar,
                                                      ChartScopePeriod scope)
{
    if (scope == ChartScopePeriod::all)
        return sessions;
    if (scope == ChartScopePeriod::today)
        return keepFromStartOfToday(sessions, now, calendar);

    QSet<QDate> distinct;
    for (const auto& s : sessions)
        distinct.insert(calendar.dayOf(s.date));
    if (distinct.isEmpty())
        return sessions;
    QList<QDate> days(distinct.begin(), distinct.end());
    std::sort(days.begin(), days.end());
    const qsizetype n = *scope.distinctDayCount();
    const QDate cutoff = days[std::max<qsizetype>(0, days.size() - n)];
    return keepFromDay(sessions, cutoff, calendar);
}

}  // namespace tavlo
