/*
 * Drives the release notes window through its life: opening, keyboard input, language and colour
 * changes, closing and reopening. `present` keeps a single window, reachable through `current()`,
 * and the window is deleted after it closes, so tests that need to see it go hold it in a
 * `QPointer`. Closing by key and deletion are queued, which makes `settleWindows` a necessary step
 * before checking that the window is gone or opening a new one.
 */
#include "whatsnew/views/WhatsNewWindow.h"
#include "kit/StandardPalette.h"
#include "settings/LocalizationManager.h"
#include "settings/ThemeManager.h"
#include "settings/views/AppLanguageObserver.h"
#include "support/LogCapture.h"
#include "support/WindowFocus.h"
#include "whatsnew/DefaultWhatsNewService.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QWindow>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

QList<Release> builtInReleases()
{
    return DefaultWhatsNewService::embeddedReleases();
}

// Runs queued closes and deferred deletes.
void settleWindows()
{
    // `processEvents` doesn't carry out deferred deletes, so they are sent explicitly. One step
    // can queue the next, such as a queued close that leads to a delete, hence several rounds.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The caller doesn't own the result. If a window is already open, that one is returned.
WhatsNewWindow* openNotes(WhatsNewWindow::Actions actions = {})
{
    WhatsNewWindow::present(builtInReleases(), actions);
    return WhatsNewWindow::current();
}

QStringList windowLines(const test::LogCapture& log)
{
    QStringList lines;
    for (const auto& line : log.lines("com.tavlo.WhatsNewWindow"))
        lines.append(line.message);
    return lines;
}

TEST(WhatsNewWindow, OneFixedWidthWindowWithOnlyACloseButton)
{
    test::LogCapture log;
    WhatsNewWindow* window = openNotes();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), "WhatsNewWindow");
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->objectName(), "WhatsNewWindow");
    EXPECT_EQ(window->size(), QSize(500, 560));
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(window->windowTitle(), "Release Notes");
    // Sizes outside the limits are clamped: a width of 420 ends up as 500, a height of 400 as at
    // least 560, and one of 1200 as at most 1000.
    for (const int height : {400, 800, 1200}) {
        SCOPED_TRACE(height);
        window->resize(420, height);
        EXPECT_EQ(window->width(), 500);
        EXPECT_GE(window->height(), 560);
        EXPECT_LE(window->height(), 1000);
    }
    EXPECT_EQ(windowLines(log), QStringList{"Window shown with 6 releases"});

    // A second present fronts the same window and logs nothing.
    WhatsNewWindow::present(builtInReleases().mid(0, 1), {});
    // The second call passed one release, yet the window keeps its six: `present` doesn't replace
    // the content of an open window.
    EXPECT_EQ(WhatsNewWindow::current(), window);
    EXPECT_EQ(window->view()->releaseViews().size(), 6);
    EXPECT_EQ(windowLines(log).size(), 1);
    // `topLevelWidgets()` lists hidden widgets too, so a second window that was built but not
    // shown would also be counted.
    const QWidgetList tops = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(tops.begin(), tops.end(), [](QWidget* w) { return w->objectName() == "WhatsNewWindow"; }),
              1);
    window->close();
}

TEST(WhatsNewWindow, AnEmptyListOpensNothing)
{
    test::LogCapture log;
    WhatsNewWindow::present({}, {});
    EXPECT_EQ(WhatsNewWindow::current(), nullptr);
    EXPECT_EQ(windowLines(log), QStringList{"No releases to display, skipping window"});
}

TEST(WhatsNewWindow, EscapeClosesItOnlyWhileActive)
{
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
          Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        SCOPED_TRACE(int(modifiers));
        QPointer<WhatsNewWindow> window = openNotes();
        ASSERT_TRUE(window);
        test::focusWindow(*window);
        QTest::keyClick(window.data(), Qt::Key_Escape, modifiers);
        // Closed one turn later, not inside the key event.
        EXPECT_TRUE(window);
        settleWindows();
        EXPECT_FALSE(window);
        EXPECT_EQ(WhatsNewWindow::current(), nullptr);
    }

    // With another window focused, Escape must neither close the notes nor be swallowed on the
    // way. The watcher counts the key arriving at the other window, and returning false lets it
    // travel on.
    QPointer<WhatsNewWindow> window = openNotes();
    QWidget other;
    other.resize(200, 100);
    test::focusWindow(other);
    struct EscapeWatcher : QObject {
        int seen = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                ++seen;
            return false;
        }
    } watcher;
    other.installEventFilter(&watcher);
    QTest::keyClick(&other, Qt::Key_Escape);
    settleWindows();
    EXPECT_TRUE(window);
    EXPECT_EQ(watcher.seen, 1);
    window->close();
}

TEST(WhatsNewWindow, ReturnPressesClose)
{
    QPointer<WhatsNewWindow> window = openNotes();
    test::focusWindow(*window);
    // The key is sent to the window, not to the button, so the click comes from the button being
    // the default one. The count is read before settling, while the button still exists.
    QSignalSpy clicked(window->view()->closeButton(), &QPushButton::clicked);
    QTest::keyClick(window.data(), Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);
    settleWindows();
    EXPECT_FALSE(window);
}

TEST(WhatsNewWindow, FollowsTheLanguageWhileOpenAndNothingAfter)
{
    QPointer<WhatsNewWindow> window = openNotes();
    LocalizationManager::shared().setAppLanguage(QStringLiteral("de"));
    settleWindows();
    EXPECT_EQ(window->windowTitle(), "Versionshinweise");
    EXPECT_EQ(window->rateAction()->text(), "Tavlo bewerten");
    window->close();
    settleWindows();
    EXPECT_FALSE(window);
    // A language change after closing must neither reach the deleted window nor bring up a new
    // one.
    LocalizationManager::shared().setAppLanguage(QStringLiteral("en"));
    settleWindows();
    EXPECT_EQ(WhatsNewWindow::current(), nullptr);
}

TEST(WhatsNewWindow, TakesTheDesktopSchemeAndNotTheTheme)
{
    // Has to be set before `followDesktopColorScheme()` runs, and both come before the window is
    // opened and its palette recorded for the comparison.
    qputenv("TAVLO_COLOR_SCHEME", "dark");
    followDesktopColorScheme();
    WhatsNewWindow* window = openNotes();
    const QPalette dark = window->palette();
    EXPECT_LT(dark.color(QPalette::Window).lightness(), 80);
    ThemeManager::shared().setCommittedThemeId(ThemeId::latte);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->palette(), dark);
    window->close();
}

TEST(WhatsNewWindow, ACloseForgetsTheWindowAndTheNextOpeningBuildsANewOne)
{
    QPointer<WhatsNewWindow> first = openNotes();
    // No actions were passed in, so the close button has to work without a callback from the
    // opener.
    first->view()->closeButton()->click();
    settleWindows();
    EXPECT_FALSE(first);
    EXPECT_EQ(WhatsNewWindow::current(), nullptr);
    WhatsNewWindow::present(builtInReleases().mid(0, 2), {});
    WhatsNewWindow* second = WhatsNewWindow::current();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->view()->releaseViews().size(), 2);
    EXPECT_EQ(second->size(), QSize(500, 560));
    second->close();
}

TEST(WhatsNewWindow, RateActionOnlyWithAReviewPage)
{
    WhatsNewWindow* without = openNotes();
    EXPECT_FALSE(without->rateAction()->isVisible());
    without->close();
    // Needed before the second opening: while the first window is still current, `present` would
    // only bring that one forward, and its rate action is hidden.
    settleWindows();

    int rated = 0;
    WhatsNewWindow* with = openNotes({.onRate = [&rated] { ++rated; }, .onRequestFeature = {}});
    QAction* rate = with->rateAction();
    EXPECT_TRUE(rate->isVisible());
    EXPECT_EQ(rate->objectName(), "whatsnew.rate");
    EXPECT_EQ(rate->text(), "Rate Tavlo");
    EXPECT_EQ(rate->toolTip(), "Leave a review");
    auto* toolbar = with->findChild<QToolBar*>("WhatsNewToolbar");
    ASSERT_NE(toolbar, nullptr);
    EXPECT_FALSE(toolbar->isMovable());
    rate->trigger();
    EXPECT_EQ(rated, 1);
    with->close();
}

}  // namespace
}  // namespace tavlo
