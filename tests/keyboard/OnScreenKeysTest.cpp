/*
 * Runs the assembled app with its on-screen keyboard and checks what a click types, shows and
 * sounds. Some tests call the coordinator's key-down and key-up directly; others send real mouse
 * events to the keyboard view, which must end in the same place. Results are read from the typing
 * engine, the app model, the set of pressed key codes and the recorded clicks. The fixture's
 * constructor has to show the window and let the set-up run before it puts in its own text,
 * because the expected states are counted along that text.
 */
#include "KeyboardViewsFixture.h"
#include "app/views/SilentKeyView.h"
#include "appmodel/AppViewModel.h"
#include "engine/KeyEventService.h"
#include "engine/SessionCoordinator.h"
#include "engine/TypingSessionViewModel.h"
#include "engine/views/TypingAreaView.h"
#include "keyboard/KeyboardViewModel.h"
#include "keyboard/KeycapLegends.h"
#include "keyboard/views/KeyboardContainerView.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/AppActivation.h"
#include "platform/Clock.h"
#include "platform/JobRunner.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "support/KeyInput.h"
#include "support/TypedStates.h"
#include "window/CentreStage.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/StatusZone.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace tavlo;

namespace {

// Click sounds are recorded under these same numbers, so the left Shift going down and up reads
// "d56", "u56".
enum : quint16 { kA = 0, kGrave = 50, kSpace = 49, kReturn = 36, kDelete = 51, kLeftShift = 56 };

// The composition as the app builds it, with the keyboard under the typing
// area and its clicks going to the coordinator.
class OnScreenKeys : public ::testing::Test {
protected:
    OnScreenKeys()
    {
        TypingSessionViewModel& engine = coordinator->sessionViewModel();
        // This runner drops the jobs it is given, so no background work can change the text during
        // a test.
        engine.setBackgroundRunner(JobRunner([](TaskPriority, std::function<void()>) {}));
        AccessibilityPrefs::shared().setReduceMotion(true);
        ContentViewServices services;
        services.makeKeyView = [](QWidget* parent) { return new SilentKeyView(parent); };
        root = window.installContentView(*coordinator, std::move(services));
        window.show();
        // The root view's first show queued the set-up.
        QApplication::processEvents();
        // EXPECT and not ASSERT here: the fatal GoogleTest macros cannot be used in a constructor.
        EXPECT_EQ(coordinator->keyEventService().mainWindow(), window.windowHandle());
        EXPECT_TRUE(coordinator->isSetUp());
        // A scripted text in place of the word sets the set-up installed.
        engine.prepareGenerator = [] { return [] { return QStringLiteral("aa` b"); }; };
        // Must follow the new generator, or the session would keep the other text. It now holds
        // "aa` b": index 2 is the dead-key character and index 3 a real space.
        coordinator->prepareFreshText();
    }

    TypingSessionViewModel& engine() { return coordinator->sessionViewModel(); }
    KeyboardContainerView* container() const { return root->centreStage()->keyboard(); }
    TypingAreaView* area() const { return root->centreStage()->typingArea(); }
    KeyboardViewModel& keyboard() { return coordinator->keyboardViewModel(); }

    // A whole press that leaves the key up again. Tests that hold a key, such as Shift, call the
    // two halves themselves.
    void click(quint16 code)
    {
        coordinator->onScreenKeyDown(code);
        coordinator->onScreenKeyUp(code);
    }

    // One mark for each of the first count characters: c typed correctly, ^ the current one, a
    // full stop for one not yet reached.
    QString states(qsizetype count) { return test::typedStates(engine(), count); }

    // The coordinator gets pointers to the members from here to activation. Members are destroyed
    // in reverse order, so keep these above it and they outlive it.
    ManualClock clock;
    ManualScheduler scheduler{clock};
    UserDefaults defaults;
    test::CountingPointer pointer;
    test::RecordingClicks clicks;
    AppActivation activation;
    std::unique_ptr<SessionCoordinator> coordinator = std::make_unique<SessionCoordinator>(
        AppViewModelServices{}, SessionCoordinatorServices{.defaults = &defaults,
                                                           .scheduler = &scheduler,
                                                           .activation = &activation,
                                                           .pointer = &pointer,
                                                           .sounds = &clicks});
    // Refers to an object reached through the coordinator, so it has to be declared after it.
    AppViewModel& app = *coordinator->appViewModel();
    MainWindow window;
    ContentView* root = nullptr;
};

TEST_F(OnScreenKeys, ClicksTypeThePlainOutput)
{
    click(kA);
    EXPECT_TRUE(app.isSessionActive());
    EXPECT_EQ(states(2), "c^");
    // take() also empties the record, so each later check lists only the clicks since the one
    // before.
    EXPECT_EQ(clicks.take(), (QStringList{"d0", "u0"}));
    EXPECT_TRUE(keyboard().pressedKeyCodes().isEmpty());
    // Shift held on the keyboard changes nothing: A types "a". Shift itself
    // shows pressed and clicks, and types nothing.
    coordinator->onScreenKeyDown(kLeftShift);
    EXPECT_EQ(engine().currentIndex(), 1);
    EXPECT_EQ(keyboard().pressedKeyCodes(), KeyCodeSet{kLeftShift});
    click(kA);
    EXPECT_EQ(states(3), "cc^");
    coordinator->onScreenKeyUp(kLeftShift);
    EXPECT_EQ(clicks.take(), (QStringList{"d56", "d0", "u0", "u56"}));

    // A dead key waits; the space bar then types it.
    click(kGrave);
    // The index stays on the backtick until the space bar comes. That space is used up by the dead
    // key: the index goes from 2 to 3, not 4, and the space in the text is still to be typed.
    EXPECT_EQ(engine().currentIndex(), 2);
    click(kSpace);
    EXPECT_EQ(states(4), "ccc^");
    // Delete deletes.
    click(kDelete);
    EXPECT_EQ(states(4), "cc^.");
}

TEST_F(OnScreenKeys, ResultsScreen)
{
    app.setShowResults(true);
    click(kA);
    // On the results screen a letter still clicks but does not reach the text.
    EXPECT_FALSE(app.isSessionActive());
    EXPECT_EQ(engine().currentIndex(), 0);
    EXPECT_EQ(clicks.take(), (QStringList{"d0", "u0"}));
    click(kReturn);
    EXPECT_FALSE(app.showResults());
    // On the typing screen Return does nothing but show and click.
    click(kReturn);
    EXPECT_FALSE(app.isSessionActive());
    EXPECT_EQ(clicks.take(), (QStringList{"d36", "u36", "d36", "u36"}));
}

TEST_F(OnScreenKeys, MouseOnTheMainWindowsKeyboardTypes)
{
    ScaledKeyboardView* view = container()->keyboard();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isVisible());
    // With no focus policy, a click on the keyboard cannot take the focus away from the typing
    // area.
    EXPECT_EQ(container()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(view->focusPolicy(), Qt::NoFocus);
    // The key's rectangle is in the keyboard's unscaled design units; the transform turns its
    // centre into view pixels for the mouse event.
    const QPoint a = view->designTransform().map(test::placedKey(view->keyboardGeometry(), kA).rect.center()).toPoint();
    QTest::mousePress(view, Qt::LeftButton, {}, a);
    EXPECT_EQ(keyboard().pressedKeyCodes(), KeyCodeSet{kA});
    QTest::mouseRelease(view, Qt::LeftButton, {}, a);
    EXPECT_EQ(states(2), "c^");
    EXPECT_TRUE(keyboard().pressedKeyCodes().isEmpty());
    // The keyboard reaches 30 px up over the bottom of the typing area.
    EXPECT_EQ(container()->geometry().top(), area()->geometry().bottom() + 1 - 30);
}

TEST_F(OnScreenKeys, StatusZoneLiesUnderTheCentreStage)
{
    QApplication::processEvents();
    StatusZone* zone = root->statusZone();
    const QRect central = window.centralWidget()->rect();
    EXPECT_EQ(zone->geometry().bottom(), central.bottom());
    EXPECT_EQ(zone->width(), central.width());
    // The stage's last row is directly above the zone's first, so they neither overlap nor leave a
    // gap.
    EXPECT_EQ(root->centreStage()->geometry().bottom() + 1, zone->geometry().top());
}

// Clicked on the main window's keyboard, the PC modifiers and Menu show
// pressed and click, and none of them types or starts a session.
using PcModifierLightsOnScreen = OnScreenKeys;

TEST_F(PcModifierLightsOnScreen, ClickedModifiersAndMenuNeverType)
{
    ScaledKeyboardView* view = container()->keyboard();
    ASSERT_NE(view, nullptr);
    for (quint16 code :
         {quint16(55), quint16(59), quint16(58), quint16(61), quint16(62), KeycapLegends::kMenuKeyCode, quint16(54)}) {
        SCOPED_TRACE(code);
        const QPoint at =
            view->designTransform().map(test::placedKey(view->keyboardGeometry(), code).rect.center()).toPoint();
        QTest::mousePress(view, Qt::LeftButton, {}, at);
        EXPECT_EQ(keyboard().pressedKeyCodes(), KeyCodeSet{code});
        QTest::mouseRelease(view, Qt::LeftButton, {}, at);
        EXPECT_TRUE(keyboard().pressedKeyCodes().isEmpty());
        // Taken inside the loop, so each key answers for its own two clicks.
        EXPECT_EQ(clicks.take(), (QStringList{QStringLiteral("d%1").arg(code), QStringLiteral("u%1").arg(code)}));
    }
    EXPECT_FALSE(app.isSessionActive());
    EXPECT_EQ(engine().currentIndex(), 0);
}

}  // namespace
