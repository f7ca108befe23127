#pragma once

#include "keyboard/PhysicalKeySet.h"

#include <QSet>
#include <QString>

// The words printed on the non-character keys of a PC keyboard, and the
// fixed sets of key codes that the views and the key handling test against.
// Constants, built once on first use from any thread.
namespace tavlo::KeycapLegends {

// The Menu key: drawn and lit, never typing, never a flag.
constexpr quint16 kMenuKeyCode = 110;
// The right Alt key: AltGr when the layout has characters on levels 3 and 4.
constexpr quint16 kAltGrKeyCode = 61;

// The ten words, in cap order.
struct Words {
    QString backspace;
    QString tab;
    QString capsLock;
    QString shift;
    QString enter;
    QString ctrl;
    QString alt;
    QString altGr;
    QString super;
    QString menu;

    friend bool operator==(const Words&, const Words&) = default;
};

const Words& englishWords();
const Words& spanishWords();

// The legends of the 13 word keys (backspace, tab, caps lock, both shifts,
// enter, both ctrls, both supers, alt, the right Alt, menu) for a logical
// layout: the Spanish words when the identifier ends with "_es"
// (case-sensitive), else the English ones. The right Alt reads "alt gr" when
// `hasAltGr` (the layout types characters with it), else "alt". `shifted` is
// the word upper-cased. The space bar and the arrows have no entry; they keep
// specialKeyLabels().
KeyLabels labels(const QString& layoutId, bool hasAltGr);

// 123 … 126: their caps draw the arrow glyph, never a word.
const QSet<quint16>& arrowKeyCodes();
// Every modifier key (shifts, ctrls, supers, alts, caps lock, fn, menu):
// they never type a character and never start a session.
const QSet<quint16>& modifierKeyCodes();
// modifierKeyCodes() without caps lock and menu: the keys whose pressed
// state follows the modifier flags.
const QSet<quint16>& heldModifierKeyCodes();

}  // namespace tavlo::KeycapLegends
