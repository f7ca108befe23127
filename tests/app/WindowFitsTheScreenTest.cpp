// Every window of the app on screens smaller than the main window's design
// size: an 800 × 600 screen, a 1920 × 1080 one at a scale of 2 and a
// 1366 × 768 one at 1.25 (tests/app/data/small-and-scaled-screens.json; the
// offscreen platform takes a screen's size as it is after scaling, 960 × 540
// and 1093 × 614), beside a 2560 × 1440 one where nothing changes. A window
// lies wholly on its screen, and every control in it can be brought into
// view: what does not fit scrolls.
#include "app/TavloApp.h"
#include "app/views/AboutWindow.h"
#include "app/views/AppComposition.h"
#include "app/views/MenuBarBuilder.h"
#include "app/views/OpenWindow.h"
#include "app/views/ThirdPartyComponentsWindow.h"
#include "appmodel/AppViewModel.h"
#include "backup/views/StatsExportWindow.h"
#include "diagnostics/DiagnosticLogger.h"
#include "diagnostics/views/DiagnosticLogWindow.h"
#include "engine/SessionCoordinator.h"
#include "learn/views/LessonPickerPanel.h"
#include "learn/views/LessonSelector.h"
#include "onboarding/views/OnboardingPresenter.h"
#include "onboarding/views/OnboardingWindowController.h"
#include "platform/AccessibilityPrefs.h"
#include "settings/SettingsTabState.h"
#include "settings/views/SettingsWindowController.h"
#include "whatsnew/DefaultWhatsNewCoordinator.h"
#include "whatsnew/views/WhatsNewWindow.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/TopBarZone.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace tavlo {
namespace {
// A namespace of its own: the suite's files share a unity batch.
namespace fits {

// Runs the event loop until pending window work is done. A plain processEvents() outside a running
// loop leaves deleteLater() requests queued, so each round also sends the deferred deletes.
// Handling one round can post more work (a show leads to a layout, a close to a delete), hence
// four rounds. It waits for no timer, so anything animated may still be midway when it returns.
void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Null when no screen has that name; SetUp asserts on the result before any test uses it.
QScreen* screenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

// The first visible top-level window of type T, or null. Hidden ones are passed over, so a window
// kept alive after closing does not count as open.
template <typename T>
T* topLevel()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(widget); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// Formats a rectangle for failure messages: x 30, y 20, 960 wide and 540 high reads "30,20
// 960x540".
std::string text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

std::string nameOf(const QWidget* widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(widget->objectName());
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
        name += QStringLiteral(" '%1'").arg(button->text());
    return name.toStdString();
}

::testing::AssertionResult whollyOn(const QWidget* window, const QScreen* screen)
{
    // The frame takes in the title bar and borders, so a window whose content fits but whose title
    // bar sticks out fails. Touching edges count as inside: a frame exactly as large as the
    // available area passes.
    const QRect frame = window->frameGeometry();
    const QRect available = screen->availableGeometry();
    if (available.contains(frame))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "frame " << text(frame) << " not within the "
                                         << screen->name().toStdString() << " screen " << text(available);
}

// What a user reaches with the mouse or the keyboard.
bool isControl(const QWidget* widget)
{
    // A window can be a child object of another window, but it is placed on its own and is not
    // part of the content being scrolled. inherits() compares class names as text, so renaming
    // either class named here changes what is counted without a compile error.
    if (widget->isWindow() || widget->inherits("tavlo::SilentKeyView"))
        return false;
    // Tests the Tab bit, which StrongFocus and WheelFocus also carry; a widget that takes focus by
    // click alone is left out unless it is a button or a KitControl. Disabled controls count too.
    return qobject_cast<const QAbstractButton*>(widget) || widget->inherits("tavlo::KitControl")
           || (widget->focusPolicy() & Qt::TabFocus);
}

// Screen coordinates, so that widgets, viewports, windows and screens can be intersected with one
// another.
QRect globalRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Scrolls every scroll area around `control` to it, innermost first, then
// says whether as much of it shows on the screen as its frames can hold:
// all of it, or the whole height or width of the smallest frame around it
// when it is larger.
::testing::AssertionResult reachable(QWidget* control, const QScreen* screen)
{
    // A scroll area moves its content at once.
    for (QWidget* up = control->parentWidget(); up; up = up->parentWidget()) {
        // Going outwards matters: an inner area shifts the control within its own viewport, and
        // the outer one must then scroll to where the control has ended up. In the reverse order
        // the inner scroll could move it out of the outer view again.
        if (auto* area = qobject_cast<QScrollArea*>(up))
            area->ensureWidgetVisible(control, 0, 0);
    }
    // Measured only now, because the scrolling above has moved the control.
    QRect shown = globalRect(control);
    QSize room = control->size();
    // Narrows two things per frame: `shown` is the part of the control really in view, `room` the
    // largest part that could be. A 400x30 control in a 300x200 viewport has room for 300x30, and
    // passes only if a full 300x30 of it shows. If it lies outside the frame, `shown` becomes
    // empty and no longer matches.
    const auto clip = [&](const QRect& frame) {
        shown &= frame;
        room = room.boundedTo(frame.size());
    };
    for (QWidget* up = control->parentWidget(); up; up = up->parentWidget()) {
        // Wider than the QScrollArea test above: lists and text views clip their children too,
        // though they have no ensureWidgetVisible(). The viewport is used because the area's own
        // rectangle includes its scroll bars and border.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up))
            clip(globalRect(area->viewport()));
        if (up->isWindow())
            clip(globalRect(up));
    }
    clip(screen->availableGeometry());
    // The empty check matters for a frame collapsed to nothing: `shown` and `room` would both be
    // 0x0 and compare equal, passing a control nobody can see.
    if (shown.size() == room && !room.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << nameOf(control) << " at " << text(globalRect(control)) << " shows "
                                         << text(shown) << " of it on the " << screen->name().toStdString()
                                         << " screen " << text(screen->availableGeometry());
}

// Every visible control of `window` reachable on `screen`; how many.
int expectEveryControlReachable(QWidget* window, const QScreen* screen)
{
    // Counted so that callers can demand a minimum; otherwise a window without any controls would
    // pass with nothing checked.
    int controls = 0;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Controls on hidden pages or laid out at zero size are skipped, as there is nothing of
        // them to reach. A failure below does not stop the loop, so one run reports every control
        // out of reach.
        if (!widget->isVisibleTo(window) || widget->size().isEmpty() || !isControl(widget))
            continue;
        ++controls;
        EXPECT_TRUE(reachable(widget, screen));
    }
    return controls;
}

struct Opener {
    const char* name;
    std::function<QWidget*()> open;
};

// The three settings entries open the same window on different tabs, since each tab has its own
// content to fit. The list is built once, and each entry looks its window up when called.
const std::vector<Opener>& openers()
{
    static const std::vector<Opener> list = {
        {"library", [] { return openWindow(QStringLiteral("TavloCustomTextsWindow")); }},
        {"statistics export",
         [] {
             StatsExportWindow::open({}, nullptr, nullptr);
             return StatsExportWindow::window();
         }},
        {"settings, General",
         [] {
             SettingsWindowController::show(SettingsTab::general);
             return static_cast<QWidget*>(SettingsWindowController::window());
         }},
        {"settings, Themes",
         [] {
             SettingsWindowController::show(SettingsTab::themes);
             return static_cast<QWidget*>(SettingsWindowController::window());
         }},
        {"settings, Backup",
         [] {
             SettingsWindowController::show(SettingsTab::backup);
             return static_cast<QWidget*>(SettingsWindowController::window());
         }},
        {"What's New",
         [] {
             DefaultWhatsNewCoordinator::shared().showManually();
             return static_cast<QWidget*>(WhatsNewWindow::current());
         }},
        {"diagnostics",
         [] {
             DiagnosticLogger::shared().startLiveLog();
             // The logger call hands back no window, so it is found by type; topLevel() sees
             // visible windows only, hence the settling first.
             settle();
             return static_cast<QWidget*>(topLevel<DiagnosticLogWindow>());
         }},
        {"About",
         [] {
             AboutWindowController::shared().show();
             return static_cast<QWidget*>(AboutWindowController::shared().window());
         }},
        {"attributions", [] { return static_cast<QWidget*>(ThirdPartyComponentsWindow::show()); }},
    };
    return list;
}

// Builds the whole app anew for each test, without opening a window: each test chooses between
// openMainWindow() and launch().
class WindowFitsTheScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::screens().size(), 4)
            << "ctest runs this suite on the screens of tests/app/data/small-and-scaled-screens.json";
        for (const char* name : {"small", "scaled", "laptop", "large"}) {
            // The order is relied on: indexes 0 to 2 are the small screens, 3 is the large one.
            screens.push_back(screenNamed(QString::fromLatin1(name)));
            ASSERT_TRUE(screens.back()) << name;
        }
        app.emplace();
        // settle() does not wait for animations, so an animated resize would be measured halfway.
        AccessibilityPrefs::shared().setReduceMotion(true);
    }

    void TearDown() override
    {
        // Closes what a test left open while the app still exists; `app` is destroyed only with
        // the fixture, after this. The main window is left to it.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget != &app->mainWindow() && widget->isVisible())
                widget->close();
        }
        settle();
        StatsExportWindow::tearDown();
        settle();
    }

    MainWindow& main() { return app->mainWindow(); }

    // On a small screen the main window is as large as the available area, so moving it 30 right
    // and 20 down leaves it hanging over the edge until the app refits it. The settling gives that
    // refit its chance before the callers measure.
    void putMainOn(QScreen* screen)
    {
        main().move(screen->geometry().topLeft() + QPoint(30, 20));
        settle();
        ASSERT_EQ(main().windowHandle()->screen(), screen);
    }

    // Finds a menu action by object name, so its label does not matter. The search also goes down
    // into submenus; null when nothing matches.
    QAction* menuItem(const char* name)
    {
        for (QMenuBar* bar : app->mainWindow().findChildren<QMenuBar*>()) {
            for (QAction* top : bar->actions()) {
                if (!top->menu())
                    continue;
                for (QAction* item : top->menu()->findChildren<QAction*>()) {
                    if (item->objectName() == QLatin1String(name))
                        return item;
                }
            }
        }
        return nullptr;
    }

    std::vector<QScreen*> screens;
    std::optional<AppComposition> app;
};

// The app starts on the primary screen, one of the small ones: the main
// window opens at its available size, and then follows the window from
// screen to screen.
TEST_F(WindowFitsTheScreen, TheMainWindowFitsEachScreenWithEveryControlInReach)
{
    QScreen* first = QGuiApplication::primaryScreen();
    // The test needs a start screen narrower than the window's least width of 1150, or filling the
    // screen would prove nothing.
    ASSERT_LT(first->availableGeometry().width(), 1150) << "the app starts on a small screen";
    app->openMainWindow();
    settle();
    ASSERT_EQ(main().windowHandle()->screen(), first);
    EXPECT_TRUE(whollyOn(&main(), first)) << "as it opened";
    // The small screens (800x600, 960x540, 1093x614) are below 1150x680 both ways, so width and
    // height must both shrink to the screen.
    EXPECT_EQ(main().frameGeometry().size(), first->availableGeometry().size())
        << "a screen smaller than the window's size is filled";

    for (QScreen* screen : screens) {
        SCOPED_TRACE("the " + screen->name().toStdString() + " screen");
        putMainOn(screen);
        const QSize available = screen->availableGeometry().size();
        // Of the four screens only the 2560x1440 one is roomy. On the others the minimum size
        // itself has to drop, since Qt would otherwise hold the window at a size larger than the
        // screen.
        const bool roomy = available.width() >= 1200 && available.height() >= 800;
        EXPECT_TRUE(whollyOn(&main(), screen));
        if (roomy) {
            EXPECT_EQ(main().minimumSize(), QSize(1150, 680)) << "a large screen keeps the least size";
        } else {
            EXPECT_LE(main().minimumWidth(), available.width());
            EXPECT_LE(main().minimumHeight(), available.height());
        }
        EXPECT_GT(expectEveryControlReachable(&main(), screen), 10) << "the toolbar and the status bar";

        // A window the user made larger than the screen comes back on it.
        QAction* reset = menuItem("resetWindowSize");
        ASSERT_TRUE(reset);
        // Larger than even the 2560x1440 screen, so the reset has work to do on every pass.
        main().resize(3000, 2000);
        settle();
        reset->trigger();
        settle();
        EXPECT_TRUE(whollyOn(&main(), screen)) << "after Reset Window Size";
        if (roomy) {
            // The size is that of the content without the frame, while the centring below is
            // judged on the whole frame.
            EXPECT_EQ(main().size(), QSize(1150, 680));
            EXPECT_EQ(main().frameGeometry().center(), screen->availableGeometry().center());
        }
    }
}

TEST_F(WindowFitsTheScreen, EveryOtherWindowFitsTheSmallScreensWithEveryControlInReach)
{
    app->openMainWindow();
    settle();
    // The large screen is left out. The main window moves first, because the others are expected
    // to open on its screen.
    for (QScreen* screen : {screens[0], screens[1], screens[2]}) {
        putMainOn(screen);
        for (const Opener& opener : openers()) {
            SCOPED_TRACE(std::string(opener.name) + " on the " + screen->name().toStdString() + " screen");
            QWidget* window = opener.open();
            ASSERT_TRUE(window);
            settle();
            ASSERT_TRUE(window->isVisible());
            ASSERT_EQ(window->windowHandle()->screen(), screen);
            EXPECT_TRUE(whollyOn(window, screen));
            expectEveryControlReachable(window, screen);
            // Closed before the next opener runs, so the settings entries, which share one window,
            // each open it afresh.
            window->close();
            settle();
        }
    }
}

// The learn course's stage picker ends within the main window, on every
// screen, and still shows rows to pick.
TEST_F(WindowFitsTheScreen, TheStagePickerStaysInTheWindow)
{
    AppViewModel& model = *app->app().sessionCoordinator()->appViewModel();
    // Both flags are set before the mode, so the switch to learn finds the introductions already
    // seen.
    model.setHasSeenLearnOnboarding(true);
    model.setHasSeenPracticeOnboarding(true);
    model.setMode(AppMode::learn);
    app->openMainWindow();
    settle();
    for (QScreen* screen : screens) {
        SCOPED_TRACE("the " + screen->name().toStdString() + " screen");
        putMainOn(screen);
        auto* selector = main().contentView()->topBar()->findChild<LessonSelector*>();
        ASSERT_TRUE(selector && selector->isVisible());
        selector->setOpen(true);
        settle();
        LessonPickerPanel* panel = selector->panel();
        ASSERT_TRUE(panel);
        // The top-level window holding the panel. Its geometry is in screen coordinates, so it can
        // be compared directly with the main window's frame.
        const QWidget* popover = panel->window();
        ASSERT_TRUE(popover->isVisible());
        EXPECT_TRUE(main().frameGeometry().contains(popover->geometry()))
            << "the picker " << text(popover->geometry()) << " runs past the window " << text(main().frameGeometry());
        // 68 pixels, two rows of 34: a picker squeezed to fit the window must not lose its list.
        EXPECT_GE(panel->listArea()->height(), 2 * 34) << "two rows at least";
        selector->setOpen(false);
        settle();
    }
}

// A first launch: the tour comes up on the screen under the pointer, at
// most as large as that screen, its pages scrolling.
TEST_F(WindowFitsTheScreen, TheTourFitsTheSmallScreensWithEveryControlInReach)
{
    app->launch();
    settle();
    OnboardingWindowController* tour = OnboardingPresenter::shared().controller();
    ASSERT_TRUE(tour) << "a fresh home starts with the tour";
    for (QScreen* screen : screens) {
        SCOPED_TRACE("the " + screen->name().toStdString() + " screen");
        // The pointer has to move before positionWindow(), which places the tour by it. The same
        // tour window is placed again for each screen.
        QCursor::setPos(screen->availableGeometry().center());
        OnboardingPresenter::shared().positionWindow();
        settle();
        QWidget* window = tour->window();
        ASSERT_TRUE(window->isVisible());
        EXPECT_TRUE(whollyOn(window, screen));
        EXPECT_GT(expectEveryControlReachable(window, screen), 0);
    }
}

}  // namespace fits
}  // namespace
}  // namespace tavlo
