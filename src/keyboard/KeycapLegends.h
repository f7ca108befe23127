#pragma once

#include "keyboard/PhysicalKeySet.h"

#include <QSet>
#include <QString>

// The words printed on the non-character keys, and the fixed sets of key
// codes that the views and the key handling test against. Constants, built
// once on first use from any thread.
namespace tavlo::KeycapLegends {

// The nine words, in cap order ("delete" is a keyword, hence deleteKey).
struct Words {
    QString deleteKey;
    QString tab;
    QString capsLock;
    QString shift;
    QString returnKey;
    QString fn;
    QString control;
    QString option;
    QString command;

    friend bool operator==(const Words&, const Words&) = default;
};

const Words& englishWords();
const Words& spanishWords();

// The legends of the 12 word keys (delete, tab, caps lock, both shifts,
// return, fn, control, both options, both commands) for a logical layout:
// the Spanish words when the identifier ends with "_es" (case-sensitive),
// else the English ones. `shifted` is the word upper-cased. The space bar
// and the arrows have no entry; they keep specialKeyLabels().
KeyLabels labels(const QString& layoutId);

// 123 … 126: their caps draw the arrow glyph, never a word.
const QSet<quint16>& arrowKeyCodes();
// Control, both options, both commands: two-line caps with a symbol.
const QSet<quint16>& symbolModifierKeyCodes();
// Every modifier key (shifts, control, options, commands, caps lock, fn):
// they never type a character.
const QSet<quint16>& modifierKeyCodes();
// modifierKeyCodes() without caps lock: the keys whose pressed state follows
// the modifier flags.
const QSet<quint16>& heldModifierKeyCodes();

}  // namespace tavlo::KeycapLegends
