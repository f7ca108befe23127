#pragma once

#include "model/CardInfoContent.h"
#include "settings/ThemeColors.h"
#include "window/results/ResultsInputs.h"

#include <QString>
#include <QStringList>

namespace tavlo {

// The letters of a chip row: those a learn stage introduces, or the weak
// ones mixed into the session.
enum class LetterChipKind { newLetter, drilled };

// The five places of the tiles row, left to right.
enum class ResultsTileSlot { time, streak, stage, progress, consistency };

// What a tile's value is drawn as.
enum class TileValueKind {
    styledText,   // the tile's own value, units in the smaller font
    plainText,    // one line in the value font, shrinking to 0.7
    streak,       // the flame (from 1) and the number
    letterChips,  // a LettersChipsRow of `letters`
    noDataDash,
    finalBadge,
    finishedSeal,
};

struct TileSpec {
    QString caption;
    TileValueKind kind = TileValueKind::styledText;
    QString text;  // the value text, or the number of a streak
    QStringList letters;
    LetterChipKind chipKind = LetterChipKind::newLetter;
    // What is spoken for the value (the chips' list, "No data", ...).
    QString spokenValue;
    CardInfoContent info;
};

namespace results {

// The tile in `slot`: the stage tile needs a learn context, the text
// progress tile a custom-text progress; else the sessions and drilled tiles.
TileSpec tileSpec(ResultsTileSlot slot, const ResultsInputs& inputs, const ThemeColors& palette);

// "3 drilled letters: a, e, r", "1 new letter: f".
QString letterListLabel(const QStringList& letters, LetterChipKind kind);
// "87% lifetime", or "no data yet" without an entry for the upper-case letter.
QString lifetimeAccuracyText(const QString& letter, const QMap<QString, double>& accuracies);

}  // namespace results

}  // namespace tavlo
