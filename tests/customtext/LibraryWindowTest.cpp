// The library window: one at a time through the window registry, its
// names, title, sizes, what outlives it, and its standard colours.
#include "LibraryFixture.h"
#include "app/views/WindowRegistry.h"
#include "customtext/views/CustomTextEditorView.h"
#include "customtext/views/CustomTextManagerWindow.h"
#include "kit/StandardPalette.h"
#include "settings/LocalizationManager.h"
#include "settings/ThemeManager.h"
#include "settings/views/AppLanguageObserver.h"

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QWindow>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// The registry key. The first test also expects it as the object name of the widget and of its
// native window.
const QString kLibraryWindow = QStringLiteral("TavloCustomTextsWindow");

class LibraryWindow : public LibraryFixture {
protected:
    LibraryWindow()
    {
        // As the app does: the window is made by the registry, with a menu
        // bar on top of its content.
        registry.setQuit([] {});
        registry.registerWindow(kLibraryWindow, {[this]() -> QWidget* {
                                                     // Counts runs of the factory, so a test can tell a
                                                     // window brought back from one newly made.
                                                     ++made;
                                                     auto* window =
                                                         new CustomTextManagerWindow(state(), desktop.desktop());
                                                     window->menuBar()->addMenu(QStringLiteral("Library"));
                                                     return window;
                                                 },
                                                 true});
    }
    ~LibraryWindow() override
    {
        // The window was built on state() and the desktop of the base fixture, so it has to go
        // before they do. Deleting null is harmless when no window is left.
        delete registry.window(kLibraryWindow);
        // Carries out deletions still queued by deleteLater while the fixture is alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CustomTextManagerWindow* open()
    {
        // The cast gives null when the registry returns no window or one of another type.
        // Processing events afterwards lets showing, layout and activation settle before a test
        // looks at sizes or the active window.
        auto* window = qobject_cast<CustomTextManagerWindow*>(registry.openWindow(kLibraryWindow));
        QCoreApplication::processEvents();
        return window;
    }
    // The name of the text the editor shows.
    QString shownName(CustomTextManagerWindow* window)
    {
        const CustomTextEditorView* editor = window->content()->editor();
        // Asks the editor for its text id and the store for the name, so the result tells what is
        // on screen and not what state() has selected. An id the store does not know gives the
        // same placeholder as a missing editor.
        const auto text = editor ? store().entry(editor->textId()) : std::nullopt;
        return text ? text->name : QStringLiteral("(no editor)");
    }
    // Leaves out the menu bar, which window->size() includes.
    static QSize contentSize(CustomTextManagerWindow* window) { return window->centralWidget()->size(); }

    WindowRegistry registry;
    int made = 0;
};

}  // namespace

TEST_F(LibraryWindow, OpensOnceAndComesForwardOnTheRequestedText)
{
    // Selected before any window exists, so the new window has to pick the choice up while it is
    // built.
    state().prepareSelection(idOf(kLighthouse), QStringLiteral("en"));
    CustomTextManagerWindow* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), kLibraryWindow);
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->objectName(), kLibraryWindow);
    EXPECT_TRUE(window->contentHost()) << "the content follows the interface language";
    EXPECT_EQ(shownName(window), kLighthouse);

    // Another window takes the front; asking again for another text moves
    // the selection and brings the same window back.
    QWidget other;
    other.show();
    other.activateWindow();
    QCoreApplication::processEvents();
    // Without this the later check that the library window is active would prove nothing, since it
    // might never have left the front.
    ASSERT_EQ(QApplication::activeWindow(), &other);
    state().prepareSelection(idOf(kGarden), std::nullopt);
    EXPECT_EQ(open(), window);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(QApplication::activeWindow(), window);
    EXPECT_EQ(shownName(window), kGarden);
    int libraries = 0;
    // Each match adds 1. Hidden windows do not count, only those the user could see.
    for (QWidget* top : QApplication::topLevelWidgets())
        libraries += qobject_cast<CustomTextManagerWindow*>(top) && top->isVisible();
    EXPECT_EQ(libraries, 1);
}

TEST_F(LibraryWindow, TheTitleFollowsTheInterfaceLanguageAndTheInspectorChoiceSurvivesIt)
{
    CustomTextManagerWindow* window = open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tavlo Library"));
    EXPECT_TRUE(window->showInspector());
    window->setShowInspector(false);
    // Turns null by itself when the widget is destroyed, which shows that the language change
    // replaced the content.
    const QPointer<QWidget> before = window->contentHost()->content();

    LocalizationManager::shared().setAppLanguage(QStringLiteral("de"));
    // An old content released with deleteLater would otherwise still exist at the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tavlo-Bibliothek"));
    EXPECT_TRUE(before.isNull());
    EXPECT_NE(window->contentHost()->content(), nullptr);
    // The content is a new one by now, so the choice cannot be kept in the widgets that were
    // replaced.
    EXPECT_FALSE(window->showInspector());
    LocalizationManager::shared().setAppLanguage(QStringLiteral("en"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tavlo Library"));
}

TEST_F(LibraryWindow, TheContentOpensAtItsSizeAndNeverGetsSmallerThanItsLeast)
{
    CustomTextManagerWindow* window = open();
    EXPECT_EQ(contentSize(window), CustomTextManagerWindow::kContentDefaultSize);
    // The menu bar comes on top of the content.
    EXPECT_GT(window->height(), CustomTextManagerWindow::kContentDefaultSize.height());

    const QPoint topLeft = window->pos();
    // Below the least size both ways: the content has to stay at 900 by 600 or more.
    window->resize(700, 500);
    QCoreApplication::processEvents();
    EXPECT_GE(contentSize(window).width(), 900);
    EXPECT_GE(contentSize(window).height(), 600);
    // Holding the least size must not move the window.
    EXPECT_EQ(window->pos(), topLeft);
    // No cap.
    window->resize(2400, 1600);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), QSize(2400, 1600));
}

TEST_F(LibraryWindow, ClosingKeepsSelectionAndSearchForTheNextWindow)
{
    CustomTextManagerWindow* first = open();
    // Selection and search go into state(), which outlives the window. The inspector choice and
    // the size below are set on the window and end with it.
    state().setSelectedTextId(idOf(kVillage));
    state().setSearchQuery(QStringLiteral("dorf"));
    first->setShowInspector(false);
    first->resize(1300, 900);
    const QPointer<CustomTextManagerWindow> closed = first;
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Were the first window still there, open() could bring it back and the rest would test
    // nothing new.
    ASSERT_TRUE(closed.isNull());

    CustomTextManagerWindow* second = open();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(state().selectedTextId(), idOf(kVillage));
    EXPECT_EQ(state().searchQuery(), QStringLiteral("dorf"));
    EXPECT_EQ(shownName(second), kVillage);
    // A new window: its own default size, the inspector shown.
    EXPECT_EQ(contentSize(second), CustomTextManagerWindow::kContentDefaultSize);
    EXPECT_TRUE(second->showInspector());
}

TEST_F(LibraryWindow, TakesTheDesktopSchemeAndNotTheTheme)
{
    qputenv("TAVLO_COLOR_SCHEME", "dark");
    followDesktopColorScheme();
    // The theme is set before the window is made, so a palette taken from it would show at once.
    ThemeManager::shared().setCommittedThemeId(ThemeId::latte);
    CustomTextManagerWindow* window = open();
    const QPalette dark = window->palette();
    // Lightness runs from 0 to 255: a dark ground under light text.
    EXPECT_LT(dark.color(QPalette::Window).lightness(), 80);
    EXPECT_GT(dark.color(QPalette::WindowText).lightness(), 180);

    // Changes the theme under an open window; the whole palette must stay equal, not just the two
    // colours above.
    ThemeManager::shared().setCommittedThemeId(ThemeId::dracula);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->palette(), dark);
}
