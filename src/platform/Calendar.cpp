/*
 * Does day and week arithmetic on dates in one time zone, turning an instant into its local day
 * first and back into an instant last.
 */
#include "platform/Calendar.h"

#include <QLocale>

namespace tavlo {

Calendar::Calendar(QTimeZone zone, Qt::DayOfWeek firstWeekday) : zone_(std::move(zone)), firstWeekday_(firstWeekday) {}

Calendar Calendar::current()
{
    return Calendar(QTimeZone::systemTimeZone(), QLocale::system().firstDayOfWeek());
}

QDate Calendar::dayOf(const QDateTime& instant) const
{
    if (!instant.isValid())
        return {};
    return instant.toTimeZone(zone_).date();
}

QDateTime Calendar::startOfDay(const QDate& day) const
{
    return day.startOfDay(zone_);
}

QDateTime Calendar::addDays(const QDateTime& instant, qint64 days) const
{
    // Counting dates instead of adding 24 hours keeps the result at a day's start across days of
    // 23 or 25 hours.
    return startOfDay(dayOf(instant).addDays(days));
}

std::optional<qint64> Calendar::daysBetween(const QDateTime& from, const QDateTime& to) const
{
    const QDate a = dayOf(from);
    const QDate b = dayOf(to);
    if (!a.isValid() || !b.isValid())
        return std::nullopt;
    return a.daysTo(b);
}

QDate Calendar::weekStartDay(const QDate& day) const
{
    if (!day.isValid())
        return {};
    // Adding 7 keeps the remainder from going negative. For Wednesday (3) in a week from Sunday
    // (7): (3 - 7 + 7) % 7 = 3 days back.
    const int back = (day.dayOfWeek() - static_cast<int>(firstWeekday_) + 7) % 7;
    return day.addDays(-back);
}

}  // namespace tavlo
