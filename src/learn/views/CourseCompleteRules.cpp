/*
 * Turns the journey totals into the words and figures of the course-complete screen. Each function
 * works from its arguments and keeps no state, so the tiles can be built once with zero totals and
 * again with real ones.
 */
#include "learn/views/CourseCompleteRules.h"

#include "platform/LocalizedFormat.h"

#include <cmath>

namespace tavlo::CourseComplete {

QString title()
{
    return localized(QStringLiteral("learn.courseComplete.title"), QStringLiteral("Course Complete!"));
}

QString subtitle()
{
    return localized(QStringLiteral("learn.courseComplete.subtitle"),
                     QStringLiteral("You've finished all 16 stages. Here's your journey so far."));
}

QString announcement()
{
    return title() + QLatin1Char(' ') + subtitle();
}

QString timeText(double seconds)
{
    // A negative, NaN or infinite time counts as 0, which also keeps the cast defined for those.
    // Fractions of a second are dropped.
    const qint64 s = std::isfinite(seconds) && seconds > 0 ? qint64(seconds) : 0;
    const qint64 m = s / 60;
    if (s < 3600)
        return localizedFormat(QStringLiteral("learn.courseComplete.timeMinutes"), QStringLiteral("%lldm"), {m});
    // 5400 s is 90 minutes, so h is 1 and r is 30; 7200 s leaves r at 0 and takes the text without
    // minutes.
    const qint64 h = m / 60;
    const qint64 r = m % 60;
    if (r == 0)
        return localizedFormat(QStringLiteral("learn.courseComplete.timeHours"), QStringLiteral("%lldh"), {h});
    return localizedFormat(QStringLiteral("learn.courseComplete.timeHoursMinutes"), QStringLiteral("%lldh %lldm"),
                           {h, r});
}

QString charactersText(qint64 characters)
{
    if (characters < 1000)
        return QString::number(characters);
    // There is no unit above thousands: 999999 gives 999.999, which rounds to "1000.0k". asprintf
    // ignores the locale, hence the full stop in every language.
    return localizedFormat(QStringLiteral("learn.courseComplete.charsThousands"), QStringLiteral("%@k"),
                           {QString::asprintf("%.1f", double(characters) / 1000.0)});
}

qint64 bestSpeedValue(qint64 bestWpm, SpeedUnit unit)
{
    // Counts five characters to a word, so 60 WPM becomes 300 CPM.
    return unit == SpeedUnit::cpm ? bestWpm * 5 : bestWpm;
}

QString JourneyTile::spokenLabel() const
{
    return formatLocalizedText(QStringLiteral("%@: %@"), {label, value});
}

// The order matters to callers that refresh existing tiles by index.
QList<JourneyTile> journeyTiles(const SessionStore::LearnJourneyStats& stats, SpeedUnit unit)
{
    return {
        {QStringLiteral("list.bullet.clipboard"), QString::number(stats.sessions),
         localized(QStringLiteral("learn.courseComplete.statSessions"), QStringLiteral("Sessions"))},
        {QStringLiteral("clock"), timeText(stats.totalTime),
         localized(QStringLiteral("learn.courseComplete.statTime"), QStringLiteral("Time"))},
        {QStringLiteral("character.cursor.ibeam"), charactersText(stats.totalChars),
         localized(QStringLiteral("learn.courseComplete.statCharacters"), QStringLiteral("Characters typed"))},
        {QStringLiteral("gauge.open.with.lines.needle.33percent.and.arrowtriangle"),
         QString::number(bestSpeedValue(stats.bestWpm, unit)),
         localizedFormat(QStringLiteral("learn.courseComplete.statBestSpeed"), QStringLiteral("Best %@"),
                         {SpeedUnits::label(unit)})},
    };
}

}  // namespace tavlo::CourseComplete
