#pragma once

#include "settings/SpeedUnit.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavlo {

struct SessionSummary;
struct ThemeColors;

// The texts and colour rules of a session history row, kept apart from the
// painters so they can be checked without widgets. Number formats use a full
// stop in every locale. GUI thread (the localized lookups).
namespace SessionRowText {

// The speed cell: wpm, or five times it in cpm, in plain digits.
qint64 shownSpeed(qint64 wpm, SpeedUnit unit);
QString speed(qint64 wpm, SpeedUnit unit);
// "100" when the session has no typos or reached 100, else one decimal
// ("100.0" for 99.96). The cell appends "%"; the spoken label reads the same
// number, so the two never disagree.
QString accuracyNumber(const SessionSummary& session);
QString accuracy(const SessionSummary& session);
// successGreen at or below 0 typos, textError at 80 % above.
QColor typoColor(qint64 incorrectChars, const ThemeColors& colors);
// "73%".
QString consistency(double consistency);

// What a learn stage label shows: the group's letters as chips, or a text.
struct LessonLabel {
    QStringList letters;
    QString text;
    bool isChips() const { return !letters.isEmpty(); }
    friend bool operator==(const LessonLabel&, const LessonLabel&) = default;
};
// Letters for a letter group that the language has (0-10), the short phase
// name for stages 11-15, else `fallbackText`; no index is the fallback.
LessonLabel resolveLessonLabel(std::optional<qint64> groupIndex, const QString& language, const QString& fallbackText);

// The drill cell's tooltip as rich text: every letter, escaped.
QString drillTooltip(const QStringList& letters);
// Plain text as rich text: escaped, line feeds as <br>. Tooltips carry user
// text (custom-text names), which must show as written.
QString richTextOf(const QString& plain);

// The row as one spoken sentence: date, speed, accuracy (as the cell shows
// it) and typos.
QString rowAccessibilityLabel(const SessionSummary& session, SpeedUnit unit);

}  // namespace SessionRowText

}  // namespace tavlo
