/*
 * Turns Qt key events into typed characters, lit keys, clicks and callbacks. startMonitoring
 * installs the event monitor; handleKeyEvent then maps each event to a key code and modifier flags
 * and passes it to keyDown, keyUp or flagsChanged. In typing mode a press is resolved to a
 * character, joined with a pending dead key and handed to typeOutput, which lets a session start
 * before it types. Lit keys, the pending dead key and the releases to swallow last from one event
 * to the next, and resignActive clears them when the main window loses the focus.
 */
#include "engine/KeyEventService.h"

#include "appmodel/AppViewModel.h"
#include "engine/TypingSessionViewModel.h"
#include "keyboard/KeyboardViewModel.h"
#include "keyboard/KeycapLegends.h"
#include "model/Unicode.h"
#include "platform/AppActivation.h"
#include "platform/EventMonitor.h"
#include "platform/Log.h"
#include "platform/Observable.h"
#include "sound/KeyClickSounds.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <utility>

namespace tavlo {

TAVLO_LOGGING_CATEGORY(lcKeyEvents, "com.tavlo.KeyEventService")

namespace Flag = NativeKeyMap::ModifierFlag;

KeyEventService::KeyEventService(AppActivation& activation, QObject* parent) : QObject(parent), activation_(activation)
{
}

KeyEventService::~KeyEventService()
{
    stopMonitoring();
}

// --- properties ----------------------------------------------------------------

void KeyEventService::setCharacterResolver(std::shared_ptr<const CharacterResolver> resolver)
{
    setIfChanged(this, characterResolver_, std::move(resolver), &KeyEventService::characterResolverChanged);
}

void KeyEventService::setCallbacks(KeyEventCallbacks callbacks)
{
    callbacks_ = std::move(callbacks);
    // Emitted on every call, unlike in the other setters, because function objects cannot be
    // compared for a change.
    Q_EMIT callbacksChanged();
}

void KeyEventService::setMainWindow(QWindow* window)
{
    setIfChanged(this, mainWindow_, QPointer<QWindow>(window), &KeyEventService::mainWindowChanged);
}

void KeyEventService::setPendingDeadKey(const std::optional<QString>& deadKey)
{
    setIfChanged(this, pendingDeadKey_, deadKey, &KeyEventService::pendingDeadKeyChanged);
}

void KeyEventService::clearPendingDeadKey()
{
    setPendingDeadKey(std::nullopt);
}

void KeyEventService::setSuppressedKeyUpCodes(const QSet<quint16>& codes)
{
    setIfChanged(this, suppressedKeyUpCodes_, codes, &KeyEventService::suppressedKeyUpCodesChanged);
}

// --- monitoring ----------------------------------------------------------------

void KeyEventService::startMonitoring(KeyboardViewModel* keyboard, TypingSessionViewModel* session,
                                      KeyClickSounds* sounds, AppViewModel* appViewModel)
{
    // Drops the earlier monitor and connections first; starting twice would otherwise handle each
    // key twice.
    stopMonitoring();
    keyboardVM_ = keyboard;
    sessionVM_ = session;
    soundService_ = sounds;
    appViewModel_ = appViewModel;
    // The monitor's callback checks this weak pointer, so an event that arrives after the service
    // is gone has no effect.
    QPointer<KeyEventService> self(this);
    keyMonitor_ = std::make_unique<EventMonitor>(QList<QEvent::Type>{QEvent::KeyPress, QEvent::KeyRelease},
                                                 [self](QWindow* window, QEvent* event) {
                                                     if (self)
                                                         self->handleKeyEvent(window, *static_cast<QKeyEvent*>(event));
                                                 });
    resignObserver_ = connect(&activation_, &AppActivation::didResignActive, this, &KeyEventService::resignActive);
    // A dialog or another window that takes the focus gets the releases of
    // the keys held meanwhile (Ctrl+O, then Cancel): none may stay lit.
    focusObserver_ = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (!isForMainWindow(window))
            resignActive();
    });
}

void KeyEventService::stopMonitoring()
{
    // The monitor goes first, so no key event meets half-cleared members. All of this also works
    // when nothing was started, since disconnecting an empty connection does nothing.
    keyMonitor_.reset();
    disconnect(resignObserver_);
    resignObserver_ = {};
    disconnect(focusObserver_);
    focusObserver_ = {};
    keyboardVM_.clear();
    sessionVM_.clear();
    soundService_.clear();
    appViewModel_.clear();
}

void KeyEventService::handleKeyEvent(QWindow* window, const QKeyEvent& event)
{
    const bool press = event.type() == QEvent::KeyPress;
    // The release half of a marked repeat is dropped, or a held key would go dark and click
    // between repeats.
    if (!press && event.isAutoRepeat())
        return;
    const std::optional<quint16> keyCode = NativeKeyMap::keyCodeForEvent(event);
    if (!keyCode)
        return;
    // X11 sends a held key's repeat as a release and a press with one server
    // time; Qt marks the pair only when it finds the press already queued,
    // so a busy app gets it unmarked. A press at the very time of its own
    // key's release is that repeat (no finger lifts and strikes again within
    // one millisecond). Time 0 is no time at all (synthesised events).
    const ulong time = event.timestamp();
    bool isAutoRepeat = event.isAutoRepeat();
    if (press && !isAutoRepeat && time != 0 && lastRelease_.keyCode == *keyCode && lastRelease_.time == time)
        isAutoRepeat = true;
    // A release at time 5000 makes a press of the same key at 5000 a repeat, while one at 5001 is
    // a new stroke. The release itself has been handled as a real one by then; only the press is
    // treated differently.
    if (!press)
        lastRelease_ = {*keyCode, time};
    // Runs for each mapped key before any check of window or focus, so the tracked modifiers also
    // follow keys that are ignored further on.
    const quint64 flags = modifierKeys_.flagsAfter(event, *keyCode);
    // Qt reports AltGr (the third level) apart from Alt.
    const bool altChord =
        (event.modifiers() & Qt::AltModifier) && !(event.modifiers() & (Qt::ControlModifier | Qt::GroupSwitchModifier));
    if (NativeKeyMap::isModifierKey(*keyCode)) {
        if (!isAutoRepeat)
            flagsChanged(window, *keyCode, flags);
    } else if (press) {
        keyDown(window, *keyCode, flags, isAutoRepeat, altChord);
    } else {
        keyUp(window, *keyCode);
    }
}

// Keeps keys meant for another control, such as a focused toolbar button, from being typed.
// Without a typingFocus_ there is no such limit.
bool KeyEventService::holdsTypingFocus() const
{
    if (!typingFocus_)
        return true;
    const QWindow* window = mainWindow_ ? mainWindow_.data() : (fallbackWindow_ ? fallbackWindow_() : nullptr);
    const QObject* focus = window ? window->focusObject() : nullptr;
    // No control of the window holds the focus: the window itself answers.
    return !focus || focus == typingFocus_ || !focus->parent();
}

bool KeyEventService::isForMainWindow(const QWindow* window) const
{
    // Qt reports a null focus window when the app loses the focus; answering false lets the
    // observer in startMonitoring release the held keys.
    if (!window)
        return false;
    // A window set explicitly decides alone; the fallback is asked only when there is none.
    if (mainWindow_)
        return window == mainWindow_;
    return fallbackWindow_ && window == fallbackWindow_();
}

// A modifier whose flag is no longer held never stays lit, even when its
// release went unseen.
void KeyEventService::syncModifiers(quint64 flags)
{
    KeyboardViewModel* keyboard = keyboardVM_;
    if (!keyboard)
        return;
    // The two key codes that share each flag. Function has a single key, so its code stands twice.
    static constexpr struct {
        quint64 flag;
        quint16 keys[2];
    } kPairs[] = {
        {Flag::shift, {56, 60}},   {Flag::command, {55, 54}},  {Flag::option, {58, 61}},
        {Flag::control, {59, 62}}, {Flag::function, {63, 63}},
    };
    const KeyCodeSet& pressed = keyboard->pressedKeyCodes();
    bool anyHeld = false;
    for (const auto& pair : kPairs)
        anyHeld = anyHeld || pressed.contains(pair.keys[0]) || pressed.contains(pair.keys[1]);
    if (!anyHeld)
        return;
    // Works on a copy and sets it once. With the Shift flag clear both 56 and 60 are removed,
    // whichever was lit; with it set both stay as they are.
    KeyCodeSet reduced = pressed;
    for (const auto& pair : kPairs) {
        if (!(flags & pair.flag)) {
            reduced.remove(pair.keys[0]);
            reduced.remove(pair.keys[1]);
        }
    }
    keyboard->setPressedKeyCodes(reduced);
}

// The order decides when several screens are open: a blocking screen wins over a popover, and a
// popover over profile and results. Without an app model everything not blocked is typing.
KeyEventService::InputMode KeyEventService::inputMode() const
{
    if (callbacks_.isInputBlocked())
        return InputMode::blocked;
    const AppViewModel* app = appViewModel_;
    if (!app)
        return InputMode::typing;
    if (app->isPopoverOpen())
        return InputMode::none;
    if (app->showProfile() || app->showResults())
        return InputMode::results;
    return InputMode::typing;
}

// Used for releases and modifier changes, which stay silent under an overlay. A popover counts
// here too, while blocking screens are not asked about.
bool KeyEventService::isOverlayShowing() const
{
    const AppViewModel* app = appViewModel_;
    return app && (app->isPopoverOpen() || app->showProfile() || app->showResults());
}

// --- key down ------------------------------------------------------------------

void KeyEventService::keyDown(QWindow* window, quint16 keyCode, quint64 flags, bool isAutoRepeat, bool altChord)
{
    // These checks precede syncModifiers, so a press meant for another window, a dialog or another
    // control changes no lit key.
    if (!isForMainWindow(window) || QGuiApplication::modalWindow() || !holdsTypingFocus())
        return;
    syncModifiers(flags);
    // Holding the key acts once; a repeat could close one screen and then act on the next one
    // behind it.
    if ((keyCode == kReturn || keyCode == kEscape) && isAutoRepeat)
        return;
    if (appViewModel_ && appViewModel_->isOnboardingActive())
        return;
    switch (inputMode()) {
    case InputMode::blocked:
        blockedOrResultsKeyDown(true, keyCode, flags);
        return;
    case InputMode::none:
        return;
    case InputMode::results:
        blockedOrResultsKeyDown(false, keyCode, flags);
        return;
    case InputMode::typing:
        typingKeyDown(keyCode, flags, isAutoRepeat, altChord);
        return;
    }
}

// Nothing is lit and nothing clicks on these screens.
void KeyEventService::blockedOrResultsKeyDown(bool blocked, quint16 keyCode, quint64 flags)
{
    switch (keyCode) {
    case kEscape:
        // Registered before the callback, which may change the screen. The release could then
        // arrive in typing mode and would click for a key that was never lit here.
        suppressKeyUp(kEscape);
        callbacks_.onEscPressed();
        return;
    case kReturn:
        suppressKeyUp(kReturn);
        callbacks_.onEnterPressed();
        return;
    case kLeftArrow:
    case kRightArrow:
        // Only blocking screens have a choice to move; on results and profile the arrows do
        // nothing.
        if (blocked)
            callbacks_.onArrowPressed(keyCode == kRightArrow);
        return;
    case kTab:
        return;
    case kDelete:
        // The answer is not needed here, as there is no typed line to delete instead.
        if ((flags & Flag::command) && appViewModel_ && appViewModel_->showResults())
            callbacks_.onCmdDeletePressed();
        return;
    default:
        return;
    }
}

void KeyEventService::typingKeyDown(quint16 keyCode, quint64 flags, bool isAutoRepeat, bool altChord)
{
    // Tab is the window's: it moves the focus (into the toolbar) and leaves
    // the toolbar shown. An Alt chord is the menus' (Alt+Delete still deletes
    // a word).
    if (keyCode == kTab || (altChord && keyCode != kDelete))
        return;
    if (flags & Flag::command) {
        // Other Command keys belong to the menus. Repeats are not filtered:
        // a held Command-Delete keeps deleting.
        if (keyCode != kDelete)
            return;
        // The callback goes first, and the line is deleted only if it answers false, so one press
        // never does both. The key lights and clicks either way.
        const bool handled = callbacks_.onCmdDeletePressed();
        light(kDelete);
        clickDown(kDelete);
        if (!handled && sessionVM_)
            sessionVM_->deleteToLineStart();
        return;
    }
    // Here the release is left to keyUp, which unlights the key even if the callback has opened an
    // overlay, and then skips the release click.
    if (keyCode == kReturn || keyCode == kEscape) {
        light(keyCode);
        clickDown(keyCode);
        if (keyCode == kReturn)
            callbacks_.onEnterPressed();
        else
            callbacks_.onEscPressed();
        return;
    }
    const bool isModifier = KeycapLegends::modifierKeyCodes().contains(keyCode);
    if (!isModifier) {
        light(keyCode);
        if (keyCode != kDelete)
            callbacks_.onTypingKeyDown();
    } else if (keyCode == KeycapLegends::kMenuKeyCode) {
        // A key of its own, not a flag: lit while held, typing nothing.
        light(keyCode);
    }
    // A held key repeats nothing but its lit look.
    if (isAutoRepeat)
        return;
    clickDown(keyCode);
    // Repeats have returned above, so a held plain or Option-Delete removes one character or word
    // per press; only Command-Delete goes on. The keystroke counts even when there is no session
    // to delete from.
    if (keyCode == kDelete) {
        if (sessionVM_) {
            if (flags & Flag::option)
                sessionVM_->deleteWord();
            else
                sessionVM_->backspace();
        }
        if (keyboardVM_)
            keyboardVM_->recordKeystroke();
        return;
    }
    // A modifier that gets this far, the menu key included, has clicked but has no character to
    // type.
    if (isModifier)
        return;
    if (std::optional<QString> output = resolveOutput(keyCode, flags))
        typeResolved(keyCode, std::move(*output), true);
}

// Types the plain character of a key whatever modifiers are held, and neither lights nor clicks
// it. A pending dead key still applies, because the output takes the same way through
// typeResolved.
void KeyEventService::typeClickedKey(quint16 keyCode)
{
    if (!characterResolver_)
        return;
    const auto entry = characterResolver_->forwardMap().constFind(keyCode);
    if (entry != characterResolver_->forwardMap().constEnd())
        typeResolved(keyCode, entry.value().normal, false);
}

// Needs characterResolver_ to be set, which holds for both callers: without a resolver
// typeClickedKey returns early and resolveOutput gives no output.
void KeyEventService::typeResolved(quint16 keyCode, QString output, bool typedOnKeyboard)
{
    if (characterResolver_->deadKeyChars().contains(output)) {
        // A different dead key replaces the pending one; the same one struck
        // again types its own character once.
        if (pendingDeadKey_ != output) {
            // Waits for the next key: nothing is typed, counted or recorded, and no session is
            // started yet.
            setPendingDeadKey(output);
            return;
        }
        clearPendingDeadKey();
    } else if (pendingDeadKey_) {
        // Copied before the clear, which empties the member it comes from.
        const QString deadKey = *pendingDeadKey_;
        clearPendingDeadKey();
        // With "´" pending and "e" struck, the composed character replaces "e". If the pair has no
        // composition, the accent is lost and "e" is typed alone.
        if (std::optional<QString> composed = CharacterResolver::composeDeadKey(deadKey, output))
            output = std::move(*composed);
    }
    typeOutput(keyCode, output, typedOnKeyboard);
}

std::optional<QString> KeyEventService::resolveOutput(quint16 keyCode, quint64 flags) const
{
    if (!characterResolver_)
        return std::nullopt;
    const auto entry = characterResolver_->forwardMap().constFind(keyCode);
    if (entry == characterResolver_->forwardMap().constEnd())
        return std::nullopt;
    const CharacterResolver::KeyInfo& info = entry.value();
    const bool shift = flags & Flag::shift;
    if (flags & Flag::option) {
        // A key without an Option+Shift character falls back to its Option one, and without that
        // to the plain or shifted character, as if Option were not held.
        if (shift && info.optionShift)
            return info.optionShift;
        if (info.option)
            return info.option;
    }
    // Control is ignored. Caps Lock flips Shift for a single letter only.
    bool useShifted = shift;
    // For the letter "a", Caps Lock gives "A" and Caps Lock with Shift gives "a" again; "1" stays
    // "1" until Shift is held.
    if ((flags & Flag::capsLock) && text::isSingleCharacter(info.normal) && text::isLetter(info.normal))
        useShifted = !shift;
    return useShifted ? info.shifted : info.normal;
}

void KeyEventService::typeOutput(quint16 keyCode, const QString& output, bool typedOnKeyboard)
{
    // Starts the session when none runs, so it comes before the typing. A
    // click has started it already.
    if (typedOnKeyboard)
        callbacks_.onCharacterTyped();
    if (keyboardVM_)
        keyboardVM_->recordKeystroke();
    TypingSessionViewModel* session = sessionVM_;
    if (!session)
        return;
    // Asked after onCharacterTyped, which may have just started the session, and before
    // typeCharacter moves the position. The second call further down therefore gives the following
    // character.
    const std::optional<QString> expected = session->expectedCharacter();
    const bool isError = session->typeCharacter(output);
    qCDebug(lcKeyEvents).noquote() << "typed" << privatePayload(output) << "expected"
                                   << privatePayload(expected.value_or(QString())) << (isError ? "wrong" : "right");
    if (isError && keyboardVM_)
        keyboardVM_->flashError(keyCode);
    // Recorded only if a character was expected and the output is a single one; longer outputs and
    // keys beyond the end of the text are left out.
    if (expected && text::isSingleCharacter(output))
        callbacks_.onKeystrokeRecorded(*expected, output, !isError, session->expectedCharacter());
}

// --- key up and flags ----------------------------------------------------------

void KeyEventService::keyUp(QWindow* window, quint16 keyCode)
{
    // Swallowed exactly once.
    if (suppressedKeyUpCodes_.contains(keyCode)) {
        // Done before the window check, so the entry is used up even if the release lands in
        // another window and cannot swallow a later one.
        QSet<quint16> codes = suppressedKeyUpCodes_;
        codes.remove(keyCode);
        setSuppressedKeyUpCodes(codes);
        return;
    }
    if (!isForMainWindow(window))
        return;
    // The menu key is listed with the modifiers but was lit as an ordinary key in typingKeyDown,
    // so its release must unlight and click here too.
    const bool isMenu = keyCode == KeycapLegends::kMenuKeyCode;
    const bool isModifier = KeycapLegends::modifierKeyCodes().contains(keyCode) && !isMenu;
    // Unlit before the overlay check: a key held while an overlay opens must still go dark, and
    // only its click is dropped.
    if (!isModifier)
        release(keyCode);
    if (isOverlayShowing() || isModifier)
        return;
    clickUp(keyCode);
}

void KeyEventService::flagsChanged(QWindow* window, quint16 keyCode, quint64 flags)
{
    if (!isForMainWindow(window))
        return;
    // Runs before the overlay check, so a modifier let go under an overlay goes dark, though none
    // is lit there.
    syncModifiers(flags);
    if (isOverlayShowing() || !KeycapLegends::heldModifierKeyCodes().contains(keyCode))
        return;
    quint64 flag = 0;
    switch (keyCode) {
    case 54:
    case 55:
        // Command lights without a click.
        if (flags & Flag::command)
            light(keyCode);
        else
            release(keyCode);
        return;
    case 56:
    case 60:
        flag = Flag::shift;
        break;
    case 58:
    case 61:
        flag = Flag::option;
        break;
    case 59:
    case 62:
        flag = Flag::control;
        break;
    case 63:
        flag = Flag::function;
        break;
    default:
        return;
    }
    // The modifier's flag decides, not the single key: releasing one Shift
    // while the other is held counts as a press.
    if (flags & flag) {
        light(keyCode);
        clickDown(keyCode);
    } else {
        // syncModifiers has already unlit both keys of the pair, as their flag is clear, so this
        // finds nothing left to remove and the click is what the branch adds.
        release(keyCode);
        clickUp(keyCode);
    }
}

// Forgets everything that waits for a later event, because releases now go elsewhere. A suppressed
// code left behind would swallow the next ordinary release of that key, and a pending accent would
// join an unrelated letter after the return.
void KeyEventService::resignActive()
{
    modifierKeys_.reset();
    if (keyboardVM_)
        keyboardVM_->releaseAllKeys();
    clearPendingDeadKey();
    setSuppressedKeyUpCodes({});
}

// --- effects -------------------------------------------------------------------

void KeyEventService::suppressKeyUp(quint16 keyCode)
{
    // Goes through a copy and the setter, so that the change is signalled; a code already in the
    // set changes nothing.
    QSet<quint16> codes = suppressedKeyUpCodes_;
    codes.insert(keyCode);
    setSuppressedKeyUpCodes(codes);
}

void KeyEventService::light(quint16 keyCode)
{
    if (keyboardVM_)
        keyboardVM_->keyDown(keyCode);
}

// Sets the pressed keys only when this one is among them, so the release of an unlit key causes no
// update.
void KeyEventService::release(quint16 keyCode)
{
    KeyboardViewModel* keyboard = keyboardVM_;
    if (!keyboard || !keyboard->pressedKeyCodes().contains(keyCode))
        return;
    KeyCodeSet pressed = keyboard->pressedKeyCodes();
    pressed.remove(keyCode);
    keyboard->setPressedKeyCodes(pressed);
}

void KeyEventService::clickDown(quint16 keyCode)
{
    if (soundService_)
        soundService_->playKeyDown(keyCode);
}

void KeyEventService::clickUp(quint16 keyCode)
{
    if (soundService_)
        soundService_->playKeyUp(keyCode);
}

}  // namespace tavlo
