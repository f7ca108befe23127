// Where the app's windows open: on the screen that shows the main window,
// wholly, with a place kept from a screen that is gone or has shrunk moved
// back onto it. The app as main() builds it, on two screens side by side
// (tests/app/data/two-screens.json): a 1920 × 1200 desk screen and a
// 1366 × 768 laptop screen right of it.
#include "app/views/AboutWindow.h"
#include "app/views/AppComposition.h"
#include "app/views/OpenWindow.h"
#include "backup/views/StatsExportWindow.h"
#include "diagnostics/DiagnosticLogger.h"
#include "diagnostics/views/DiagnosticLogWindow.h"
#include "platform/AccessibilityPrefs.h"
#include "settings/SettingsTabState.h"
#include "settings/views/SettingsWindowController.h"
#include "whatsnew/DefaultWhatsNewCoordinator.h"
#include "whatsnew/views/WhatsNewWindow.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QScreen* screenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

template <typename T>
T* topLevel()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(widget); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// One way the app opens a window, as its menu item or button does.
struct Opener {
    const char* name;
    std::function<QWidget*()> open;
};

const std::vector<Opener>& openers()
{
    static const std::vector<Opener> list = {
        {"library", [] { return openWindow(QStringLiteral("TavloCustomTextsWindow")); }},
        {"statistics export",
         [] {
             StatsExportWindow::open({}, nullptr, nullptr);
             return StatsExportWindow::window();
         }},
        {"settings",
         [] {
             SettingsWindowController::show();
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
             settle();
             return static_cast<QWidget*>(topLevel<DiagnosticLogWindow>());
         }},
        {"About",
         [] {
             AboutWindowController::shared().show();
             return static_cast<QWidget*>(AboutWindowController::shared().window());
         }},
    };
    return list;
}

class WindowsOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::screens().size(), 2)
            << "ctest runs this suite on the two screens of tests/app/data/two-screens.json";
        desk = screenNamed(QStringLiteral("desk"));
        laptop = screenNamed(QStringLiteral("laptop"));
        ASSERT_TRUE(desk && laptop);
        app.emplace();
        // Refits land at once, not over an animation the test would race.
        AccessibilityPrefs::shared().setReduceMotion(true);
        app->openMainWindow();
        settle();
    }

    void TearDown() override
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget != &app->mainWindow() && widget->isVisible())
                widget->close();
        }
        settle();
        StatsExportWindow::tearDown();
        settle();
    }

    MainWindow& main() { return app->mainWindow(); }

    // The main window's frame moved to `at` on `screen`.
    void putMainOn(QScreen* screen, QPoint offset = QPoint(60, 40))
    {
        main().move(screen->geometry().topLeft() + offset);
        settle();
        ASSERT_EQ(main().windowHandle()->screen(), screen);
    }

    static std::string text(const QRect& r)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    }

    static ::testing::AssertionResult whollyOn(const QWidget* window, const QScreen* screen)
    {
        const QRect frame = window->frameGeometry();
        const QRect available = screen->availableGeometry();
        if (available.contains(frame))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "frame " << text(frame) << " not within the "
                                             << screen->name().toStdString() << " screen " << text(available);
    }

    QScreen* desk = nullptr;
    QScreen* laptop = nullptr;
    std::optional<AppComposition> app;
};

TEST_F(WindowsOnScreen, EachWindowOpensWhollyOnTheMainWindowsScreen)
{
    for (QScreen* screen : {desk, laptop}) {
        putMainOn(screen);
        for (const Opener& opener : openers()) {
            SCOPED_TRACE(std::string(opener.name) + " with the main window on " + screen->name().toStdString());
            QWidget* window = opener.open();
            ASSERT_TRUE(window);
            settle();
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(whollyOn(window, screen));
            window->close();
            settle();
        }
    }
}

// Settings grows down to fit a taller tab, from where it stands.
TEST_F(WindowsOnScreen, SettingsGrownForATallerTabKeepsItsBottomOnTheScreen)
{
    putMainOn(laptop);
    SettingsWindowController::show(SettingsTab::general);
    SettingsWindow* settings = SettingsWindowController::window();
    ASSERT_TRUE(settings);
    settle();
    const int generalHeight = settings->height();
    // Its bottom a little above the screen's.
    settings->move(2200, laptop->availableGeometry().bottom() - settings->frameGeometry().height() - 10);
    settle();
    ASSERT_TRUE(whollyOn(settings, laptop));

    settings->tabState().setSelectedTab(SettingsTab::backup);
    settle();
    ASSERT_GT(settings->height(), generalHeight + 10) << "the Backup tab is the taller one";
    EXPECT_TRUE(whollyOn(settings, laptop));
}

// A window the app keeps while it is closed opens again where it was while
// that place lies wholly on the main window's screen; else it comes back on
// that screen.
TEST_F(WindowsOnScreen, AKeptWindowLeftOffTheMainWindowsScreenComesBackOnIt)
{
    putMainOn(laptop);
    struct Kept {
        const char* name;
        std::function<QWidget*()> open;
    };
    const Kept kept[] = {
        {"settings", openers()[2].open},
        {"About", openers()[5].open},
    };
    struct Place {
        const char* what;
        QPoint at;  // the frame's top-left corner when it was closed
        bool staysWhereItIs;
    };
    const Place places[] = {
        {"on the desk screen, the main window since moved to the laptop", QPoint(300, 200), false},
        {"on the laptop screen", QPoint(2100, 100), true},
        {"on a screen right of the laptop, since removed", QPoint(3600, 300), false},
        {"low on a taller laptop screen, since made smaller", QPoint(2300, 700), false},
        {"above every screen", QPoint(400, -900), false},
    };
    for (const Kept& window : kept) {
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(window.name) + " left " + place.what);
            QWidget* shown = window.open();
            ASSERT_TRUE(shown);
            settle();
            shown->move(place.at);
            settle();
            const QRect left = shown->frameGeometry();
            shown->close();
            settle();
            EXPECT_EQ(window.open(), shown) << "the same window";
            settle();
            if (place.staysWhereItIs) {
                EXPECT_EQ(text(shown->frameGeometry()), text(left));
            } else {
                EXPECT_TRUE(whollyOn(shown, laptop));
            }
            shown->close();
            settle();
        }
    }
}

}  // namespace
}  // namespace tavlo
