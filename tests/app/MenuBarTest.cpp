// The menu bar: its six menus on both windows, their keys, the focused main
// window's model behind them, and what each item asks of the app.
#include "MenuTestSupport.h"
#include "app/TavloAppDelegate.h"
#include "app/views/WindowRegistry.h"
#include "customtext/CustomTextManagerState.h"
#include "customtext/CustomTextStore.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "engine/SessionCoordinator.h"
#include "platform/AppActivation.h"
#include "platform/Files.h"
#include "platform/Scheduler.h"
#include "support/KeyInput.h"
#include "support/WorkClock.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeySequence>
#include <QScreen>
#include <QTimer>

using namespace tavlo;
using test::MenuFixture;

namespace {

// Titles go through plainTitle first, so the expected lists are compared with its result and not
// with the raw action text.
QStringList titles(const QMenuBar& bar)
{
    QStringList out;
    for (QAction* action : bar.actions())
        out << MenuAccessKeys::plainTitle(action->text());
    return out;
}

// "title" for an item, "-" for a divider, "(title)" when disabled, "*" after
// a checked one.
QStringList picture(const QMenu* menu)
{
    QStringList out;
    for (QAction* action : menu->actions()) {
        // Dividers are settled before any text is read, so their enabled and checked states never
        // reach the picture.
        if (action->isSeparator()) {
            out << QStringLiteral("-");
            continue;
        }
        QString item = MenuAccessKeys::plainTitle(action->text());
        // The star is added before the parentheses, so an item both checked and disabled would
        // read "(title*)".
        if (action->isChecked())
            item += u'*';
        out << (action->isEnabled() ? item : QLatin1Char('(') + item + QLatin1Char(')'));
    }
    return out;
}

// Picks the "nav" events whose code is "setting" and turns each into "key=value", in the sink's
// order. Tests make their sink just before the choices they check, so that earlier ones stay out
// of the list.
QStringList settingEvents(const RecordingDiagnosticSink& sink)
{
    QStringList out;
    for (const auto& event : sink.events(QStringLiteral("nav"))) {
        if (event.code == QLatin1String("setting"))
            out << event.fields.value(QStringLiteral("key")) + QLatin1Char('=')
                       + event.fields.value(QStringLiteral("value"));
    }
    return out;
}

}  // namespace

TEST(MenuBarBuilder, SixMenusInOrderWithTheirKeysOnBothWindows)
{
    MenuFixture f;
    const QStringList expected{"Tavlo", "View", "Profiles", "Library", "Window", "Help"};
    EXPECT_EQ(titles(*f.main.menuBar()), expected);
    EXPECT_EQ(titles(*f.library.menuBar()), expected);
    // Compares pointers, not titles: both bars must hold the very same actions, so that one
    // rebuild changes what both windows show.
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(f.main.menuBar()->actions().at(i), f.library.menuBar()->actions().at(i)) << i;

    // The whole shortcut list is compared, so an empty list means the item must have no key at
    // all. Order counts too: for increaseFontSize, Plus comes before Equal.
    const struct {
        const char* action;
        QList<QKeySequence> keys;
    } cases[] = {
        {"settings", {QKeySequence(Qt::CTRL | Qt::Key_Comma)}},
        {"quit", {QKeySequence(Qt::CTRL | Qt::Key_Q)}},
        {"openLibrary", {QKeySequence(Qt::CTRL | Qt::Key_T)}},
        {"addFromFile", {QKeySequence(Qt::CTRL | Qt::Key_O)}},
        {"pasteText", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)}},
        {"newProfile", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)}},
        {"statistics", {QKeySequence(Qt::CTRL | Qt::Key_I)}},
        {"keyboard", {QKeySequence(Qt::CTRL | Qt::Key_K)}},
        {"increaseFontSize", {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}},
        {"decreaseFontSize", {QKeySequence(Qt::CTRL | Qt::Key_Minus)}},
        {"about", {}},
        {"checkForUpdates", {}},
        {"changeTheme", {}},
        {"showMainWindow", {}},
        {"whatsNew", {}},
        {"learnIntro", {}},
        {"contactSupport", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        QAction* action = f.action(c.action);
        // Ends the test on an unknown name, since the next lines use the pointer.
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcuts(), c.keys);
        // With the application-wide context a key reaches its action whichever window of the app
        // is active.
        EXPECT_EQ(action->shortcutContext(), Qt::ApplicationShortcut);
    }
    // No File, Edit or Format menu, and Ctrl+Backspace is left to the keys.
    for (QMenu* menu : f.builder->menus()) {
        // findChildren searches the whole object tree under a menu, so actions owned by submenus
        // are checked as well.
        for (QAction* action : menu->findChildren<QAction*>())
            EXPECT_FALSE(action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Backspace)))
                << action->objectName().toStdString();
    }

    // menus() is in bar order: 0 is Tavlo, 3 Library, 4 Window and 5 Help. View, at 1, is pictured
    // in the ViewMenu tests.
    EXPECT_EQ(picture(f.builder->menus().at(0)),
              (QStringList{"About Tavlo", "Check for Updates…", "-", "Third-Party Components", "-", "Settings…", "-",
                           "Quit Tavlo"}));
    EXPECT_EQ(picture(f.builder->menus().at(3)), (QStringList{"Open Library…", "-", "Add From File…", "Paste Text"}));
    EXPECT_EQ(picture(f.builder->menus().at(4)), QStringList{"Tavlo"});
    EXPECT_EQ(picture(f.builder->menus().at(5)),
              (QStringList{"What's New…", "-", "Website", "-", "Show Learn Mode Intro", "Show Practice Mode Intro", "-",
                           "Request a Feature", "Contact Support"}));
}

TEST(MenuBarBuilder, ShortcutsActOnTheFocusedMainWindowOnly)
{
    MenuFixture f;
    ASSERT_TRUE(f.model.showKeyboard());
    QTest::keyClick(&f.main, Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(f.model.showKeyboard());
    // The key changes the model at once, but the title follows only when the queued rebuild runs
    // in the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(MenuAccessKeys::plainTitle(f.action("keyboard")->text()), QStringLiteral("Show Keyboard"));
    QTest::keyClick(&f.main, Qt::Key_Comma, Qt::ControlModifier);
    // The plain entry shows that no tab was asked for; with a tab it would read like
    // "settings(themes)".
    EXPECT_EQ(f.calls.filter(QStringLiteral("settings")), QStringList{"settings"});

    // The library window: the shortcut is there, disabled, the model stays.
    f.focusLibrary();
    QTest::keyClick(&f.library, Qt::Key_K, Qt::ControlModifier);
    // The first Ctrl+K already hid the keyboard, so a key that still acted here would turn this
    // back to true.
    EXPECT_FALSE(f.model.showKeyboard());
    QTest::keyClick(&f.library, Qt::Key_T, Qt::ControlModifier);
    // The log also holds the earlier settings call and the rebuild marks, so only the presence of
    // this entry is checked.
    EXPECT_TRUE(f.calls.contains(QStringLiteral("open(TavloCustomTextsWindow)")));
}

TEST(MenuBarBuilder, AnOpenMenuKeepsTheMainWindowFocused)
{
    MenuFixture f;
    QWindow popup;
    popup.setFlags(Qt::Popup);
    popup.resize(50, 50);
    popup.show();
    popup.requestActivate();
    // The wait is short because some platforms never focus the popup. In that case the signal is
    // invoked by name with a direct connection, so its slots have run before the checks below.
    if (!test::waitUntil([&] { return QGuiApplication::focusWindow() == &popup; }, std::chrono::seconds(1))) {
        // The platform gave the popup no focus: report it as the desktop would.
        QMetaObject::invokeMethod(qGuiApp, "focusWindowChanged", Qt::DirectConnection, Q_ARG(QWindow*, &popup));
    }
    EXPECT_EQ(FocusedValues::focusedWindow(), f.main.windowHandle());
    EXPECT_EQ(FocusedValues::focused().appViewModel, &f.model);
    // Taken after the focus change has been delivered; processEvents then runs whatever rebuild
    // that change might have queued, which would raise the count.
    const int before = f.builder->rebuildCount();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.builder->rebuildCount(), before) << "the popup's focus rebuilt the menus";
    EXPECT_TRUE(f.action("keyboard")->isEnabled());

    // A closed main window is focused no more.
    f.main.hide();
    // The popup is still open here, so the model must go because its own window is hidden, not
    // because another window published something.
    EXPECT_EQ(FocusedValues::focused().appViewModel, nullptr);
}

TEST(MenuBarBuilder, EveryRebuildRunsTheDelegatesTidyingAndFollowsTheModel)
{
    MenuFixture f;
    f.model.setShowFingerHints(false);
    f.model.setFontStep(5);
    EXPECT_TRUE(f.calls.isEmpty());  // one turn later
    QCoreApplication::processEvents();
    // Two model changes in one turn of the event loop give a single rebuild: the log is empty
    // before processEvents and holds exactly one entry after it.
    EXPECT_EQ(f.calls, QStringList{"rebuilt"});
    EXPECT_EQ(MenuAccessKeys::plainTitle(f.action("handOverlay")->text()), QStringLiteral("Show Hand Overlay"));
    // Step 5 is the top of the range, so there is nothing left to increase.
    EXPECT_FALSE(f.action("increaseFontSize")->isEnabled());
}

TEST(ApplicationMenu, ItemsAlwaysEnabledAndReachTheirWindows)
{
    MenuFixture f;
    f.focusLibrary();
    for (const char* name : {"about", "checkForUpdates", "thirdPartyComponents", "settings", "quit"})
        EXPECT_TRUE(f.action(name)->isEnabled()) << name;
    // The services are the fixture's recorders, so "quit" only adds an entry to the log. "about"
    // is chosen twice because a second choice must reach the service again.
    for (const char* name : {"about", "about", "checkForUpdates", "thirdPartyComponents", "settings", "quit"})
        f.choose(name);
    // The first filter keeps entries made of letters alone, which drops those with arguments; the
    // second drops the "rebuilt" marks left by the rebuilds.
    EXPECT_EQ(f.calls.filter(QRegularExpression(QStringLiteral("^[a-zA-Z]+$")))
                  .filter(QRegularExpression(QStringLiteral("^(?!rebuilt)"))),
              (QStringList{"about", "about", "checkForUpdates", "thirdPartyComponents", "settings", "quit"}));
}

TEST(ApplicationMenu, QuitEndsTheAppAndTheDelegateRecordsTerminate)
{
    RecordingDiagnosticSink sink;
    AppActivation activation;
    TavloAppDelegate delegate(activation);
    MenuBarServices overrides;
    // The lambda refers to the delegate, which is declared before the builder and therefore
    // outlives it.
    overrides.rebuilt = [&delegate] { delegate.tidyMenusIfChanged(); };
    // Built on the standard services instead of the fixture's recorders, so that choosing quit
    // really ends the event loop.
    MenuBarBuilder builder(MenuBarServices::standard(overrides));
    // exec() blocks, so the choice is queued beforehand; the zero timer fires once the loop is
    // running.
    QTimer::singleShot(0, [&builder] { builder.action(QStringLiteral("quit"))->trigger(); });
    EXPECT_EQ(QApplication::exec(), 0);
    const auto events = sink.events(QStringLiteral("app"));
    // Exactly one event is expected, and the assert also guards first(), which may not be called
    // on an empty list.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().code, QStringLiteral("terminate"));
}

TEST(ViewMenu, StatesWithAndWithoutAFocusedModel)
{
    MenuFixture f;
    QMenu* view = f.builder->menus().at(1);
    // Show Statistics is enabled only when there are sessions or the statistics are already
    // showing, so the full picture needs this flag.
    f.model.setHasAnySessions(true);
    f.builder->rebuild();
    // A toggle's title names what choosing it will do: "Hide Keyboard" means the keyboard is
    // showing now.
    EXPECT_EQ(picture(view),
              (QStringList{"Show Statistics", "-", "Hide Keyboard", "Hide Key Color Hints", "Hide Hand Overlay", "-",
                           "Speed Unit", "Change Theme…", "-", "Reset Window Size", "-", "Font", "Increase Font Size",
                           "Decrease Font Size"}));
    EXPECT_EQ(picture(f.submenu("speedUnitMenu")),
              (QStringList{"Words Per Minute (WPM)*", "Characters Per Minute (CPM)"}));

    // No sessions: Show Statistics waits for one, unless the statistics show.
    f.model.setHasAnySessions(false);
    f.builder->rebuild();
    EXPECT_FALSE(f.action("statistics")->isEnabled());
    f.model.setShowProfile(true);
    f.builder->rebuild();
    EXPECT_TRUE(f.action("statistics")->isEnabled());
    EXPECT_EQ(MenuAccessKeys::plainTitle(f.action("statistics")->text()), QStringLiteral("Hide Statistics"));
    // There are still no sessions at this point, and the key must nevertheless be able to hide
    // statistics that are showing.
    QTest::keyClick(&f.main, Qt::Key_I, Qt::ControlModifier);
    EXPECT_FALSE(f.model.showProfile());

    // The library window focused, or an open popup over it: no model.
    for (const bool popupToo : {false, true}) {
        SCOPED_TRACE(popupToo ? "popup over the library" : "library");
        f.focusLibrary();
        QWindow popup;
        if (popupToo) {
            popup.setFlags(Qt::Popup);
            popup.show();
            // The focus change is announced by hand, so this pass does not depend on the platform
            // focusing the popup. The rebuild that follows brings the menus up to date without
            // waiting for the event loop.
            QMetaObject::invokeMethod(qGuiApp, "focusWindowChanged", Qt::DirectConnection, Q_ARG(QWindow*, &popup));
            f.builder->rebuild();
        }
        // Without a model the toggles fall back to their "Show" titles and are disabled. Change
        // Theme and Reset Window Size stay enabled, since neither needs one.
        EXPECT_EQ(picture(view),
                  (QStringList{"(Show Statistics)", "-", "(Show Keyboard)", "(Show Key Color Hints)",
                               "(Show Hand Overlay)", "-", "(Speed Unit)", "Change Theme…", "-", "Reset Window Size",
                               "-", "(Font)", "(Increase Font Size)", "(Decrease Font Size)"}));
        // No star on either unit, because there is no model whose value could be marked.
        EXPECT_EQ(picture(f.submenu("speedUnitMenu")),
                  (QStringList{"Words Per Minute (WPM)", "Characters Per Minute (CPM)"}));
        // The fonts listed depend on the model's language, so without a model only the divider and
        // a disabled Word Emphasis remain.
        EXPECT_EQ(picture(f.submenu("fontMenu")), (QStringList{"-", "(Word Emphasis)"}));
    }
}

TEST(ViewMenu, FontSizeBoundsHoldInsideTheActions)
{
    MenuFixture f;
    // Steps run from 0 to 5. From 4 an increase gives 5, and from 5 it stays at 5; from 1 a
    // decrease gives 0, and from 0 it stays at 0.
    const struct {
        qint64 step;
        const char* action;
        bool enabled;
        qint64 after;
    } cases[] = {
        {5, "increaseFontSize", false, 5},
        {4, "increaseFontSize", true, 5},
        {0, "decreaseFontSize", false, 0},
        {1, "decreaseFontSize", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        f.model.setFontStep(c.step);
        f.builder->rebuild();
        EXPECT_EQ(f.action(c.action)->isEnabled(), c.enabled);
        // trigger() does nothing on a disabled action. Enabling it by hand shows that the handler
        // keeps the bound itself and does not lean on the item being greyed out.
        f.action(c.action)->setEnabled(true);  // run all the same
        f.action(c.action)->trigger();
        EXPECT_EQ(f.model.fontStep(), c.after);
    }
}

TEST(ViewMenu, WordEmphasisFollowsTheFontAndThePreview)
{
    MenuFixture f;
    // This pointer is used across several rebuilds, so a rebuild has to update the action in place
    // and not replace it.
    QAction* emphasis = f.action("wordEmphasis");
    f.model.setWordEmphasis(true);
    f.model.setSelectedFont(TypingFont::openDyslexic);
    f.builder->rebuild();
    // With this font the item shows off and disabled although the stored setting is on; the
    // setting itself must survive, as the checks after the next font choice show.
    EXPECT_FALSE(emphasis->isChecked());
    EXPECT_FALSE(emphasis->isEnabled());

    f.choose("font.JetBrains Mono");
    EXPECT_EQ(f.model.selectedFont(), TypingFont::jetBrainsMono);
    EXPECT_TRUE(emphasis->isChecked());
    EXPECT_TRUE(emphasis->isEnabled());
    EXPECT_TRUE(f.model.wordEmphasis());

    // A preview of "off" over a stored "on": shown off, chosen stores on.
    f.model.setPreviewWordEmphasis(false);
    f.builder->rebuild();
    EXPECT_FALSE(emphasis->isChecked());
    // Made after the font choice above, so that the list below holds only what the emphasis choice
    // recorded.
    RecordingDiagnosticSink sink;
    f.choose("wordEmphasis");
    // The choice negates the value shown, not the one stored. Shown off, it writes on; negating
    // the stored "on" would have written off.
    EXPECT_TRUE(f.model.wordEmphasis());
    // An event is recorded even though the stored value was on before the choice, because here the
    // value shown is what differed.
    EXPECT_EQ(settingEvents(sink), QStringList{"wordEmphasis=on"});
}

TEST(ViewMenu, FontsOfTheLanguageAndChoicesEqualToTheValueRecordNothing)
{
    MenuFixture f;
    f.model.setLanguage(Language::fromRawValue(QStringLiteral("gr")).value());
    f.builder->rebuild();
    // The list follows the model's language, and the star marks the selected font, System Mono,
    // which the choice below picks again.
    EXPECT_EQ(picture(f.submenu("fontMenu")), (QStringList{"System Mono*", "JetBrains Mono", "Fira Code",
                                                           "Cascadia Mono", "Victor Mono", "-", "Word Emphasis"}));

    RecordingDiagnosticSink sink;
    f.choose("speedUnit.wpm");
    f.choose("font.System Mono");
    // Both choices name the values already in force, so neither may leave a setting event.
    EXPECT_TRUE(settingEvents(sink).isEmpty());
    // Triggering a checkable action can flip its own mark, so the mark is checked after a choice
    // that changed nothing in the model.
    EXPECT_TRUE(f.action("speedUnit.wpm")->isChecked());
    f.choose("speedUnit.cpm");
    EXPECT_EQ(f.model.speedUnit(), SpeedUnit::cpm);
    // Only the real change is recorded; the two equal choices before it are still absent from the
    // same sink.
    EXPECT_EQ(settingEvents(sink), QStringList{"speedUnit=CPM"});
    EXPECT_TRUE(f.action("speedUnit.cpm")->isChecked());
    EXPECT_FALSE(f.action("speedUnit.wpm")->isChecked());
}

TEST(ViewMenu, ChangeThemeAndResetWindowSize)
{
    MenuFixture f;
    f.choose("changeTheme");
    f.settingsOpen = true;
    f.choose("changeTheme");
    // With the settings window closed the choice asks for the themes tab; with it open the same
    // choice passes no tab.
    EXPECT_EQ(f.calls.filter(QStringLiteral("settings")), (QStringList{"settings(themes)", "settings"}));

    // Clears any explicit minimum, so that it cannot hold the window above the 700 by 500 set
    // next.
    f.main.setMinimumSize(0, 0);
    f.main.resize(700, 500);
    // The reset acts on the window that placementAnchor returns, which is null in the fixture
    // until it is set here.
    f.anchor = f.main.windowHandle();
    QObject tour;
    // Only whether a controller exists matters here, so a bare QObject is enough to stand for a
    // running tour and hold the reset back.
    f.tour = &tour;
    f.choose("resetWindowSize");
    EXPECT_EQ(f.main.size(), QSize(700, 500));
    f.tour = nullptr;
    f.choose("resetWindowSize");
    EXPECT_EQ(f.main.size(), QSize(1150, 680));
    const QRect available = f.main.screen()->availableGeometry();
    // Allows two pixels in total, |dx| + |dy|, for rounding: QRect::center() of a rectangle 1150
    // wide starting at 0 is 574, not 575.
    EXPECT_LE((f.main.frameGeometry().center() - available.center()).manhattanLength(), 2);
}

TEST(LibraryMenu, OpenLibraryAsksForTheFocusedSelection)
{
    MenuFixture f;
    f.model.setSelectedWordSetId(QStringLiteral("custom_abc"));
    f.choose("openLibrary");
    f.model.setSelectedWordSetId(QStringLiteral("en_200"));
    f.choose("openLibrary");
    f.focusLibrary();
    EXPECT_TRUE(f.action("openLibrary")->isEnabled());
    // Drops the entries of the two earlier choices, so the check below sees only the one made with
    // the library focused.
    f.calls.clear();
    f.choose("openLibrary");
    // The lists are compared in order, so prepare must come before open. With no focused model
    // both the id and the language are absent, yet the library still opens.
    EXPECT_EQ(f.calls.filter(QRegularExpression(QStringLiteral("^(prepare|open)"))),
              (QStringList{"prepare(none,none)", "open(TavloCustomTextsWindow)"}));
}

TEST(LibraryMenu, AnImportedTextIsSelectedThenPreparedThenShown)
{
    MenuFixture f;
    for (const char* item : {"addFromFile", "pasteText"}) {
        SCOPED_TRACE(item);
        // Both items share one log, so it is emptied before each pass.
        f.calls.clear();
        f.choose(item);
        // Cancelled or failed: the import reports nothing, nothing follows.
        EXPECT_EQ(f.calls.filter(QRegularExpression(QStringLiteral("^(select|prepare|open)"))), QStringList());
        // Calls the handler the fixture kept from this pass's item, which plays the part of an
        // import that ended well.
        f.lastImport(QStringLiteral("custom_new"));
        // The text must be selected and prepared before the window opens. The handler is given an
        // id alone, so the language is logged as none.
        EXPECT_EQ(f.calls.filter(QRegularExpression(QStringLiteral("^(select|prepare|open)"))),
                  (QStringList{"select(custom_new)", "prepare(custom_new,none)", "open(TavloCustomTextsWindow)"}));
    }
}

TEST(LibraryMenu, ShowMainWindowWaitsForTheTourAndReopensAClosedWindow)
{
    // Has no parent, so the test owns it and deletes it at the end.
    QMainWindow* registered = new QMainWindow;
    registered->setObjectName(QStringLiteral("main"));
    WindowRegistry registry;
    registry.setGlobalMenuCheck([](QWidget*) { return true; });
    registry.registerWindow(QStringLiteral("main"), registered, true);
    // Runs after the fixture has filled in its own services, so this openWindow replaces the
    // recording one and reaches a real registry.
    MenuFixture f([&registry](MenuBarServices& s) {
        s.openWindow = [&registry](const QString& id) { registry.openWindow(id); };
    });
    registry.openWindow(QStringLiteral("main"));
    // The window must only be hidden by this, since the checks and the delete below still use the
    // pointer.
    registered->close();
    ASSERT_FALSE(registered->isVisible());
    QObject tour;
    f.tour = &tour;
    // While the tour exists the choice must do nothing, so the window stays hidden until the tour
    // is gone.
    f.choose("showMainWindow");
    EXPECT_FALSE(registered->isVisible());
    f.tour = nullptr;
    f.choose("showMainWindow");
    EXPECT_TRUE(registered->isVisible());
    delete registered;
}

TEST(HelpMenu, OnlyTheIntrosNeedAModel)
{
    MenuFixture f;
    f.focusLibrary();
    EXPECT_EQ(picture(f.builder->menus().at(5)),
              (QStringList{"What's New…", "-", "Website", "-", "(Show Learn Mode Intro)", "(Show Practice Mode Intro)",
                           "-", "Request a Feature", "Contact Support"}));
    for (const char* item : {"whatsNew", "website", "requestFeature", "contactSupport"})
        f.choose(item);
    // Rebuilds log "rebuilt" between the choices, so those marks are left out before the order is
    // compared.
    EXPECT_EQ(f.calls.filter(QRegularExpression(QStringLiteral("^(?!rebuilt)"))),
              (QStringList{"whatsNew", "url(https://tavlo.example/)", "requestFeature", "contactSupport"}));
}

TEST(HelpMenu, IntrosCloseTheScreensAndStartTheirMode)
{
    ManualClock clock;
    ManualScheduler scheduler{clock};
    UserDefaults defaults;
    test::CountingPointer pointer;
    test::RecordingClicks clicks;
    AppActivation activation;
    // Holds plain pointers to the locals above, so they have to be declared before it and outlive
    // it.
    SessionCoordinator coordinator(AppViewModelServices{}, SessionCoordinatorServices{.defaults = &defaults,
                                                                                      .scheduler = &scheduler,
                                                                                      .activation = &activation,
                                                                                      .pointer = &pointer,
                                                                                      .sounds = &clicks});
    MenuFixture f;
    AppViewModel& model = *coordinator.appViewModel();
    FocusedValues values;
    values.appViewModel = &model;
    values.sessionCoordinatorObject = &coordinator;
    // Replaces what the fixture published for the main window, so the menu items now act on the
    // coordinator's model and not on f.model.
    FocusedValues::publish(f.main.windowHandle(), values);

    // A true results field opens the results screen, a false one the statistics. Each pass begins
    // at the letters step, so brief afterwards means the learn intro was restarted, and letters
    // means the practice item left that step alone.
    const struct {
        const char* name;
        const char* item;
        bool results;
        AppMode before;
        AppMode after;
        LearnIntroStep stepAfter;
    } cases[] = {
        {"learn from the results", "learnIntro", true, AppMode::practice, AppMode::learn, LearnIntroStep::brief},
        {"learn from the statistics", "learnIntro", false, AppMode::learn, AppMode::learn, LearnIntroStep::brief},
        {"practice from the statistics", "practiceIntro", false, AppMode::learn, AppMode::practice,
         LearnIntroStep::letters},
        {"practice from the results", "practiceIntro", true, AppMode::practice, AppMode::practice,
         LearnIntroStep::letters},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The model is shared by the cases, so each pass sets every value it checks again and does
        // not inherit what the last one left.
        model.setHasSeenFirstLaunchOnboarding(false);
        model.setHasSeenLearnOnboarding(true);
        model.setHasSeenPracticeOnboarding(true);
        model.setMode(c.before);
        model.setShowResults(c.results);
        model.setShowProfile(!c.results);
        coordinator.setLearnIntroStep(LearnIntroStep::letters);
        f.choose(c.item);
        EXPECT_TRUE(model.hasSeenFirstLaunchOnboarding());
        EXPECT_FALSE(model.showResults());
        EXPECT_FALSE(model.showProfile());
        EXPECT_EQ(model.mode(), c.after);
        EXPECT_EQ(coordinator.learnIntroStep(), c.stepAfter);
        const bool learn = c.after == AppMode::learn;
        // Both flags start true, and only the chosen mode's flag is cleared: the learn item gives
        // learn false and practice true, the practice item the reverse.
        EXPECT_EQ(model.hasSeenLearnOnboarding(), !learn);
        EXPECT_EQ(model.hasSeenPracticeOnboarding(), learn);
    }
}

// The Library menu asks the library with the language it has: none for a
// text without one, which the library's rule then matches.
TEST(MenuTextLanguage, AMissingLanguageReachesTheLibraryAsAbsent)
{
    // The texts share their dates and word count, so apart from id and name only the language
    // tells them apart.
    const auto text = [](const char* id, std::optional<QString> language) {
        CustomText t;
        t.id = QString::fromLatin1(id);
        t.name = t.id;
        t.languageCode = std::move(language);
        t.createdAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        t.updatedAt = t.createdAt;
        t.wordCount = 10;
        return t;
    };
    const CustomText french = text("custom_00000000-0000-0000-0000-000000000001", QStringLiteral("fr"));
    const CustomText none = text("custom_00000000-0000-0000-0000-000000000002", std::nullopt);
    QJsonArray index;
    // The text with a language goes first in the index, so taking the first entry of the file
    // would give the wrong one.
    for (const CustomText& t : {french, none})
        index.append(t.toJson());
    QDir().mkpath(CustomTextStore::defaultFolder());
    // The index has to be on disk before loadIfNeeded, which reads the two texts into the shared
    // store.
    ASSERT_TRUE(Files::writeAtomically(CustomTextStore::shared().indexPath(), QJsonDocument(index).toJson()));
    CustomTextStore::shared().loadIfNeeded();

    // Calls the standard service directly, without a menu. With neither an id nor a language, the
    // text whose languageCode is absent must be selected, not the "fr" one.
    MenuBarServices::standard().prepareSelection(std::nullopt, std::nullopt);
    EXPECT_EQ(CustomTextManagerState::shared().selectedTextId(), none.id);
}
