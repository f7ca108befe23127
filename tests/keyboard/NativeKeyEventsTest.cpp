/*
 * These tests check how Qt key events become key codes and modifier flag words. Key codes come
 * from the event's native scan code, and flags from Qt's modifiers together with the native
 * modifier word. A separate state object follows modifier keys across events, so it must see
 * presses and releases in the order they happen.
 */
#include "keyboard/NativeKeyMap.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace tavlo;
namespace Flag = NativeKeyMap::ModifierFlag;

namespace {

QKeyEvent keyEvent(QEvent::Type type, quint32 evdev, Qt::KeyboardModifiers modifiers = {}, quint32 native = 0)
{
    // XKB key codes are evdev codes plus 8, so evdev 30 is sent as scan code 38. The Qt key stays
    // unknown, which leaves the scan code as the only source of a key code.
    return QKeyEvent(type, Qt::Key_unknown, modifiers, evdev + 8, 0, native);
}

TEST(NativeKeyEvents, KeyCodesComeFromTheScanCode)
{
    // The last event of this test shows the reverse: it names Qt::Key_A but has no scan code, and
    // the Qt key is not used as a fallback.
    EXPECT_EQ(NativeKeyMap::keyCodeForEvent(keyEvent(QEvent::KeyPress, 30)), 0);             // a
    EXPECT_EQ(NativeKeyMap::keyCodeForEvent(keyEvent(QEvent::KeyPress, 100)), 61);           // AltGr
    EXPECT_EQ(NativeKeyMap::keyCodeForEvent(keyEvent(QEvent::KeyPress, 59)), std::nullopt);  // F1
    // A synthesized event without a scan code.
    EXPECT_EQ(NativeKeyMap::keyCodeForEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_A, {})), std::nullopt);
}

TEST(NativeKeyEvents, FlagWordOfAModifierState)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        quint32 native;
        quint64 flags;
    };
    // Ctrl gives the command flag and Meta gives control. Caps Lock has no Qt modifier, so it is
    // read from bit 0x2 of the native word, even when Qt reports no modifiers.
    const Case cases[] = {
        {{}, 0, 0},
        {Qt::ShiftModifier, 0x1, Flag::shift},
        {Qt::ControlModifier, 0x4, Flag::command},
        {Qt::AltModifier, 0x8, Flag::option},
        {Qt::MetaModifier, 0x40, Flag::control},
        {{}, 0x2, Flag::capsLock},
        {Qt::ShiftModifier | Qt::AltModifier, 0x2 | 0x1 | 0x8, Flag::shift | Flag::option | Flag::capsLock},
        {Qt::KeypadModifier | Qt::GroupSwitchModifier, 0x10, 0},  // Num Lock, group: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modifiers.toInt());
        EXPECT_EQ(NativeKeyMap::flagsFor(c.modifiers, c.native), c.flags);
    }
    for (quint16 code = 54; code <= 62; ++code)
        EXPECT_TRUE(NativeKeyMap::isModifierKey(code)) << code;
    // 53 and 63 lie just outside the range 54 to 62 and pin both of its ends.
    for (quint16 code : {0, 36, 51, 53, 63, 123})
        EXPECT_FALSE(NativeKeyMap::isModifierKey(code)) << code;
}

TEST(NativeKeyEvents, AModifierKeysOwnEventCarriesTheStateAfterIt)
{
    // One state object serves the whole test, so each expectation depends on the events before it.
    NativeKeyMap::ModifierKeyState state;
    // The key code is dereferenced unchecked, so each evdev code passed here must be in the table.
    const auto after = [&state](QEvent::Type type, quint32 evdev, Qt::KeyboardModifiers before) {
        const QKeyEvent event = keyEvent(type, evdev, before);
        return state.flagsAfter(event, *NativeKeyMap::keyCodeForEvent(event));
    };
    // Qt gives the state before the event.
    EXPECT_EQ(after(QEvent::KeyPress, 42, {}), Flag::shift);                   // left Shift down
    EXPECT_EQ(after(QEvent::KeyPress, 54, Qt::ShiftModifier), Flag::shift);    // right Shift down
    // Qt reports Shift before both releases, so its modifiers alone cannot tell the first from the
    // last. Only the record of held keys shows that the right Shift is still down here and that
    // none is down after the next line.
    EXPECT_EQ(after(QEvent::KeyRelease, 42, Qt::ShiftModifier), Flag::shift);  // the other still held
    EXPECT_EQ(after(QEvent::KeyRelease, 54, Qt::ShiftModifier), 0u);
    EXPECT_EQ(after(QEvent::KeyPress, 29, {}), Flag::command);  // Ctrl
    EXPECT_EQ(after(QEvent::KeyRelease, 29, Qt::ControlModifier), 0u);
    // No release of Super follows. The next events carry Meta, as Qt would report it, and once an
    // event comes without Meta the control flag is gone.
    EXPECT_EQ(after(QEvent::KeyPress, 125, {}), Flag::control);  // Super

    // AltGr is not among Qt's modifiers: the held key is Option for every key.
    EXPECT_EQ(after(QEvent::KeyPress, 100, Qt::MetaModifier), Flag::option | Flag::control);
    // An ordinary letter key: its Option flag comes from the held AltGr, since the event itself
    // carries only Meta.
    EXPECT_EQ(after(QEvent::KeyPress, 30, Qt::MetaModifier), Flag::option | Flag::control);
    EXPECT_EQ(after(QEvent::KeyRelease, 100, Qt::MetaModifier), Flag::control);
    EXPECT_EQ(after(QEvent::KeyPress, 30, Qt::MetaModifier), Flag::control);

    EXPECT_EQ(after(QEvent::KeyPress, 56, {}), Flag::option);  // left Alt
    state.reset();                                             // its release went to another application
    EXPECT_EQ(after(QEvent::KeyPress, 30, {}), 0u);
}

}  // namespace
