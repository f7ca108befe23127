/*
 * Computes the figures of the practice detail panel and words them in the same step, so number and
 * text cannot drift apart. The three functions are independent of each other and take everything
 * they need as arguments.
 */
#include "stats/PracticeDetailValues.h"

#include "model/PercentFormat.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "stats/SessionFormatters.h"
#include "stats/StatsValueTexts.h"

#include <algorithm>
#include <cmath>

namespace tavlo {

// The map is taken by value, so the caller's own stays as it was. With A at 120 and B at 180 in
// the map and C only in the set, the entry becomes 150, because absent characters do not count
// towards the mean.
QMap<QString, double> withShiftEntry(QMap<QString, double> map, const QSet<QString>& shiftCharacters)
{
    double sum = 0;
    int found = 0;
    for (const QString& character : shiftCharacters) {
        const auto value = map.constFind(character);
        if (value == map.cend())
            continue;
        sum += *value;
        ++found;
    }
    if (found > 0)
        map.insert(QStringLiteral("shift"), sum / found);
    return map;
}

SnapshotValues snapshotValues(const PracticeWordSetAggregate& aggregate, SpeedUnit unit)
{
    SnapshotValues values;
    // The limit applies to the speed in WPM, before it is converted to the unit.
    values.bestSpeed =
        aggregate.bestWpm < 1 ? missingFigureText() : QString::number(wholeSpeedInUnit(aggregate.bestWpm, unit));
    values.bestSpeedLabel = localizedFormat(QStringLiteral("profile.snapshot.bestSpeed.label"),
                                            QStringLiteral("BEST %@"), {SpeedUnits::label(unit)});
    values.sessions = QString::number(aggregate.sessions);
    values.averageAccuracy = averageAccuracyText(aggregate.avgAccuracy);
    // The negated test also sends a NaN to the dash.
    values.timePracticed = !(aggregate.totalTime > 0) ? missingFigureText() : formatStatsDuration(aggregate.totalTime);
    return values;
}

ReadingProgress readingProgress(qint64 wordCount, qint64 cursorIndex, const QLocale& locale)
{
    ReadingProgress progress;
    progress.finished = wordCount >= 1 && cursorIndex >= wordCount;
    // With no words the fraction keeps its 0 and the division is skipped. A negative cursor is
    // clamped to 0.
    if (wordCount >= 1)
        progress.fraction = std::clamp(static_cast<double>(cursorIndex) / static_cast<double>(wordCount), 0.0, 1.0);
    // Rounding can reach 100 early: 999 of 1000 words gives 100 percent with finished still false.
    // Test finished, not the percent, to learn whether the text is done.
    progress.percent = static_cast<qint64>(PercentFormat::roundHalfUp(progress.fraction * 100, 0));
    if (progress.finished) {
        progress.text =
            localized(QStringLiteral("profile.bookProgress.finished"), QStringLiteral("Finished — every word typed"));
    } else {
        progress.text =
            localizedFormat(QStringLiteral("profile.bookProgress.detail"), QStringLiteral("%@ of %@ words (%lld%%)"),
                            {locale.toString(static_cast<qlonglong>(cursorIndex)),
                             locale.toString(static_cast<qlonglong>(wordCount)), progress.percent});
    }
    return progress;
}

}  // namespace tavlo
