#pragma once

#include "platform/Calendar.h"
#include "stats/TrendCardsPresenter.h"

#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace tavlo {

struct ThemeColors;

// The streaks section of the All history tab as values: the colour bands of
// the streak cards, the year column's title and year, the hover read-out's
// texts and the colours of the five activity levels. Pure; texts are looked
// up in the interface language. Any thread.
namespace streaks {

// The colour of a streak card's number: dashboardPrimary up to 2 days,
// accentActive from 3 to 13, learnAccent from 14.
TrendColorRole streakColor(qint64 days);
// That role in `colors`, at full strength.
QColor streakBandColor(const ThemeColors& colors, qint64 days);

// "DAY STREAK" or, for the best streak, "BEST STREAK".
QString streakLabel(bool isBest);
QString activeDaysLabel();
QString bestDayLabel();
// "DAY STREAK: 5 days" (no singular form) for a streak card.
QString streakAccessibilityLabel(const QString& label, qint64 days);

// "N SESSIONS IN 2024" for a chosen year, "N SESSIONS ALL TIME" for 0;
// `activityCount` is the count of that year (of all days for 0).
QString calendarTitle(int calendarYear, qint64 activityCount);
// The year the calendar draws: the chosen one, else the year of `now`.
int displayYear(int calendarYear, const QDateTime& now, const Calendar& calendar);

// "No sessions", "1 session", "N sessions".
QString hoverCountText(qint64 count);
// The hovered day (its start in `calendar`) as "Mar 5, 2025" in `locale`:
// the month names are the locale's, not the interface language's.
QString hoverDateText(const QDateTime& day, const QLocale& locale, const Calendar& calendar);

// The fill of an activity level: menuIconInactive at 0.3 for 0, learnAccent
// at 0.35, 0.4, 0.7 for 1 to 3, in full for 4 and any other value. The calendar's
// cells and the legend's squares both draw with it.
QColor activityLevelColor(const ThemeColors& colors, int level);

}  // namespace streaks

}  // namespace tavlo
