#pragma once

#include <QList>
#include <QtGlobal>
#include <optional>

class QKeyEvent;

// Linux key codes and the platform key codes the keyboard model speaks.
// Physical keys arrive as evdev codes (an XKB keycode is the evdev code + 8);
// everything inside the program uses the platform codes of the key rows.
// Those codes are the Mac's virtual key codes: its Command codes (55, 54) are the
// two Ctrl keys, its Option codes the left Alt (58) and AltGr (61), its
// Control codes the two Super keys (59, 62); the Menu key is 110, the code
// the Mac gives a PC keyboard's Menu key; fn (63) has no key here.
// The key left of 1 (grave, <TLDE>) is 50 and the key beside the left Shift
// (<LSGT>, ISO only) is 10 on either shape, so each cap shows what its key
// types. Constant tables, any thread.
namespace tavlo::NativeKeyMap {

struct KeyCodePair {
    quint32 evdev;
    quint16 keyCode;
};

constexpr quint32 kXkbKeycodeOffset = 8;

// Every mapped key, in evdev order. Both columns are unique.
const QList<KeyCodePair>& evdevTable();

std::optional<quint16> keyCodeForEvdev(quint32 evdev);
// An XKB (X11, Wayland) keycode.
std::optional<quint16> keyCodeForXkb(quint32 xkbKeycode);
std::optional<quint32> evdevForKeyCode(quint16 keyCode);

// --- Key events --------------------------------------------------------------

// The bits of the platform's modifier-flag word.
namespace ModifierFlag {
constexpr quint64 capsLock = 0x10000;
constexpr quint64 shift = 0x20000;
constexpr quint64 control = 0x40000;
constexpr quint64 option = 0x80000;
constexpr quint64 command = 0x100000;
constexpr quint64 function = 0x800000;
}  // namespace ModifierFlag

// The lock bit of the native modifier state: X11's LockMask, which is also
// xkb's Caps Lock bit under Wayland.
constexpr quint32 kNativeLockMask = 0x2;

// The platform key code of a key event, from its native scan code (an XKB
// keycode). None for keys outside the table (function keys, keypad, media
// keys) and for events that carry no scan code.
std::optional<quint16> keyCodeForEvent(const QKeyEvent& event);

// The keys that the platform reports only as modifier-flag changes, never as
// key presses: both Commands, Shifts, Options and Controls, and Caps Lock
// (54 to 62).
bool isModifierKey(quint16 keyCode);

// The flag word of a modifier state: Shift, Ctrl as Command, Alt as Option,
// Meta (Super) as Control, the native lock bit as Caps Lock; never Function.
quint64 flagsFor(Qt::KeyboardModifiers modifiers, quint32 nativeModifiers);

// Gives each key event the flag word in force once the event has taken
// effect. Qt reports a modifier key's own press and release with the state
// from before it, and does not reliably count AltGr as Alt, so the modifier
// keys held are followed here. Feed it every key press and release of the
// application in order (auto-repeated releases excepted). GUI thread.
class ModifierKeyState {
public:
    quint64 flagsAfter(const QKeyEvent& event, quint16 keyCode);
    // Forgets the keys held, for when releases may have gone to another
    // application.
    void reset() { held_ = 0; }

private:
    bool isHeld(quint16 keyCode) const;
    quint16 held_ = 0;  // bit (code - 54) for each modifier key down
};

}  // namespace tavlo::NativeKeyMap
