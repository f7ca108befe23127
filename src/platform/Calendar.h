#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <optional>

namespace tavlo {

// The calendar that days, weeks and years are counted in: a time zone and
// the weekday a week starts on (Gregorian only). A plain value, any thread.
//
// Models take the calendar anew for every computation from a source they
// hold (`Calendar::current` by default), so a change of the system's zone
// shows at the next computation; tests hand in a fixed one.
class Calendar {
public:
    Calendar(QTimeZone zone, Qt::DayOfWeek firstWeekday);

    // The system's time zone and the first weekday of the system locale.
    static Calendar current();

    const QTimeZone& timeZone() const { return zone_; }
    Qt::DayOfWeek firstWeekday() const { return firstWeekday_; }

    // The calendar day that holds `instant`; invalid for an invalid instant.
    QDate dayOf(const QDateTime& instant) const;
    // The first moment of a day (a day that starts with a gap starts at its
    // first valid moment); invalid for an invalid day.
    QDateTime startOfDay(const QDate& day) const;
    QDateTime startOfDay(const QDateTime& instant) const { return startOfDay(dayOf(instant)); }
    // The start of the day `days` calendar days after the day of `instant`.
    QDateTime addDays(const QDateTime& instant, qint64 days) const;
    // Whole calendar days from the day of `from` to the day of `to`; none
    // when either is invalid.
    std::optional<qint64> daysBetween(const QDateTime& from, const QDateTime& to) const;
    int year(const QDateTime& instant) const { return dayOf(instant).year(); }
    // 1 January of `year`, 00:00.
    QDateTime startOfYear(int year) const { return startOfDay(QDate(year, 1, 1)); }
    // The first day of the week that holds `day`: the latest first weekday
    // on or before it.
    QDate weekStartDay(const QDate& day) const;
    QDateTime weekStart(const QDateTime& instant) const { return startOfDay(weekStartDay(dayOf(instant))); }

    friend bool operator==(const Calendar& a, const Calendar& b)
    {
        return a.zone_ == b.zone_ && a.firstWeekday_ == b.firstWeekday_;
    }

private:
    QTimeZone zone_;
    Qt::DayOfWeek firstWeekday_;
};

}  // namespace tavlo
