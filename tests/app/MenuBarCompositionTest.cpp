// The menu bar in the app's composition: the main window with its root view
// and coordinator, the real services behind the items.
#include "app/views/AboutWindow.h"
#include "app/views/MenuBarBuilder.h"
#include "app/views/SilentKeyView.h"
#include "app/views/ThirdPartyComponentsWindow.h"
#include "appmodel/AppViewModel.h"
#include "engine/SessionCoordinator.h"
#include "engine/TypingSessionViewModel.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/AppActivation.h"
#include "platform/Clock.h"
#include "platform/JobRunner.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "settings/views/SettingsWindowController.h"
#include "support/KeyInput.h"
#include "support/WorkClock.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavlo;

// Drives one window by key click and by direct trigger, then reads the result from the model or
// from the window each item should have opened. The locals are destroyed in reverse order, so the
// menus go before the window, the window before the coordinator, and the coordinator before the
// services it was given by pointer.
TEST(MenuBarBuilder, TheAppsCompositionAnswersItsKeysAndItems)
{
    ManualClock clock;
    ManualScheduler scheduler{clock};
    UserDefaults defaults;
    test::CountingPointer pointer;
    test::RecordingClicks clicks;
    AppActivation activation;
    auto coordinator = std::make_unique<SessionCoordinator>(AppViewModelServices{},
                                                            SessionCoordinatorServices{.defaults = &defaults,
                                                                                       .scheduler = &scheduler,
                                                                                       .activation = &activation,
                                                                                       .pointer = &pointer,
                                                                                       .sounds = &clicks});
    // The runner drops each job it is handed, so no background work of the engine runs during the
    // test.
    coordinator->sessionViewModel().setBackgroundRunner(JobRunner([](TaskPriority, std::function<void()>) {}));
    AccessibilityPrefs::shared().setReduceMotion(true);
    MainWindow window;
    ContentViewServices services;
    services.makeKeyView = [](QWidget* parent) { return new SilentKeyView(parent); };
    window.installContentView(*coordinator, std::move(services));
    MenuBarBuilder menus;
    // Fills the window's own menu bar, so the items' shortcuts belong to this window.
    menus.attach(window.menuBar());
    window.show();
    window.activateWindow();
    // Qt matches a window's shortcuts only while that window is active; without this wait the key
    // clicks below could reach no menu item.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, test::busyBoundMs(std::chrono::seconds(5))));
    QApplication::processEvents();
    QApplication::processEvents();

    AppViewModel& model = *coordinator->appViewModel();
    // The keyboard has to start shown, or the false expected after Ctrl+K would not prove a
    // toggle.
    ASSERT_TRUE(model.showKeyboard());
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(model.showKeyboard());

    QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
    // Stops the test on null, since the next line dereferences the pointer.
    ASSERT_NE(SettingsWindowController::window(), nullptr);
    EXPECT_TRUE(SettingsWindowController::window()->isVisible());

    // Triggering the action needs no active window, so it does not matter which window the steps
    // before left in front.
    menus.action(QStringLiteral("about"))->trigger();
    ASSERT_NE(AboutWindowController::shared().window(), nullptr);
    EXPECT_TRUE(AboutWindowController::shared().window()->isVisible());
    menus.action(QStringLiteral("thirdPartyComponents"))->trigger();
    ASSERT_NE(ThirdPartyComponentsWindow::window(), nullptr);
    EXPECT_TRUE(ThirdPartyComponentsWindow::window()->isVisible());
    // The settings window is reached through static calls, not held by a local, so it is reset
    // here while the coordinator and main window still exist.
    SettingsWindowController::resetForTests();
}
