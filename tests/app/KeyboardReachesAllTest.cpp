// A user without a mouse: the menus open with Alt and their access keys (in
// every interface language, no two alike in one menu), Alt with a letter
// types nothing, Tab moves through the toolbar and leaves it shown, Escape
// brings the keys back to the typing and closes the secondary windows, and
// the application's keys (Ctrl+Q, Ctrl+,) work from every window.
#include "MenuTestSupport.h"
#include "app/TavloApp.h"
#include "app/views/AboutWindow.h"
#include "app/views/AppComposition.h"
#include "app/views/ThirdPartyComponentsWindow.h"
#include "appmodel/AppViewModel.h"
#include "backup/views/StatsExportWindow.h"
#include "diagnostics/DiagnosticLogger.h"
#include "diagnostics/views/DiagnosticLogWindow.h"
#include "engine/SessionCoordinator.h"
#include "engine/TypingSessionViewModel.h"
#include "keyboard/NativeKeyMap.h"
#include "platform/AccessibilityPrefs.h"
#include "settings/LocalizationManager.h"
#include "settings/views/SettingsWindowController.h"
#include "whatsnew/DefaultWhatsNewCoordinator.h"
#include "whatsnew/views/WhatsNewWindow.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/TopBarZone.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace tavlo {
namespace {
// A namespace of its own: the suite's files share a unity batch.
namespace reach {

void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Platform key codes (NativeKeyMap).
constexpr quint16 kA = 0;
constexpr quint16 kZ = 6;
constexpr quint16 kT = 17;
constexpr quint16 kTab = 48;
constexpr quint16 kEscape = 53;
constexpr quint16 kLeftAlt = 58;

// A key as the X11 platform hands it over: first the shortcut check (the
// menus, their access keys), then, when no shortcut took it, the press to
// the window with its XKB key code; the release either way.
void strike(QWindow* window, Qt::Key key, quint16 keyCode, Qt::KeyboardModifiers modifiers = {},
            const QString& text = {})
{
    const quint32 scan = *NativeKeyMap::evdevForKeyCode(keyCode) + NativeKeyMap::kXkbKeycodeOffset;
    QObject* focus = window->focusObject() ? window->focusObject() : window;
    if (!qt_sendShortcutOverrideEvent(focus, 0, key, modifiers, text)) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, scan, 0, 0, text);
        QCoreApplication::sendEvent(window, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, scan, 0, 0, text);
    QCoreApplication::sendEvent(window, &release);
    settle();
}

// Alt held around a key, as a hand strikes it.
void strikeWithAlt(QWindow* window, Qt::Key key, quint16 keyCode, const QString& text)
{
    const quint32 alt = *NativeKeyMap::evdevForKeyCode(kLeftAlt) + NativeKeyMap::kXkbKeycodeOffset;
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier, alt, 0, 0);
    QCoreApplication::sendEvent(window, &down);
    strike(window, key, keyCode, Qt::AltModifier, text);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier, alt, 0, 0);
    QCoreApplication::sendEvent(window, &up);
    settle();
}

std::string described(const QWidget* widget)
{
    if (!widget)
        return "no widget";
    return widget->metaObject()->className() + std::string(" \"") + widget->objectName().toStdString() + "\"";
}

// A menu title's access key as Qt reads it (the letter after a single "&"),
// case-folded; empty without one.
QString accessKeyOf(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        if (text.at(i + 1) != u'&')
            return QString(text.at(i + 1)).toCaseFolded();
        ++i;
    }
    return {};
}

// The title as shown.
QString shownTitle(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    return text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
}

// The access keys of one menu's shown items: each has one, none twice.
void expectDistinctKeys(const QList<QAction*>& actions, const std::string& where)
{
    QSet<QString> keys;
    for (QAction* action : actions) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QString text = action->text();
        const QString key = accessKeyOf(text);
        EXPECT_FALSE(key.isEmpty()) << where << ": \"" << text.toStdString() << "\" has no access key";
        EXPECT_FALSE(keys.contains(key)) << where << ": \"" << text.toStdString() << "\" repeats the key "
                                         << key.toStdString();
        keys.insert(key);
        if (QMenu* submenu = action->menu())
            expectDistinctKeys(submenu->actions(), where + " > " + shownTitle(text).toStdString());
    }
}

// The app as main() builds it, its main window up and set up, past the
// introductions.
class KeyboardReachesAll : public ::testing::Test {
protected:
    void SetUp() override
    {
        AccessibilityPrefs::shared().setReduceMotion(true);
        app.emplace();
        coordinator = app->app().sessionCoordinator();
        ASSERT_TRUE(coordinator);
        model().setHasSeenPracticeOnboarding(true);
        model().setHasSeenLearnOnboarding(true);
        app->openMainWindow();
        test::focusWindow(app->mainWindow());
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return coordinator->sessionViewModel().expectedCharacter().has_value(); }, 60'000))
            << "the first text";
        settle();
    }

    void TearDown() override
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget != &app->mainWindow() && widget->isVisible())
                widget->close();
        }
        settle();
        StatsExportWindow::tearDown();
        settle();
    }

    AppViewModel& model() { return *coordinator->appViewModel(); }
    QWindow* window() { return app->mainWindow().windowHandle(); }
    ContentView& root() { return *app->mainWindow().contentView(); }
    QWidget* focus() { return app->mainWindow().focusWidget(); }
    bool typingHasFocus() { return focus() && focus()->inherits("tavlo::SilentKeyView"); }

    std::optional<AppComposition> app;
    SessionCoordinator* coordinator = nullptr;
};

TEST_F(KeyboardReachesAll, TabMovesThroughTheToolbarWhichStaysShownAndEscapeBringsTheKeysBack)
{
    ASSERT_TRUE(typingHasFocus());
    QSet<QWidget*> reached;
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE("Tab " + std::to_string(step + 1));
        strike(window(), Qt::Key_Tab, kTab);
        EXPECT_FALSE(coordinator->isTypingActive()) << "the toolbar hides";
        EXPECT_FALSE(model().isSessionActive());
        ASSERT_FALSE(typingHasFocus()) << "the focus stays on the typing";
        EXPECT_TRUE(root().topBar()->isAncestorOf(focus()) || root().statusZone()->isAncestorOf(focus()))
            << described(focus());
        reached.insert(focus());
    }
    EXPECT_EQ(reached.size(), 4) << "each Tab reaches the next control";

    // The keys are the control's: a letter types nothing.
    strike(window(), Qt::Key_A, kA, {}, QStringLiteral("a"));
    EXPECT_FALSE(model().isSessionActive()) << "a letter typed into the session from the toolbar";
    EXPECT_FALSE(coordinator->isTypingActive());

    strike(window(), Qt::Key_Escape, kEscape);
    EXPECT_TRUE(typingHasFocus()) << described(focus());
    strike(window(), Qt::Key_A, kA, {}, QStringLiteral("a"));
    EXPECT_TRUE(model().isSessionActive()) << "typing goes on once the keys are back";
}

TEST_F(KeyboardReachesAll, AltWithALetterOpensItsMenuAndTypesNothing)
{
    QMenuBar* bar = app->mainWindow().menuBar();
    ASSERT_TRUE(bar && bar->isVisible());
    QStringList titles;
    for (QAction* action : bar->actions())
        titles << action->text();
    ASSERT_TRUE(titles.contains(QStringLiteral("&Tavlo"))) << titles.join(u' ').toStdString();

    strikeWithAlt(window(), Qt::Key_T, kT, QStringLiteral("t"));
    auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(open) << "Alt+T opened no menu";
    EXPECT_EQ(shownTitle(open->title()), QStringLiteral("Tavlo"));
    EXPECT_FALSE(model().isSessionActive()) << "Alt+T typed a letter and started a session";
    // Escape closes the menu, a second one leaves the bar: the keys are the
    // typing's again.
    QTest::keyClick(open, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(QApplication::activePopupWidget());
    if (!typingHasFocus() && QApplication::focusWidget())
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(typingHasFocus()) << described(focus());

    // A letter no menu answers to types nothing either; AltGr still types
    // the third level (KeyEventServiceTest).
    strikeWithAlt(window(), Qt::Key_Z, kZ, QStringLiteral("z"));
    EXPECT_FALSE(QApplication::activePopupWidget());
    EXPECT_FALSE(model().isSessionActive()) << "Alt+Z typed a letter";
    EXPECT_FALSE(coordinator->isTypingActive());

    strike(window(), Qt::Key_T, kT, {}, QStringLiteral("t"));
    EXPECT_TRUE(model().isSessionActive()) << "plain keys type";
}

TEST_F(KeyboardReachesAll, EscapeClosesEverySecondaryWindow)
{
    const struct {
        const char* name;
        std::function<QWidget*()> open;
    } windows[] = {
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
             for (QWidget* top : QApplication::topLevelWidgets()) {
                 if (qobject_cast<DiagnosticLogWindow*>(top) && top->isVisible())
                     return top;
             }
             return static_cast<QWidget*>(nullptr);
         }},
        {"About",
         [] {
             AboutWindowController::shared().show();
             return static_cast<QWidget*>(AboutWindowController::shared().window());
         }},
        {"attributions", [] { return static_cast<QWidget*>(ThirdPartyComponentsWindow::show()); }},
        {"statistics export",
         [] {
             StatsExportWindow::open({}, nullptr, nullptr);
             return StatsExportWindow::window();
         }},
    };
    for (const auto& entry : windows) {
        SCOPED_TRACE(entry.name);
        // Some go as they close.
        QPointer<QWidget> shown = entry.open();
        ASSERT_TRUE(shown);
        test::focusWindow(*shown);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shown.data(), Qt::Key_Escape);
        settle();
        EXPECT_TRUE(!shown || !shown->isVisible()) << "Escape left it open";
    }
}

}  // namespace reach

using test::MenuFixture;

// Every menu and item has its access key in every interface language, none
// twice in one menu (nor among the bar's titles).
TEST(KeyboardReachesAllMenus, EveryMenuAndItemHasItsOwnAccessKeyInEveryLanguage)
{
    MenuFixture f;
    for (const LanguageInfo& language : LocalizationManager::availableLanguages()) {
        SCOPED_TRACE(language.code.toStdString());
        LocalizationManager::shared().setAppLanguage(language.code);
        reach::settle();
        f.builder->rebuild();
        reach::expectDistinctKeys(f.main.menuBar()->actions(), "the bar");
    }
    LocalizationManager::shared().setAppLanguage(std::nullopt);
}

// Ctrl+Q and Ctrl+, from the Settings window, which has no menu bar.
TEST(KeyboardReachesAllMenus, TheApplicationsKeysWorkFromTheSettingsWindow)
{
    MenuFixture f;
    SettingsWindowController::show();
    SettingsWindow* settings = SettingsWindowController::window();
    ASSERT_TRUE(settings);
    test::focusWindow(*settings);
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : settings;
    QTest::keyClick(target, Qt::Key_Comma, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Q, Qt::ControlModifier);
    reach::settle();
    EXPECT_EQ(f.calls.filter(QRegularExpression(QStringLiteral("^(quit|settings)"))),
              (QStringList{"settings", "quit"}));
    settings->close();
}

}  // namespace
}  // namespace tavlo
