/*
 * Holds the rules that turn streak lengths, session counts and activity levels into colours and
 * texts. streakColor alone has the band limits, and streakBandColor maps its role to a theme
 * colour, so the two cannot drift apart. Year 0 stands for all time in both calendar functions.
 * Everything is worked out from the arguments and the interface language.
 */
#include "stats/StreaksSectionRules.h"

#include "platform/LocalizedFormat.h"
#include "settings/ThemeColors.h"

namespace tavlo::streaks {
namespace {

QColor withStreakAlpha(QColor color, double alpha)
{
    // Multiplies the colour's own alpha, so a theme colour that is already translucent gets
    // fainter still. The colour is a copy, and the theme's value stays as it was.
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

}  // namespace

TrendColorRole streakColor(qint64 days)
{
    // The tests run upward and each relies on the one before: 2 stops here, 3 and 13 at the next,
    // and 14 passes both. Negative lengths fall into the first band.
    if (days <= 2)
        return TrendColorRole::dashboardPrimary;
    if (days <= 13)
        return TrendColorRole::accentActive;
    return TrendColorRole::learnAccent;
}

QColor streakBandColor(const ThemeColors& colors, qint64 days)
{
    switch (streakColor(days)) {
    case TrendColorRole::accentActive:
        return colors.accentActive;
    case TrendColorRole::learnAccent:
        return colors.learnAccent;
    // Covers dashboardPrimary, the one remaining role that streakColor returns.
    default:
        return colors.dashboardPrimary;
    }
}

QString streakLabel(bool isBest)
{
    return isBest ? localized(QStringLiteral("profile.streaks.bestStreak.label"), QStringLiteral("BEST STREAK"))
                  : localized(QStringLiteral("profile.streaks.dayStreak.label"), QStringLiteral("DAY STREAK"));
}

QString activeDaysLabel()
{
    return localized(QStringLiteral("profile.streaks.activeDays.label"), QStringLiteral("ACTIVE DAYS"));
}

QString bestDayLabel()
{
    return localized(QStringLiteral("profile.streaks.bestDay.label"), QStringLiteral("BEST DAY"));
}

QString streakAccessibilityLabel(const QString& label, qint64 days)
{
    return localizedFormat(QStringLiteral("profile.a11y.streak"), QStringLiteral("%@: %lld days"), {label, days});
}

QString calendarTitle(int calendarYear, qint64 activityCount)
{
    // The year goes in as ready text, which keeps it free of digit grouping: 2024, never 2,024.
    if (calendarYear != 0)
        return localizedFormat(QStringLiteral("profile.streaks.calendar.sessionsInYear"),
                               QStringLiteral("%lld SESSIONS IN %@"), {activityCount, QString::number(calendarYear)});
    return localizedFormat(QStringLiteral("profile.streaks.calendar.sessionsAllTime"),
                           QStringLiteral("%lld SESSIONS ALL TIME"), {activityCount});
}

int displayYear(int calendarYear, const QDateTime& now, const Calendar& calendar)
{
    // The clock value matters only for all time; a chosen year is returned unchanged.
    return calendarYear != 0 ? calendarYear : calendar.year(now);
}

QString hoverCountText(qint64 count)
{
    if (count == 0)
        return localized(QStringLiteral("profile.streaks.calendar.tooltip.noSessions"), QStringLiteral("No sessions"));
    return localizedFormat(QStringLiteral("profile.streaks.calendar.tooltip.sessionCount"),
                           QStringLiteral("%lld session%@"), {count, pluralSuffix(count)});
}

QString hoverDateText(const QDateTime& day, const QLocale& locale, const Calendar& calendar)
{
    // A pattern, not a formatter object: nothing to keep between hovers.
    static const QString pattern = QStringLiteral("MMM d, yyyy");
    // The calendar decides which day the moment belongs to; the locale only supplies the names.
    return locale.toString(calendar.dayOf(day), pattern);
}

QColor activityLevelColor(const ThemeColors& colors, int level)
{
    switch (level) {
    case 0:
        return withStreakAlpha(colors.menuIconInactive, 0.3);
    case 1:
        return withStreakAlpha(colors.learnAccent, 0.35);
    case 2:
        return withStreakAlpha(colors.learnAccent, 0.4);
    case 3:
        return withStreakAlpha(colors.learnAccent, 0.7);
    // Level 4 and anything outside 0 to 4 get the full colour, so an unexpected level still draws.
    default:
        return colors.learnAccent;
    }
}

}  // namespace tavlo::streaks
