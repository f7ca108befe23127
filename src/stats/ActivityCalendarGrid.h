#pragma once

#include "db/SessionStore.h"
#include "platform/Calendar.h"

#include <QDate>
#include <QList>
#include <array>
#include <optional>

namespace tavlo {

// The year grid of the activity calendar: one column per week, Monday at
// the top whatever the locale's first weekday, in the Gregorian calendar.
// Pure; any thread.
namespace ActivityCalendarGrid {

inline constexpr int kDaysInWeek = 7;
inline constexpr int kCellSize = 11;
inline constexpr int kCellGap = 2;
inline constexpr int kPitch = kCellSize + kCellGap;

// Row j is Monday + j; a day outside the shown year (the padding before
// 1 January and after 31 December) is absent.
using Week = std::array<std::optional<QDate>, kDaysInWeek>;
using Weeks = QList<Week>;

struct MonthPosition {
    int weekIdx = 0;
    int month = 0;  // 1 … 12
    friend bool operator==(const MonthPosition&, const MonthPosition&) = default;
};

// The weeks from the Monday on or before 1 January to the Sunday on or
// after 31 December. Empty when the year's bounds cannot be formed. A day
// whose start cannot be formed in `calendar` is absent.
Weeks buildWeeks(int year, const Calendar& calendar);

// January at week 0, every other month at the first week whose first
// present day falls in it; weeks without a present day are skipped.
QList<MonthPosition> buildMonthPositions(const Weeks& weeks);

// 0 for none (and for any day after `today`), 1 for 1-5, 2 for 6-10, 3 for
// 11-15, 4 from 16.
int activityLevel(qint64 count, const QDate& day, const QDate& today);

// The sessions of `day`: the entry under the start of that day in
// `calendar` (a day whose midnight is skipped starts later), 0 without one.
qint64 countOn(const SessionStore::DailyCounts& activity, const QDate& day, const Calendar& calendar);

// The day under (x, y) of the grid drawing: week x / 13, row y / 13. None
// outside the grid, on padding and after `today`.
std::optional<QDate> dayAt(double x, double y, const Weeks& weeks, const QDate& today);

}  // namespace ActivityCalendarGrid

}  // namespace tavlo
