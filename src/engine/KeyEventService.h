#pragma once

#include "engine/KeyEventCallbacks.h"
#include "keyboard/CharacterResolver.h"
#include "keyboard/NativeKeyMap.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace tavlo {

class AppActivation;
class AppViewModel;
class EventMonitor;
class KeyClickSounds;
class KeyboardViewModel;
class TypingSessionViewModel;

// Every keystroke of the user passes here. The service watches the key
// events of the main window (it never takes one: the window's own handling
// goes on unchanged) and turns each into its effects: a key lit on the
// on-screen keyboard, a click, a character typed into the session (through
// the resolver, with dead keys), a deletion, or one of the callbacks through
// which the rest of the app reacts.
//
// Qt reports the modifier keys (Shift, Ctrl, Alt, AltGr, Super, Caps Lock)
// as key presses and releases; they are handled as modifier-flag changes and
// never as typing keys. As on every Linux desktop, a key struck with Alt
// (not AltGr, which types the third level) belongs to the menus' access
// keys and types nothing; Tab moves the focus and types nothing. Key codes and flags are the platform's
// (NativeKeyMap); keys outside its table are ignored. An auto-repeated
// release is ignored (X11 sends each repeat as a release and press pair),
// and a press at the event time of its own key's release counts as a
// repeat even when Qt did not mark it.
//
// One service for the app, on the GUI thread. Its neighbours are held
// weakly; a step whose neighbour is gone does nothing. Every property
// notifies only on a real change, except `callbacks` (every store).
class KeyEventService final : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<const tavlo::CharacterResolver> characterResolver READ characterResolver WRITE
                   setCharacterResolver NOTIFY characterResolverChanged)
    Q_PROPERTY(QWindow* mainWindow READ mainWindow WRITE setMainWindow NOTIFY mainWindowChanged)
    Q_PROPERTY(
        std::optional<QString> pendingDeadKey READ pendingDeadKey WRITE setPendingDeadKey NOTIFY pendingDeadKeyChanged)
    Q_PROPERTY(QSet<quint16> suppressedKeyUpCodes READ suppressedKeyUpCodes WRITE setSuppressedKeyUpCodes NOTIFY
                   suppressedKeyUpCodesChanged)

public:
    static constexpr quint16 kReturn = 36;
    static constexpr quint16 kTab = 48;
    static constexpr quint16 kDelete = 51;
    static constexpr quint16 kEscape = 53;
    static constexpr quint16 kLeftArrow = 123;
    static constexpr quint16 kRightArrow = 124;

    // Resign-active comes from `activation`.
    explicit KeyEventService(AppActivation& activation, QObject* parent = nullptr);
    ~KeyEventService() override;

    // The resolver of the selected layout; none until the owner sets one.
    const std::shared_ptr<const CharacterResolver>& characterResolver() const { return characterResolver_; }
    void setCharacterResolver(std::shared_ptr<const CharacterResolver> resolver);
    const KeyEventCallbacks& callbacks() const { return callbacks_; }
    void setCallbacks(KeyEventCallbacks callbacks);
    // Only this window's events are handled. Until one is set, the window
    // that the fallback names takes its place.
    QWindow* mainWindow() const { return mainWindow_; }
    void setMainWindow(QWindow* window);
    void setFallbackWindow(std::function<QWindow*()> fallback) { fallbackWindow_ = std::move(fallback); }
    // The main window's view that holds the keys while the user types (the
    // key view). While another control of the window has the focus (Tab
    // moved it into the toolbar), the keys are that control's: nothing is
    // typed, lit or clicked. None: every key is the typing's.
    void setTypingFocus(QObject* view) { typingFocus_ = view; }
    bool holdsTypingFocus() const;
    // A dead key waiting for the next key.
    const std::optional<QString>& pendingDeadKey() const { return pendingDeadKey_; }
    void setPendingDeadKey(const std::optional<QString>& deadKey);
    void clearPendingDeadKey();
    // Key codes whose next key-up is swallowed.
    const QSet<quint16>& suppressedKeyUpCodes() const { return suppressedKeyUpCodes_; }
    void setSuppressedKeyUpCodes(const QSet<quint16>& codes);

    // Drops the monitors and neighbours of an earlier call, then watches the
    // key events, the application resigning active and the focus leaving
    // the main window (both release every held key), acting on these
    // neighbours (any may be null). Until the first call no event is handled.
    void startMonitoring(KeyboardViewModel* keyboard, TypingSessionViewModel* session, KeyClickSounds* sounds,
                         AppViewModel* appViewModel);

    // A key of the on-screen keyboard was clicked: types the key's plain
    // output (modifiers play no part) through the resolver, with the same
    // dead-key handling as a typed key, and reports the keystroke. Nothing
    // without a resolver or an entry for the key. Does not start a session
    // or light the key: the caller does.
    void typeClickedKey(quint16 keyCode);

Q_SIGNALS:
    void characterResolverChanged();
    void callbacksChanged();
    void mainWindowChanged();
    void pendingDeadKeyChanged();
    void suppressedKeyUpCodesChanged();

private:
    enum class InputMode { blocked, none, results, typing };

    void stopMonitoring();
    void handleKeyEvent(QWindow* window, const QKeyEvent& event);
    void keyDown(QWindow* window, quint16 keyCode, quint64 flags, bool isAutoRepeat, bool altChord);
    void keyUp(QWindow* window, quint16 keyCode);
    void flagsChanged(QWindow* window, quint16 keyCode, quint64 flags);
    void resignActive();

    bool isForMainWindow(const QWindow* window) const;
    void syncModifiers(quint64 flags);
    InputMode inputMode() const;
    // Popover, statistics or results: keys are released but do not click.
    bool isOverlayShowing() const;
    void blockedOrResultsKeyDown(bool blocked, quint16 keyCode, quint64 flags);
    void typingKeyDown(quint16 keyCode, quint64 flags, bool isAutoRepeat, bool altChord);
    std::optional<QString> resolveOutput(quint16 keyCode, quint64 flags) const;
    // The dead-key step, then typeOutput.
    void typeResolved(quint16 keyCode, QString output, bool typedOnKeyboard);
    void typeOutput(quint16 keyCode, const QString& output, bool typedOnKeyboard);
    void suppressKeyUp(quint16 keyCode);
    void light(quint16 keyCode);
    void release(quint16 keyCode);
    void clickDown(quint16 keyCode);
    void clickUp(quint16 keyCode);

    AppActivation& activation_;
    std::shared_ptr<const CharacterResolver> characterResolver_;
    KeyEventCallbacks callbacks_;
    // Modifier presses and releases come as key events here, so one monitor
    // serves key-down, key-up and flag changes in the order they happen.
    std::unique_ptr<EventMonitor> keyMonitor_;
    QMetaObject::Connection resignObserver_;
    QMetaObject::Connection focusObserver_;
    QPointer<KeyboardViewModel> keyboardVM_;
    QPointer<TypingSessionViewModel> sessionVM_;
    QPointer<KeyClickSounds> soundService_;
    QPointer<AppViewModel> appViewModel_;
    QPointer<QWindow> mainWindow_;
    QPointer<QObject> typingFocus_;
    std::function<QWindow*()> fallbackWindow_;
    std::optional<QString> pendingDeadKey_;
    QSet<quint16> suppressedKeyUpCodes_;
    NativeKeyMap::ModifierKeyState modifierKeys_;
    // The last key release and its event time, to tell an unmarked repeat.
    struct Release {
        quint16 keyCode = 0;
        ulong time = 0;
    };
    Release lastRelease_;
};

}  // namespace tavlo
