/*
 * Sends key events to an offscreen main window and checks what the key service makes of them.
 * KeyDriver plays the keyboard; the service passes each stroke on to the typing engine, the
 * on-screen keyboard, the click sounds or a callback, depending on the screen showing, the window
 * addressed and the modifiers held. The fixture records clicks as d or u with a key code, and
 * callbacks by name, so a test can compare whole sequences. Later groups reuse the fixture for
 * repeats that arrive unmarked, for keys held while the focus moves away, and for the modifier
 * keys of a PC keyboard.
 */
#include "engine/KeyEventService.h"
#include "appmodel/AppViewModel.h"
#include "engine/TypingSessionViewModel.h"
#include "keyboard/KeyMappings.h"
#include "keyboard/KeyboardViewModel.h"
#include "keyboard/KeycapLegends.h"
#include "platform/AppActivation.h"
#include "platform/Clock.h"
#include "platform/JobRunner.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "support/KeyInput.h"
#include "support/WindowFocus.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <string_view>

using namespace tavlo;
using tavlo::test::focusWindow;
using tavlo::test::key;

namespace {

// Platform key codes.
enum : quint16 {
    // Zero is a real key here, so a key code of 0 must not be taken to mean that no key is
    // pressed.
    kA = 0,
    kE = 14,
    kX = 7,
    kQ = 12,
    kOne = 18,
    kSix = 22,
    kGrave = 50,
    kSpace = 49,
    kReturn = 36,
    kTab = 48,
    kDelete = 51,
    kEscape = 53,
    kLeft = 123,
    kRight = 124,
    kLeftCommand = 55,
    kRightCommand = 54,
    kLeftShift = 56,
    kRightShift = 60,
    kCapsLock = 57,
    kLeftOption = 58,
    kRightOption = 61,
    kLeftControl = 59,
};

constexpr auto kShift = Qt::ShiftModifier;
// Command arrives as Qt's ControlModifier in these tests, while the physical Control key arrives
// as MetaModifier.
constexpr auto kCtrl = Qt::ControlModifier;
constexpr auto kAlt = Qt::AltModifier;

// The service with every neighbour, on an offscreen main window. The
// callbacks record what they were asked; a typed character starts the
// engine as the app's binder does.
class KeyEventServiceTest : public ::testing::Test {
protected:
    KeyEventServiceTest()
    {
        // Refill jobs are dropped, so no text arrives in the background and the tests run on what
        // loadText itself fetched.
        engine.setBackgroundRunner(JobRunner([](TaskPriority, std::function<void()>) {}));
        engine.prepareGenerator = [] {
            return [] { return QStringLiteral("the quick brown fox jumps over the lazy dog "); };
        };
        engine.loadText();
        // A widget has no window handle until its native window exists, so show has to come before
        // the two windowHandle calls.
        window.show();
        keys.setWindow(window.windowHandle());
        service.setMainWindow(window.windowHandle());
        service.setCharacterResolver(std::make_shared<CharacterResolver>(LogicalKeyboardLayout::builtIn()));

        KeyEventCallbacks callbacks;
        callbacks.onTypingKeyDown = [this] { calls << QStringLiteral("typingKeyDown"); };
        // The first character both starts the untimed session and counts in it: one press leaves
        // the cursor at 1.
        callbacks.onCharacterTyped = [this] {
            if (!engine.isRunning())
                engine.start(0);
        };
        callbacks.onEnterPressed = [this] { calls << QStringLiteral("enter"); };
        callbacks.onEscPressed = [this] { calls << QStringLiteral("esc"); };
        callbacks.onArrowPressed = [this](bool right) {
            calls << (right ? QStringLiteral("right") : QStringLiteral("left"));
        };
        // The returned flag tells the service whether the callback dealt with the keystroke. On
        // false the service goes on to delete to the line start.
        callbacks.onCmdDeletePressed = [this] {
            calls << QStringLiteral("cmdDelete");
            return cmdDeleteHandled;
        };
        callbacks.onKeystrokeRecorded = [this](const QString& expected, const QString& typedChar, bool correct,
                                               const std::optional<QString>& next) {
            // A wrong a struck for the t of "the" is recorded as ta-h: expected, typed, wrong,
            // next.
            typed += typedChar;
            recorded << expected + typedChar + (correct ? u'+' : u'-') + next.value_or(QStringLiteral("$"));
        };
        callbacks.isInputBlocked = [this] { return blocked; };
        service.setCallbacks(callbacks);
        service.startMonitoring(&keyboard, &engine, &clicks, &app);
    }

    // The extra keys are appended to the built-in ones, and the tests using this count on an extra
    // entry deciding the output of a key code that the built-in layout has too.
    void useLayout(const QList<LogicalKeyboardLayout::KeyMapping>& extra)
    {
        LogicalKeyboardLayout layout = LogicalKeyboardLayout::builtIn();
        layout.keys.append(extra);
        service.setCharacterResolver(std::make_shared<CharacterResolver>(layout));
    }

    // Members are built in this order and destroyed in reverse. The scheduler needs the clock, the
    // engine and keyboard need the scheduler, and the service is given pointers to the engine,
    // keyboard, clicks and app, so it has to stay below them.
    ManualClock clock;
    ManualScheduler scheduler{clock};
    UserDefaults defaults;
    AppViewModel app{defaults};
    TypingSessionViewModel engine{scheduler};
    KeyboardViewModel keyboard{scheduler};
    test::RecordingClicks clicks;
    AppActivation activation;
    KeyEventService service{activation};
    MainWindow window;
    test::KeyDriver keys;

    QStringList calls;
    QString typed;
    QStringList recorded;  // expected, typed, +/-, next ($ at the end)
    bool blocked = false;
    bool cmdDeleteHandled = false;
};

TEST_F(KeyEventServiceTest, HeldLetterTypesOnceAndOnlyStaysLit)
{
    keys.press(kA);  // "t" expected: a wrong key
    keys.repeat(kA);
    keys.repeat(kA);
    EXPECT_EQ(typed, "a");
    EXPECT_EQ(recorded, QStringList{"ta-h"});
    EXPECT_EQ(engine.currentIndex(), 1);
    // The key-down callback runs for the two repeats as well, hence 3, while the character, the
    // click and the keystroke time are taken once.
    EXPECT_EQ(calls, QStringList(3, "typingKeyDown"));
    EXPECT_EQ(clicks.take(), QStringList{"d0"});
    EXPECT_EQ(keyboard.pressedKeyCodes(), KeyCodeSet{kA});
    EXPECT_EQ(keyboard.errorKeyCode(), kA);
    EXPECT_EQ(keyboard.recentKeystrokeTimes().size(), 1);

    keys.release(kA);
    EXPECT_EQ(clicks.take(), QStringList{"u0"});
    EXPECT_TRUE(keyboard.pressedKeyCodes().isEmpty());
}

TEST_F(KeyEventServiceTest, HeldReturnAndEscapeActOnce)
{
    // The click log is emptied by take, so each comparison sees just the events since the previous
    // one.
    for (quint16 code : {kReturn, kEscape}) {
        SCOPED_TRACE(code);
        calls.clear();
        keys.press(code);
        keys.repeat(code);
        keys.repeat(code);
        EXPECT_EQ(calls, QStringList{code == kReturn ? "enter" : "esc"});
        EXPECT_EQ(clicks.take(), QStringList{QStringLiteral("d%1").arg(code)});
        EXPECT_TRUE(keyboard.pressedKeyCodes().contains(code));
        // Typing mode suppresses nothing: the key-up clicks.
        keys.release(code);
        EXPECT_EQ(clicks.take(), QStringList{QStringLiteral("u%1").arg(code)});
    }
}

TEST_F(KeyEventServiceTest, HeldDeleteDeletesOnceButHeldCommandDeleteKeepsDeleting)
{
    // The line starts make the Command+Delete steps at the end predictable, and 19 strokes put the
    // cursor at the end of fox.
    engine.setLineStartIndices({0, 10, 20});
    for (int i = 0; i < 19; ++i)
        keys.tap(kA);  // right or wrong, each moves the cursor
    ASSERT_EQ(engine.currentIndex(), 19);
    clicks.take();

    keys.press(kDelete);
    keys.repeat(kDelete);
    keys.repeat(kDelete);
    keys.release(kDelete);
    EXPECT_EQ(engine.currentIndex(), 18);
    EXPECT_EQ(clicks.take(), (QStringList{"d51", "u51"}));

    // Option with Delete takes back the typed part of fox, from 18 to its start at 16.
    keys.press(kDelete, kAlt);  // a word
    keys.release(kDelete, kAlt);
    EXPECT_LT(engine.currentIndex(), 18);

    calls.clear();
    keys.press(kDelete, kCtrl);
    EXPECT_EQ(engine.currentIndex(), 10);
    // The first press went from 16 to the line start at 10. The repeat finds the cursor on a line
    // start and goes on to the one before, 0. Command+Delete is thus the deletion that does act on
    // repeats.
    keys.repeat(kDelete, kCtrl);
    EXPECT_EQ(engine.currentIndex(), 0);
    EXPECT_EQ(calls, (QStringList{"cmdDelete", "cmdDelete"}));
    EXPECT_TRUE(keyboard.pressedKeyCodes().contains(kDelete));
}

TEST_F(KeyEventServiceTest, CommandDeleteHandledByTheCallbackDeletesNothing)
{
    keys.tap(kA);
    keys.tap(kA);
    // With the callback claiming the keystroke, the cursor has to stay at 2 even though the
    // callback was asked.
    cmdDeleteHandled = true;
    keys.press(kDelete, kCtrl);
    EXPECT_EQ(engine.currentIndex(), 2);
    EXPECT_EQ(calls.last(), "cmdDelete");
}

TEST_F(KeyEventServiceTest, DeadKeys)
{
    struct Step {
        quint16 keyCode;
        Qt::KeyboardModifiers modifiers = {};
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* typed;
    };
    // A dead key waits for the next stroke. A letter it composes with gives one character, a space
    // or the same dead key gives the accent itself, and a letter it cannot combine with is typed
    // without it. In the fourth case the second grave uses up the waiting one, so the e comes out
    // plain.
    const Case cases[] = {
        {"grave composes", {{kGrave}, {kE}}, "è"},
        {"then space types the dead key", {{kGrave}, {kSpace}}, "`"},
        {"struck twice types it once", {{kGrave}, {kGrave}}, "`"},
        {"twice, then a letter", {{kGrave}, {kGrave}, {kE}}, "`e"},
        {"a second dead key replaces the first", {{kGrave}, {kSix, kShift}, {kE}}, "ê"},
        {"a key it does not compose with stands alone", {{kGrave}, {kX}}, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        typed.clear();
        // Fresh text and a stopped engine give each case the same start; its first character
        // starts the session again.
        engine.loadText();
        engine.stop();
        for (const Step& step : c.steps)
            keys.tap(step.keyCode, step.modifiers);
        EXPECT_EQ(typed, QString::fromUtf8(c.typed));
        EXPECT_EQ(service.pendingDeadKey(), std::nullopt);
    }

    // A dead key alone types nothing and records nothing.
    typed.clear();
    recorded.clear();
    const qint64 before = keyboard.recentKeystrokeTimes().size();
    keys.tap(kSix, kShift);
    // The accent is held by the service until another stroke settles it, so nothing has reached
    // the engine or the keystroke times yet.
    EXPECT_EQ(service.pendingDeadKey(), QStringLiteral("^"));
    EXPECT_TRUE(recorded.isEmpty());
    EXPECT_EQ(keyboard.recentKeystrokeTimes().size(), before);
}

TEST_F(KeyEventServiceTest, ShiftCapsLockAndOptionChooseTheOutput)
{
    // A lacks a fourth level and E has one, which shows both the fallback and the direct choice
    // for Option with Shift.
    useLayout({key(kA, "a", "A", "å"),  // no optionShift: Option+Shift falls back to option
               key(kE, "e", "E", "é", "É")});
    struct Case {
        quint16 keyCode;
        Qt::KeyboardModifiers modifiers;
        bool capsLock;
        const char* typed;
        bool altGr = false;  // held around the key: the third level
    };
    // Caps Lock swaps the case of letters and leaves other keys alone: with it on, 1 stays 1 and
    // Shift+1 is still an exclamation mark.
    const Case cases[] = {
        {kA, {}, false, "a"},
        {kA, kShift, false, "A"},
        {kA, {}, true, "A"},
        {kA, kShift, true, "a"},  // Shift undoes Caps Lock on a letter
        {kOne, {}, true, "1"},    // digits are no letters
        {kOne, kShift, true, "!"},
        {kA, {}, false, "å", true},
        {kA, kShift, false, "å", true},
        {kE, kShift, false, "É", true},
        {kA, kAlt, false, ""},               // Alt is the menus' access keys
        {kA, Qt::MetaModifier, false, "a"},  // Control is ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4")
                         .arg(c.keyCode)
                         .arg(c.modifiers.toInt())
                         .arg(c.capsLock)
                         .arg(c.altGr)
                         .toStdString());
        typed.clear();
        // The third level is reached by holding the right Option key itself, not by a modifier on
        // the letter's event; the rows with kAlt show that Alt types nothing.
        if (c.altGr)
            keys.press(kRightOption);
        keys.tap(c.keyCode, c.modifiers, c.capsLock);
        if (c.altGr)
            keys.release(kRightOption);
        EXPECT_EQ(typed, QString::fromUtf8(c.typed));
    }
}

TEST_F(KeyEventServiceTest, AltGrCountsAsOption)
{
    useLayout({key(kA, "a", "A", "å")});
    // Qt does not report AltGr as Alt.
    keys.press(kRightOption);
    keys.tap(kA);
    // The option state ends with this release, so the second A is plain again.
    keys.release(kRightOption);
    keys.tap(kA);
    EXPECT_EQ(typed, "åa");
}

TEST_F(KeyEventServiceTest, ResultsScreenActsOnReturnAndSwallowsItsKeyUp)
{
    app.setShowResults(true);
    keys.press(kReturn);
    EXPECT_EQ(calls, QStringList{"enter"});
    // The key-down acted without a click, so its key-up is remembered and swallowed; otherwise a
    // lone up click would sound for a press that never clicked.
    EXPECT_EQ(service.suppressedKeyUpCodes(), QSet<quint16>{kReturn});
    keys.release(kReturn);
    EXPECT_TRUE(service.suppressedKeyUpCodes().isEmpty());

    keys.tap(kA);
    keys.tap(kDelete, kCtrl);
    keys.tap(kLeft);
    keys.tap(kTab);
    // Of these four strokes Command+Delete alone reaches a callback on the results screen; the
    // letter, the arrow and Tab are ignored there.
    EXPECT_EQ(calls, (QStringList{"enter", "cmdDelete"}));
    EXPECT_TRUE(clicks.log.isEmpty());
    EXPECT_TRUE(typed.isEmpty());
    EXPECT_TRUE(keyboard.pressedKeyCodes().isEmpty());

    // Back on the typing screen the next Return clicks both ways.
    app.setShowResults(false);
    // The code left the suppressed set with its earlier key-up, so nothing lingers to mute this
    // release.
    keys.tap(kReturn);
    EXPECT_EQ(clicks.take(), (QStringList{"d36", "u36"}));
}

TEST_F(KeyEventServiceTest, BlockingScreensTakeReturnEscapeAndArrowsOnly)
{
    blocked = true;
    for (quint16 code : {kEscape, kLeft, kRight, kTab, kA, kDelete})
        keys.press(code);
    // Command+Delete is offered to its callback on the typing and results screens, but not on
    // another blocking screen.
    keys.press(kDelete, kCtrl);  // results are not showing
    EXPECT_EQ(calls, (QStringList{"esc", "left", "right"}));
    EXPECT_TRUE(clicks.log.isEmpty());
    EXPECT_TRUE(keyboard.pressedKeyCodes().isEmpty());
    EXPECT_TRUE(typed.isEmpty());
    EXPECT_EQ(engine.currentIndex(), 0);
}

TEST_F(KeyEventServiceTest, CommandCombinationsOtherThanDeleteAreLeftToTheMenus)
{
    keys.press(kLeftCommand);
    // Q and A with Command neither light, click nor type, leaving the Command cap as the sole one
    // lit.
    keys.press(kQ, kCtrl);
    keys.press(kA, kCtrl);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(clicks.log.isEmpty());
    EXPECT_EQ(keyboard.pressedKeyCodes(), KeyCodeSet{kLeftCommand});
    EXPECT_EQ(engine.currentIndex(), 0);
}

TEST_F(KeyEventServiceTest, ResignActiveReleasesEverything)
{
    // The app has to be active first, or the later switch to inactive would be no change.
    activation.setActive(true);
    // Three kinds of state are built up before the app goes inactive: a lit key, a waiting dead
    // key and a key-up to swallow. Their releases may never arrive afterwards, so all three must
    // be dropped at that moment.
    keys.press(kA);
    keys.tap(kGrave);
    app.setShowResults(true);
    keys.press(kEscape);
    ASSERT_TRUE(service.pendingDeadKey().has_value());
    ASSERT_FALSE(service.suppressedKeyUpCodes().isEmpty());

    activation.setActive(false);
    EXPECT_TRUE(keyboard.pressedKeyCodes().isEmpty());
    EXPECT_EQ(service.pendingDeadKey(), std::nullopt);
    EXPECT_TRUE(service.suppressedKeyUpCodes().isEmpty());
}

TEST_F(KeyEventServiceTest, OnboardingModalWindowsAndOtherWindowsGetNothing)
{
    // A letter and Return together cover the typing path and the callback path, and the cursor
    // check shows that the engine was not reached either.
    const auto nothingHappens = [&](const char* what) {
        SCOPED_TRACE(what);
        keys.press(kA);
        keys.press(kReturn);
        EXPECT_TRUE(calls.isEmpty());
        EXPECT_TRUE(clicks.log.isEmpty());
        EXPECT_TRUE(keyboard.pressedKeyCodes().isEmpty());
        EXPECT_EQ(engine.currentIndex(), 0);
    };
    app.setIsOnboardingActive(true);
    nothingHappens("onboarding");
    // Switched off again so that the next cases are blocked by their own condition and not by this
    // one.
    app.setIsOnboardingActive(false);

    {
        // The modal window lives in its own block and is gone before the last case, which would
        // otherwise pass because of it.
        QWindow modal;
        modal.setModality(Qt::ApplicationModal);
        modal.show();
        ASSERT_EQ(QGuiApplication::modalWindow(), &modal);
        nothingHappens("modal window");
    }

    QWindow other;
    other.show();
    // The main window stays registered with the service; just the target of the events changes.
    keys.setWindow(&other);
    nothingHappens("another window");
}

TEST_F(KeyEventServiceTest, WithoutAMainWindowTheFallbackStandsIn)
{
    QWindow other;
    service.setMainWindow(nullptr);
    service.setFallbackWindow([&other] { return &other; });
    // The driver still aims at the former main window, which no longer counts once the fallback
    // names another one.
    keys.tap(kA);
    EXPECT_TRUE(clicks.log.isEmpty());
    keys.setWindow(&other);
    keys.tap(kA);
    EXPECT_EQ(clicks.take(), (QStringList{"d0", "u0"}));
}

TEST_F(KeyEventServiceTest, KeyUpWithAPopoverOpenReleasesWithoutAClick)
{
    keys.press(kA);
    // Empties the log of A's down click, so a stray up click would show below.
    clicks.take();
    app.setIsPopoverOpen(true);
    keys.release(kA);
    EXPECT_TRUE(keyboard.pressedKeyCodes().isEmpty());
    EXPECT_TRUE(clicks.log.isEmpty());
    // The popover leaves key-downs alone.
    keys.tap(kE);
    // The cursor stands at 1 from the A struck before the popover opened; the E neither typed nor
    // clicked.
    EXPECT_EQ(engine.currentIndex(), 1);
    EXPECT_TRUE(clicks.log.isEmpty());
}

TEST_F(KeyEventServiceTest, ModifierKeysAreFlagChanges)
{
    // Shift, Option and Control light and click both ways.
    keys.press(kLeftShift);
    EXPECT_EQ(keyboard.pressedKeyCodes(), KeyCodeSet{kLeftShift});
    keys.press(kRightShift, kShift);
    keys.release(kLeftShift, kShift);  // the right one is still held: a press
    // Releasing the left Shift does not clear the shift state while the right one is held, so the
    // event is treated as another press: the left cap stays lit and clicks down again. Releasing
    // the right one ends the state and clears both caps.
    EXPECT_EQ(keyboard.pressedKeyCodes(), (KeyCodeSet{kLeftShift, kRightShift}));
    keys.release(kRightShift, kShift);
    EXPECT_TRUE(keyboard.pressedKeyCodes().isEmpty());
    // The second d56 is the left key's release taken as a press. The final release gives a single
    // up click, for the key that ended the state.
    EXPECT_EQ(clicks.take(), (QStringList{"d56", "d60", "d56", "u60"}));
    keys.tap(kLeftOption);
    keys.tap(kLeftControl);
    EXPECT_EQ(clicks.take(), (QStringList{"d58", "u58", "d59", "u59"}));

    // Command lights without a click; Caps Lock does nothing at all.
    keys.press(kRightCommand);
    EXPECT_EQ(keyboard.pressedKeyCodes(), KeyCodeSet{kRightCommand});
    // The release still carries Command's own modifier, so the modifier's presence alone must not
    // be read as the key being held.
    keys.release(kRightCommand, kCtrl);
    keys.tap(kCapsLock);
    EXPECT_TRUE(keyboard.pressedKeyCodes().isEmpty());
    EXPECT_TRUE(clicks.log.isEmpty());
    // None of them ever reached the typing path.
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(engine.currentIndex(), 0);
}

TEST_F(KeyEventServiceTest, AModifierWhoseReleaseWentUnseenIsDroppedByTheNextEvent)
{
    keys.press(kLeftShift);
    keys.press(kLeftOption, kShift);
    // Both releases went to another window of the app.
    QWindow other;
    // A second driver sends the releases to a window the service does not listen to, which leaves
    // both caps lit for now.
    test::KeyDriver elsewhere(&other);
    elsewhere.release(kLeftShift, kShift | kAlt);
    elsewhere.release(kLeftOption, kAlt);
    ASSERT_EQ(keyboard.pressedKeyCodes(), (KeyCodeSet{kLeftShift, kLeftOption}));
    // The A arrives with no modifiers, which contradicts the lit Shift and Option; the service
    // corrects them from that event, and A alone remains.
    keys.press(kA);
    EXPECT_EQ(keyboard.pressedKeyCodes(), KeyCodeSet{kA});
}

TEST_F(KeyEventServiceTest, PropertiesNotifyOnRealChangesOnly)
{
    QSignalSpy pending(&service, &KeyEventService::pendingDeadKeyChanged);
    QSignalSpy suppressed(&service, &KeyEventService::suppressedKeyUpCodesChanged);
    QSignalSpy resolver(&service, &KeyEventService::characterResolverChanged);
    QSignalSpy callbacks(&service, &KeyEventService::callbacksChanged);
    service.clearPendingDeadKey();
    keys.tap(kGrave);
    keys.tap(kGrave);
    // Clearing when nothing waits gives no signal. The first grave sets the dead key and the
    // second types and clears it, making 2.
    EXPECT_EQ(pending.count(), 2);
    app.setShowResults(true);
    keys.press(kEscape);
    keys.press(kEscape);
    // The second Escape adds a code already in the set, so there is nothing new to announce.
    EXPECT_EQ(suppressed.count(), 1);
    service.setCharacterResolver(service.characterResolver());
    EXPECT_EQ(resolver.count(), 0);
    service.setCallbacks(service.callbacks());
    // Callbacks differ from the resolver here: setting them notifies even when the same ones are
    // handed back.
    EXPECT_EQ(callbacks.count(), 1);
}

}  // namespace

// X11 marks a repeat only when Qt finds its press queued behind its release;
// a busy app gets the pair unmarked, with one server timestamp.
using HeldKeyUnmarkedRepeat = KeyEventServiceTest;

TEST_F(HeldKeyUnmarkedRepeat, APressAtTheTimeOfItsOwnReleaseIsARepeat)
{
    keys.setTimestamp(1000);
    keys.press(kA);  // "t" expected: a wrong key
    // This makes 46 repeats, at 1500, 1533 and so on up to 2985. If one of them passed for a new
    // stroke, the text typed would be longer than a single a.
    for (ulong t = 1500; t < 3000; t += 33)
        keys.unmarkedRepeat(kA, t);
    keys.setTimestamp(3010);
    keys.release(kA);
    EXPECT_EQ(typed, "a");
    EXPECT_EQ(engine.currentIndex(), 1);
    EXPECT_TRUE(keyboard.pressedKeyCodes().isEmpty());

    // A held BackSpace deletes once.
    keys.setTimestamp(4000);
    keys.tap(kA);
    ASSERT_EQ(engine.currentIndex(), 2);
    keys.press(kDelete);
    // The cursor goes from 2 to 1 with the press; a repeat mistaken for a stroke would take it to
    // 0.
    for (ulong t = 4500; t < 5000; t += 33)
        keys.unmarkedRepeat(kDelete, t);
    keys.release(kDelete);
    EXPECT_EQ(engine.currentIndex(), 1);

    // A held Return or Escape acts once.
    for (quint16 code : {kReturn, kEscape}) {
        calls.clear();
        keys.press(code);
        keys.unmarkedRepeat(code, 6000);
        keys.unmarkedRepeat(code, 6033);
        keys.release(code);
        EXPECT_EQ(calls, QStringList{code == kReturn ? "enter" : "esc"}) << code;
    }

    // Two strokes of one key, released and pressed at different times,
    // type twice.
    const qint64 before = engine.currentIndex();
    keys.setTimestamp(7000);
    keys.press(kA);
    keys.setTimestamp(7080);
    keys.release(kA);
    // This press comes 80 ms after the release at 7080. The differing times mark it as a stroke of
    // its own, where equal times would make it a repeat.
    keys.setTimestamp(7160);
    keys.press(kA);
    keys.setTimestamp(7240);
    keys.release(kA);
    EXPECT_EQ(engine.currentIndex(), before + 2);
}

// A window or dialog that takes the focus while keys are held gets their
// releases: the on-screen keyboard must not keep them lit.
using HeldKeysOnFocusLoss = KeyEventServiceTest;

TEST_F(HeldKeysOnFocusLoss, AModalDialogOrAnotherWindowTakingTheFocusReleasesEveryKey)
{
    // The app stays active throughout, so the keys have to be released because the focus moved,
    // not because the app was deactivated.
    activation.setActive(true);
    focusWindow(window);
    for (const char* taker : {"modal dialog", "other window"}) {
        SCOPED_TRACE(taker);
        // The previous round left the driver aimed at a window that has since been destroyed, so
        // it is pointed back at the main window before a key is sent.
        keys.setWindow(window.windowHandle());
        keys.press(kA);
        keys.press(kLeftCommand);
        ASSERT_EQ(keyboard.pressedKeyCodes(), (KeyCodeSet{kA, kLeftCommand}));

        QWidget other;
        // Modality has to be set before the window is shown to take effect, hence before
        // focusWindow.
        if (std::string_view(taker) == "modal dialog")
            other.setWindowModality(Qt::ApplicationModal);
        focusWindow(other);
        EXPECT_TRUE(keyboard.pressedKeyCodes().isEmpty());

        // The releases reach the other window; nothing lights up again.
        keys.setWindow(other.windowHandle());
        // These releases carry the Command modifier, which must not light the Command cap again
        // from another window.
        keys.release(kA, kCtrl);
        keys.release(kLeftCommand, kCtrl);
        EXPECT_TRUE(keyboard.pressedKeyCodes().isEmpty());
        other.close();
        // Returning the focus must not bring back the keys that were held when it left.
        focusWindow(window);
        EXPECT_TRUE(keyboard.pressedKeyCodes().isEmpty());
    }
}

// The PC modifiers, from their Linux key codes to the caps they light.
class PcModifierLights : public KeyEventServiceTest {
protected:
    // The id of the cap drawn for a key code on the keyboard shown.
    QString capAt(quint16 code) const
    {
        // Takes the first cap with this key code. Without one the id is empty, so a comparison
        // with an expected cap name fails instead of passing unnoticed.
        for (const KeyDefinition& key : keyboard.layout().allKeys()) {
            if (key.keyCode == code)
                return key.id;
        }
        return {};
    }
};

TEST_F(PcModifierLights, EachModifierLightsItsOwnCapAndReleasesIt)
{
    struct Case {
        quint32 evdev;
        const char* cap;
        Qt::KeyboardModifiers held;
        bool clicks;
    };
    // The two Ctrl keys take Command's part and therefore light without a click, while the Super
    // keys act as Control and do click. The right Alt is reported as GroupSwitchModifier, not as
    // Alt, and the menu key sets no modifier at all.
    const Case cases[] = {
        {29, "lctrl", kCtrl, false},
        {97, "rctrl", kCtrl, false},
        {125, "lsuper", Qt::MetaModifier, true},
        {126, "rsuper", Qt::MetaModifier, true},
        {56, "lalt", kAlt, true},
        {100, "ralt", Qt::GroupSwitchModifier, true},
        {42, "lshift", kShift, true},
        {54, "rshift", kShift, true},
        {127, "menu", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cap);
        const std::optional<quint16> code = NativeKeyMap::keyCodeForEvdev(c.evdev);
        // The code is dereferenced from here on, so a key missing from the map has to end the test
        // now.
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(capAt(*code), QLatin1String(c.cap));
        keys.press(*code);
        // The repeat carries the key's own modifier, unlike the press. It must neither click again
        // nor put the cap out, so the log below holds one down and one up at most.
        keys.repeat(*code, c.held);
        EXPECT_EQ(keyboard.pressedKeyCodes(), KeyCodeSet{*code});
        keys.release(*code, c.held);
        EXPECT_TRUE(keyboard.pressedKeyCodes().isEmpty());
        const QStringList expectedClicks =
            c.clicks ? QStringList{QStringLiteral("d%1").arg(*code), QStringLiteral("u%1").arg(*code)} : QStringList{};
        EXPECT_EQ(clicks.take(), expectedClicks);
    }
    // Caps Lock keeps the lock, not a lit cap.
    keys.tap(kCapsLock);
    EXPECT_TRUE(keyboard.pressedKeyCodes().isEmpty());
    // Not one of them typed or started anything.
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(typed.isEmpty());
    EXPECT_FALSE(engine.isRunning());
    EXPECT_EQ(engine.currentIndex(), 0);
}

TEST_F(PcModifierLights, BothSupersKeepTheFlagWhileEitherIsHeld)
{
    const quint16 left = *NativeKeyMap::keyCodeForEvdev(125);
    const quint16 right = *NativeKeyMap::keyCodeForEvdev(126);
    keys.press(left);
    keys.press(right, Qt::MetaModifier);
    // As with the two Shift keys, the release of one leaves the shared modifier on, so the left
    // cap stays lit until the right one goes too.
    keys.release(left, Qt::MetaModifier);  // the right one is still held
    EXPECT_EQ(keyboard.pressedKeyCodes(), (KeyCodeSet{left, right}));
    keys.release(right, Qt::MetaModifier);
    EXPECT_TRUE(keyboard.pressedKeyCodes().isEmpty());
    // A letter struck meanwhile drops a Super whose release went elsewhere.
    keys.press(right);
    QWindow other;
    test::KeyDriver elsewhere(&other);
    elsewhere.release(right, Qt::MetaModifier);
    // The letter comes without MetaModifier, which shows the service that the Super is no longer
    // held.
    keys.tap(kA);
    EXPECT_FALSE(keyboard.pressedKeyCodes().contains(right));
}

TEST_F(PcModifierLights, MenuHeldWhileTypingNeitherTypesNorBlocksTheLetters)
{
    const quint16 menu = KeycapLegends::kMenuKeyCode;
    // Menu goes down and repeats like an ordinary key, yet it must not start the session as a
    // character would.
    keys.press(menu);
    keys.repeat(menu);
    EXPECT_FALSE(engine.isRunning());
    // Menu is still held here. Unlike Command it carries no modifier that would turn the letter
    // into a shortcut, so the x is typed.
    keys.tap(kX);  // "t" expected: a wrong key, and the session starts
    EXPECT_TRUE(engine.isRunning());
    EXPECT_EQ(typed, "x");
    keys.release(menu);
    EXPECT_TRUE(keyboard.pressedKeyCodes().isEmpty());
}
