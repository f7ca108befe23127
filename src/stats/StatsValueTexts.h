#pragma once

#include "db/SessionStore.h"
#include "settings/SpeedUnit.h"

#include <QString>
#include <optional>

// The figures of the statistics tabs as text. Speeds are stored in words
// per minute; in characters per minute a whole speed is multiplied exactly
// and an average multiplied first, then cut toward zero. Numbers carry no
// grouping and a full stop in every interface language. Any thread.
namespace tavlo {

// The speed in `unit`: five times in cpm, held at the 64-bit limits.
qint64 wholeSpeedInUnit(qint64 wpm, SpeedUnit unit);
// The average in `unit`, cut toward zero (41.99 wpm is 41, and 209 cpm); a
// NaN reads 0.
qint64 averageSpeedInUnit(double wpm, SpeedUnit unit);
// "100" from 100 up, else "%.1f" (99.96 gives "100.0").
QString accuracyNumberText(double accuracy);
// The number text and "%"; "—" alone at 0 or below (or NaN).
QString averageAccuracyText(double accuracy);

// The four overview tiles of the practice tab.
struct PracticeOverviewTexts {
    QString sessions;
    QString bestSpeed;
    QString averageSpeed;
    QString averageAccuracy;

    bool operator==(const PracticeOverviewTexts&) const = default;
};
PracticeOverviewTexts practiceOverviewTexts(qint64 sessions, qint64 bestWpm, double avgWpm, double avgAccuracy,
                                            SpeedUnit unit);

// One cell of the personal bests: the best's speed in `unit` and its
// accuracy with "%", or "—" twice without a best.
struct PersonalBestTexts {
    bool hasBest = false;
    QString headline;
    QString accuracy;

    bool operator==(const PersonalBestTexts&) const = default;
};
PersonalBestTexts personalBestTexts(const std::optional<SessionStore::StatsSession>& best, SpeedUnit unit);

// The em dash of a figure that does not exist.
QString missingFigureText();

}  // namespace tavlo
