#pragma once

#include "keyboard/KeyDefinition.h"
#include "keyboard/KeyLabel.h"
#include "keyboard/PhysicalLayout.h"

#include <QHash>
#include <QList>

namespace tavlo {

using KeyRows = QList<QList<KeyDefinition>>;
using KeyLabels = QHash<quint16, KeyLabel>;

// The fixed geometry of one keyboard shape: its five rows (top row first,
// each left to right) and the labels every keyboard of that shape starts
// from. Built once on first use from any thread, read-only afterwards.
struct PhysicalKeySet {
    KeyRows rows;
    KeyLabels labels;  // specialKeyLabels()
};

// 65 keys.
const PhysicalKeySet& ansiKeyRows();
// 67 keys: rows 0 and 4 as ANSI; the Return key in two hidden parts (36 in
// rows 1 and 2), the backslash moved to row 2 and "iso_extra" (10) beside a
// narrower left Shift.
const PhysicalKeySet& isoKeyRows();
// isoKeyRows() for iso, ansiKeyRows() for anything else.
const PhysicalKeySet& physicalKeySet(PhysicalLayout layout);

// The 18 words and glyphs of the non-character keys (English, the right Alt
// as "alt"), the space bar and the arrows; `shifted` is the word upper-cased.
const KeyLabels& specialKeyLabels();

}  // namespace tavlo
