/*
 * Turns the figures of the practice overview and the personal bests into display strings. Both
 * builders convert a speed to the chosen unit before printing it and share one accuracy format,
 * while a figure that does not exist becomes a dash. No state is kept between calls.
 */
#include "stats/StatsValueTexts.h"

#include "model/PercentFormat.h"
#include "platform/Numeric.h"

#include <limits>

namespace tavlo {

qint64 wholeSpeedInUnit(qint64 wpm, SpeedUnit unit)
{
    if (unit == SpeedUnit::wpm)
        return wpm;
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    // The limit is tested by division because a signed overflow in the multiplication would be
    // undefined. The quotient is cut toward zero, so any value that passes both tests fits after
    // multiplying.
    if (wpm > max / 5)
        return max;
    if (wpm < min / 5)
        return min;
    return wpm * 5;
}

qint64 averageSpeedInUnit(double wpm, SpeedUnit unit)
{
    // Multiplying before the cut keeps the fraction: 41.99 gives 209.95 and then 209, where
    // cutting first would give 205.
    return saturatedInt64(unit == SpeedUnit::cpm ? wpm * 5 : wpm);
}

QString accuracyNumberText(double accuracy)
{
    if (accuracy >= 100)
        return QStringLiteral("100");
    return PercentFormat::digits(accuracy, 1);
}

QString averageAccuracyText(double accuracy)
{
    // Written as a negation so that NaN, which fails every ordered comparison, also gets the dash.
    if (!(accuracy > 0))
        return missingFigureText();
    return accuracyNumberText(accuracy) + QLatin1Char('%');
}

PracticeOverviewTexts practiceOverviewTexts(qint64 sessions, qint64 bestWpm, double avgWpm, double avgAccuracy,
                                            SpeedUnit unit)
{
    return {QString::number(sessions), QString::number(wholeSpeedInUnit(bestWpm, unit)),
            QString::number(averageSpeedInUnit(avgWpm, unit)), averageAccuracyText(avgAccuracy)};
}

PersonalBestTexts personalBestTexts(const std::optional<SessionStore::StatsSession>& best, SpeedUnit unit)
{
    if (!best)
        return {false, missingFigureText(), missingFigureText()};
    // An existing best with accuracy 0 reads "0.0%", not a dash, because the number text is used
    // directly.
    return {true, QString::number(wholeSpeedInUnit(best->wpm, unit)),
            accuracyNumberText(best->accuracy) + QLatin1Char('%')};
}

QString missingFigureText()
{
    return QStringLiteral("\u2014");
}

}  // namespace tavlo
