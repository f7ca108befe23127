#pragma once

#include "settings/SpeedUnit.h"
#include "stats/models/PracticeStatsTabViewModel.h"

#include <QLocale>
#include <QMap>
#include <QSet>
#include <QString>

// The figures of the practice tab's detail panel as values and texts. Any
// thread; the texts are looked up in the interface language at each call.
namespace tavlo {

// `map` with its "shift" entry set to the plain mean of its values for the
// characters in `shiftCharacters` (each character once, whatever its
// samples), replacing one already there; unchanged when none is present.
QMap<QString, double> withShiftEntry(QMap<QString, double> map, const QSet<QString>& shiftCharacters);

// The four snapshot tiles: best speed in `unit` ("—" below 1), sessions,
// average accuracy ("—" at 0 or below) and time practiced ("—" at 0 or
// below), with the best speed's label naming the unit.
struct SnapshotValues {
    QString bestSpeed;
    QString bestSpeedLabel;
    QString sessions;
    QString averageAccuracy;
    QString timePracticed;

    bool operator==(const SnapshotValues&) const = default;
};
SnapshotValues snapshotValues(const PracticeWordSetAggregate& aggregate, SpeedUnit unit);

// How far a custom text has been read: finished from the last word on (a
// text of at least one word), the fraction capped at 1 (0 for no words),
// the whole percent rounded half away from zero, and the card's line with
// both counts grouped as `locale` groups them.
struct ReadingProgress {
    bool finished = false;
    double fraction = 0;
    qint64 percent = 0;
    QString text;

    bool operator==(const ReadingProgress&) const = default;
};
ReadingProgress readingProgress(qint64 wordCount, qint64 cursorIndex, const QLocale& locale);

}  // namespace tavlo
