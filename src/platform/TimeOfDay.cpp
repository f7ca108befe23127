#include "platform/TimeOfDay.h"

#include <QRegularExpression>

namespace tavlo::TimeOfDay {
namespace {

struct DesktopTime {
    QLocale locale;
    QString pattern;
};

// Qt reads the desktop's locale once per process.
const DesktopTime& desktopTime()
{
    static const DesktopTime d{QLocale::system(), pattern(QLocale::system())};
    return d;
}

}  // namespace

QLocale locale()
{
    return QLocale::system();
}

QString pattern(const QLocale& locale)
{
    // The C locale's short time carries seconds; a time of day here is
    // hours and minutes.
    static const QRegularExpression seconds(QStringLiteral("[:.]ss"));
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(seconds);
    return format;
}

QString text(const QTime& time)
{
    const DesktopTime& d = desktopTime();
    return d.locale.toString(time, d.pattern);
}

QString text(const QTime& time, const QLocale& locale)
{
    return locale.toString(time, pattern(locale));
}

QString text(const QDateTime& date)
{
    return text(date.toLocalTime().time());
}

}  // namespace tavlo::TimeOfDay
