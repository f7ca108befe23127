#pragma once

#include "model/LearnProgress.h"

#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The letter mastery table of one learn stage as values: which characters it
// lists, their figures and texts, weakest first, and the columns its header
// and rows share. Pure; any thread; texts are looked up in the interface
// language.
namespace tavlo {

// KEY 56 px wide at the leading edge, then ACCURACY, SPEED, TYPED and DRILLS
// in equal shares of the rest, inside 12 px at the sides and 3 px above and
// below. The header and every row take their cells from here, so they line
// up at any width.
namespace LetterMasteryColumns {

inline constexpr qreal kKeyWidth = 56;
inline constexpr qreal kSidePadding = 12;
inline constexpr qreal kVerticalPadding = 3;

enum Column { key, accuracy, speed, typed, drills };
std::array<QRectF, 5> cellRects(qreal width, qreal height = 0);

}  // namespace LetterMasteryColumns

struct LetterMasteryRow {
    QString character;  // as listed
    QStringList keyChips;
    // correct ÷ total × 100, present from one keystroke on.
    std::optional<double> accuracy;
    qint64 typed = 0;
    double avgTimeMs = 0;
    qint64 drills = 0;
    QString accuracyText;
    QString speedText;
    QString typedText;
    QString drillsText;
    QString accessibleLabel;

    bool operator==(const LetterMasteryRow&) const = default;
};

struct LetterMasteryInputs {
    qint64 stageIndex = 0;
    std::optional<LearnProgress> learnProgress;
    QString language;
    // Empty: the language's default layout.
    QString layoutId;
    // Present: exactly these characters (an empty list lists none).
    std::optional<QStringList> overrideLetters;
    QMap<QString, qint64> drillCountsByLetter;

    bool operator==(const LetterMasteryInputs&) const = default;
};

// The characters the table lists, before sorting: the override when there
// is one, else the letters of group `stageIndex` while the language has it.
QStringList stageLetters(const LetterMasteryInputs& inputs);

// One row per listed character, in a stable order: lower accuracy first,
// characters without one last, and otherwise by the code points of their
// NFC forms.
QList<LetterMasteryRow> letterMasteryRows(const LetterMasteryInputs& inputs);

}  // namespace tavlo
