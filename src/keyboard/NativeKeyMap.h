#pragma once

#include <QList>
#include <QtGlobal>
#include <optional>

// Linux key codes and the platform key codes the keyboard model speaks.
// Physical keys arrive as evdev codes (an XKB keycode is the evdev code + 8);
// everything inside the program uses the platform codes of the key rows.
// Command is Ctrl, Option is Alt and AltGr, Control is Super; fn has no key.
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

}  // namespace tavlo::NativeKeyMap
