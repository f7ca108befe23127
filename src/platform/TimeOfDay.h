#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

namespace tavlo {

// A time of day as the desktop writes it: the short time of its locale
// (QLocale::system(), which takes LC_TIME), hours and minutes, 24-hour where
// the locale is ("21:18") and with its day-half marks where it is not
// ("9:18 PM"). Every time of day the app shows goes through here, so a
// session reads the same in the results' header, the history and the
// charts. Any thread.
namespace TimeOfDay {

// The locale times are written in: the desktop's.
QLocale locale();
// The short time pattern of `locale`, without seconds.
QString pattern(const QLocale& locale);
// `time` in the desktop's short time.
QString text(const QTime& time);
// `time` in `locale`'s short time (a caller that writes its dates in a
// locale it is handed: the desktop's in the app).
QString text(const QTime& time, const QLocale& locale);
// `date`'s time of day in local time, as the desktop writes it.
QString text(const QDateTime& date);

}  // namespace TimeOfDay

}  // namespace tavlo
