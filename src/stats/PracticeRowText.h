#pragma once

#include "settings/SpeedUnit.h"

#include <QString>
#include <QStringList>
#include <array>

namespace tavlo {

struct SessionSummary;

// The colour a practice cell takes from the theme.
enum class PracticeCellColor {
    primary,    // dashboardPrimary at 80 % (the rows' text)
    wordSet,    // accentActive at 90 %
    optionOn,   // accentActive
    optionOff,  // dashboardLabelFaint
};

// One text option of a practice session: whether the session had it, and
// its hover text.
struct PracticeOption {
    bool on = false;
    QString toolTip;
    PracticeCellColor color = PracticeCellColor::optionOff;
};

// The cells only practice rows have, with the speed as the row shows it.
// The word set is the short label (a custom text's name as the library
// holds it); the duration "∞" for an untimed session, else "30s". GUI
// thread (the localized lookups and the library).
struct PracticeRowCells {
    QString speed;
    QString wordSet;
    PracticeCellColor wordSetColor = PracticeCellColor::wordSet;
    std::array<PracticeOption, 3> options;  // capitals, numbers, punctuation
    QString duration;
};
PracticeRowCells practiceRowCells(const SessionSummary& session, SpeedUnit unit);

// The word-set filter's options: a stable sort by WordSet::sortOrderForId
// (numbered lists small to large, quotes, book quotes, misspelled words,
// custom texts last; equal keys keep their order).
QStringList sortedWordSetOptions(const QStringList& available);

}  // namespace tavlo
