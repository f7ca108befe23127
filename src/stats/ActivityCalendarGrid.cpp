/*
 * Lays a year out as Monday-first week columns and answers what a view of them needs: where month
 * labels go, how strong a day's colour level is and which day lies under a point. buildWeeks makes
 * the grid that buildMonthPositions and dayAt read; cells outside the year stay empty, and both of
 * them skip those.
 */
#include "stats/ActivityCalendarGrid.h"

#include <algorithm>
#include <cmath>

namespace tavlo::ActivityCalendarGrid {

Weeks buildWeeks(int year, const Calendar& calendar)
{
    const QDate first(year, 1, 1);
    const QDate last(year, 12, 31);
    if (!first.isValid() || !last.isValid())
        return {};
    // dayOfWeek: Monday 1 … Sunday 7.
    const QDate start = first.addDays(1 - first.dayOfWeek());
    const QDate end = last.addDays(7 - last.dayOfWeek());
    if (!start.isValid() || !end.isValid())
        return {};
    // Both ends are widened to whole weeks, so the division is exact: 2024 spans 1 January 2024 to
    // 5 January 2025, 371 days or 53 weeks.
    const qint64 weekCount = (start.daysTo(end) + 1) / kDaysInWeek;
    Weeks weeks;
    weeks.reserve(weekCount);
    for (qint64 i = 0; i < weekCount; ++i) {
        Week week;
        for (int j = 0; j < kDaysInWeek; ++j) {
            const QDate day = start.addDays(i * kDaysInWeek + j);
            if (day.isValid() && day.year() == year && calendar.startOfDay(day).isValid())
                week[j] = day;
        }
        weeks.append(week);
    }
    return weeks;
}

QList<MonthPosition> buildMonthPositions(const Weeks& weeks)
{
    QList<MonthPosition> positions;
    int keptMonth = -1;
    for (int i = 0; i < weeks.size(); ++i) {
        const Week& week = weeks.at(i);
        const auto present = std::find_if(week.begin(), week.end(), [](const auto& d) { return d.has_value(); });
        if (present == week.end())
            continue;
        // The first filled day decides, so a week from 29 January to 4 February still counts as
        // January and February's label falls on the next column.
        const int month = (*present)->month();
        if (month != keptMonth)
            positions.append({i, month});
        keptMonth = month;
    }
    return positions;
}

int activityLevel(qint64 count, const QDate& day, const QDate& today)
{
    if (day > today || count <= 0)
        return 0;
    if (count <= 5)
        return 1;
    if (count <= 10)
        return 2;
    if (count <= 15)
        return 3;
    return 4;
}

qint64 countOn(const SessionStore::DailyCounts& activity, const QDate& day, const Calendar& calendar)
{
    return activity.value(calendar.startOfDay(day), 0);
}

std::optional<QDate> dayAt(double x, double y, const Weeks& weeks, const QDate& today)
{
    // Truncation alone would put −5 into week 0.
    if (!(x >= 0) || !(y >= 0))
        return std::nullopt;
    // Kept as doubles until the range check, because converting a huge value to int first would be
    // undefined.
    const double week = std::trunc(x / kPitch);
    const double row = std::trunc(y / kPitch);
    if (week >= weeks.size() || row >= kDaysInWeek)
        return std::nullopt;
    const std::optional<QDate>& day = weeks.at(int(week))[size_t(row)];
    if (!day || *day > today)
        return std::nullopt;
    return day;
}

}  // namespace tavlo::ActivityCalendarGrid
