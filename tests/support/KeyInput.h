#pragma once

#include "keyboard/NativeKeyMap.h"
#include "platform/PointerVisibility.h"
#include "sound/KeyClickSounds.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QStringList>
#include <QWindow>
#include <gtest/gtest.h>
#include <utility>

namespace tavlo::test {

// Key events as the X11 platform delivers them: native scan code (the XKB
// keycode of the key with this platform key code), native modifier state
// with the lock bit, auto-repeat flag. Sent straight to the window, so they
// skip Qt's shortcut matching.
class KeyDriver {
public:
    explicit KeyDriver(QWindow* window = nullptr) : window_(window) {}
    void setWindow(QWindow* window) { window_ = window; }

    // `modifiers` as Qt reports them: for a modifier key's own press, the
    // state before it.
    void press(quint16 keyCode, Qt::KeyboardModifiers modifiers = {}, bool capsLock = false)
    {
        send(QEvent::KeyPress, keyCode, modifiers, capsLock, false);
    }
    void repeat(quint16 keyCode, Qt::KeyboardModifiers modifiers = {}, bool capsLock = false)
    {
        // X11 sends a repeat as a release and a press, both auto-repeated.
        send(QEvent::KeyRelease, keyCode, modifiers, capsLock, true);
        send(QEvent::KeyPress, keyCode, modifiers, capsLock, true);
    }
    void release(quint16 keyCode, Qt::KeyboardModifiers modifiers = {}, bool capsLock = false)
    {
        send(QEvent::KeyRelease, keyCode, modifiers, capsLock, false);
    }
    void tap(quint16 keyCode, Qt::KeyboardModifiers modifiers = {}, bool capsLock = false)
    {
        press(keyCode, modifiers, capsLock);
        release(keyCode, modifiers, capsLock);
    }
    // A repeat as X11 delivers it when Qt did not see the press queued
    // behind the release (a busy app): neither marked as a repeat, both with
    // the server's one timestamp.
    void unmarkedRepeat(quint16 keyCode, ulong timestamp, Qt::KeyboardModifiers modifiers = {})
    {
        const ulong kept = std::exchange(timestamp_, timestamp);
        send(QEvent::KeyRelease, keyCode, modifiers, false, false);
        send(QEvent::KeyPress, keyCode, modifiers, false, false);
        timestamp_ = kept;
    }
    // The server time the following events carry (0: none, as synthetic
    // events have).
    void setTimestamp(ulong timestamp) { timestamp_ = timestamp; }

private:
    void send(QEvent::Type type, quint16 keyCode, Qt::KeyboardModifiers modifiers, bool capsLock, bool autoRepeat)
    {
        const std::optional<quint32> evdev = NativeKeyMap::evdevForKeyCode(keyCode);
        ASSERT_TRUE(evdev.has_value()) << keyCode;
        ASSERT_TRUE(window_);
        QKeyEvent event(type, Qt::Key_unknown, modifiers, *evdev + NativeKeyMap::kXkbKeycodeOffset, 0,
                        capsLock ? NativeKeyMap::kNativeLockMask : 0, QString(), autoRepeat);
        event.setTimestamp(timestamp_);
        QCoreApplication::sendEvent(window_, &event);
    }

    QPointer<QWindow> window_;
    ulong timestamp_ = 0;
};

// "d<code>" for each key-down click, "u<code>" for each key-up click.
class RecordingClicks final : public KeyClickSounds {
public:
    void playKeyDown(quint16 keyCode) override { log << QStringLiteral("d%1").arg(keyCode); }
    void playKeyUp(quint16 keyCode) override { log << QStringLiteral("u%1").arg(keyCode); }
    QStringList take() { return std::exchange(log, {}); }
    QStringList log;
};

// Counts hides and shows; `hidden` is the platform's hide count.
class CountingPointer final : public PointerVisibility {
public:
    void hide() override
    {
        ++hides;
        ++hidden;
    }
    void show() override
    {
        ++shows;
        --hidden;
    }
    int hides = 0;
    int shows = 0;
    int hidden = 0;
};

}  // namespace tavlo::test
