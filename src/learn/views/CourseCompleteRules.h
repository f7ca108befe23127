#pragma once

#include "db/SessionStore.h"
#include "settings/SpeedUnit.h"

#include <QList>
#include <QString>

namespace tavlo {

// The texts of the course-complete screen, free of widgets; each looked up
// in the interface language at the call.
namespace CourseComplete {

QString title();
// The course has sixteen regular stages, so the text says 16.
QString subtitle();
// The title, a space and the subtitle.
QString announcement();

// Whole minutes below an hour ("0m" for 59 s), else hours with the
// leftover minutes when there are any ("1h", "1h 30m").
QString timeText(double seconds);
// The count below 1000, else thousands with one decimal and a full stop
// ("2.5k", "1000.0k").
QString charactersText(qint64 characters);
// Best words per minute, times 5 in CPM.
qint64 bestSpeedValue(qint64 bestWpm, SpeedUnit unit);

// One journey tile: a symbol name, the value and the label.
struct JourneyTile {
    QString symbol;
    QString value;
    QString label;

    // "Sessions: 42".
    QString spokenLabel() const;
};
// Sessions, time, characters and best speed, in that order.
QList<JourneyTile> journeyTiles(const SessionStore::LearnJourneyStats& stats, SpeedUnit unit);

}  // namespace CourseComplete

}  // namespace tavlo
