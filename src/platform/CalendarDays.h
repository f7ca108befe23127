#pragma once

#include "platform/Calendar.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

namespace tavlo {

// The calendar days of many instants, as Calendar::dayOf gives them: the
// zone's offset is looked up once per stretch between two of its
// transitions instead of once per instant (a lookup costs microseconds, so
// fifty thousand rows took a large share of the statistics' figures). For
// long runs of instants in date order, either way; any order is right.
// One thread at a time.
class CalendarDays {
public:
    explicit CalendarDays(const Calendar& calendar);
    QDate operator()(const QDateTime& instant);

private:
    QTimeZone zone_;
    bool stretches_ = false;  // the zone names its transitions
    // The stretch [from_, to_) (milliseconds since the epoch) where the
    // zone's offset is offsetMs_; empty at first.
    qint64 from_ = 0;
    qint64 to_ = 0;
    qint64 offsetMs_ = 0;
};

}  // namespace tavlo
