// The main window's frame, the window registry and its last-window rule, the
// database incident alert and the menu tidying of the delegate.
#include "AppTestSupport.h"
#include "app/TavloAppDelegate.h"
#include "app/views/DatabaseIncidentAlert.h"
#include "app/views/MenuBarTidy.h"
#include "app/views/OpenWindow.h"
#include "app/views/WindowRegistry.h"
#include "customtext/views/CustomTextManagerWindow.h"
#include "db/DatabaseManager.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "platform/AppActivation.h"
#include "platform/RevealFile.h"
#include "platform/UserDefaults.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <gtest/gtest.h>

using namespace tavlo;

// Title, icon and size are read before the window is registered or shown, so they come from the
// window's own construction. The native handle is checked only after the registry has opened it.
TEST(WindowRegistry, TheMainWindowCarriesNameIconAndItsLeastSize)
{
    MainWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tavlo"));
    ASSERT_FALSE(window.windowIcon().isNull());
    // An icon can be non-null and still have nothing to draw, so a pixmap is asked of it as well.
    EXPECT_FALSE(window.windowIcon().pixmap(64, 64).isNull());
    EXPECT_EQ(window.minimumSize(), QSize(1150, 680));
    // The starting size equals the least size, so the window can grow from here but not shrink.
    EXPECT_EQ(window.size(), QSize(1150, 680));

    WindowRegistry windows;
    windows.registerWindow(QStringLiteral("main"), &window, true);
    EXPECT_EQ(windows.openWindow(QStringLiteral("main")), &window);
    // A top-level widget gets its native handle when it is created on the desktop, here by the
    // opening. The assertion guards the dereference that follows.
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_EQ(window.windowHandle()->objectName(), QStringLiteral("main"));
    // An id that this registry was never given yields null rather than a window.
    EXPECT_EQ(windows.openWindow(QStringLiteral("TavloCustomTextsWindow")), nullptr);
}

// The factory counts its own calls. The count is 0 after registering, 1 after the first opening
// and still 1 after the second, so the registry has to keep the pointer the factory returned.
TEST(WindowRegistry, AWindowMadeOnDemandIsBuiltAtItsFirstOpeningOnly)
{
    WindowRegistry windows;
    int made = 0;
    // The factory hands out the address of this stack widget. The test keeps ownership, so the
    // registry must not delete it.
    QWidget library;
    windows.registerWindow(QStringLiteral("TavloCustomTextsWindow"), {[&] {
                                                                          ++made;
                                                                          return &library;
                                                                      },
                                                                      true});
    EXPECT_EQ(made, 0);
    EXPECT_EQ(windows.openWindow(QStringLiteral("TavloCustomTextsWindow")), &library);
    EXPECT_EQ(windows.openWindow(QStringLiteral("TavloCustomTextsWindow")), &library);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(library.windowHandle()->objectName(), QStringLiteral("TavloCustomTextsWindow"));
}

// Runs one library window through two lives. It is opened twice but built once, then closed beside
// the main window, built again, and finally closed as the last one. Only that last closing may
// raise the quit count.
TEST(WindowRegistry, TheLibraryIsOneWindowBuiltAgainAfterItClosedThatQuitsOnlyWhenLast)
{
    WindowRegistry windows;
    int quits = 0;
    // The quit is replaced by a counter, so the rule can be watched without ending the test
    // process.
    windows.setQuit([&] { ++quits; });
    // A fixed answer keeps the outcome independent of the desktop the tests run on.
    windows.setGlobalMenuCheck([](QWidget*) { return false; });
    QMainWindow main;
    windows.registerWindow(QStringLiteral("main"), &main, true);
    windows.openWindow(QStringLiteral("main"));

    // QPointer turns null when its widget is destroyed, which is how the deletion is observed
    // further down. A raw pointer would dangle there.
    QPointer<QWidget> library = openWindow(QStringLiteral("TavloCustomTextsWindow"), windows);
    ASSERT_TRUE(qobject_cast<CustomTextManagerWindow*>(library.data()));
    EXPECT_TRUE(library->isVisible());
    EXPECT_EQ(library->objectName(), QStringLiteral("TavloCustomTextsWindow"));
    EXPECT_EQ(library->windowHandle()->objectName(), QStringLiteral("TavloCustomTextsWindow"));
    // Opening the id again while the window is up returns the same object and builds no second
    // one.
    EXPECT_EQ(openWindow(QStringLiteral("TavloCustomTextsWindow"), windows), library);
    EXPECT_EQ(openWindow(QStringLiteral("NoSuchWindow"), windows), nullptr);

    // Closed while the main window is open: deleted, no quit.
    library->close();
    QCoreApplication::processEvents();
    // Deferred deletions are not delivered by processEvents when it is called outside a running
    // event loop, so they are sent explicitly. Without this line the pointer would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(library.isNull());
    EXPECT_EQ(quits, 0);

    // Opened again: a new window. Closing the main window leaves it open;
    // closing it then is closing the last window.
    library = openWindow(QStringLiteral("TavloCustomTextsWindow"), windows);
    ASSERT_FALSE(library.isNull());
    EXPECT_TRUE(library->isVisible());
    EXPECT_EQ(library->windowHandle()->objectName(), QStringLiteral("TavloCustomTextsWindow"));
    // The library is still visible, so this closing is not the last one and the count has to stay
    // at 0.
    main.close();
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 0);
    library->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 1);
}

// Each row closes the main window in a different company and states whether that must quit. With
// only the log window left the count becomes 1, because the log has no menu bar and does not keep
// the app alive. With a global menu the same situation leaves it at 0, since the menu is still
// reachable.
TEST(LastWindow, ClosingTheLastWindowWithTheMenuQuitsUnlessTheDesktopShowsTheMenu)
{
    struct Case {
        const char* name;
        bool globalMenu;
        bool libraryOpen;
        bool logOpen;
        bool quits;
    };
    const Case cases[] = {
        {"main window alone", false, false, false, true},
        {"library window still open", false, true, false, false},
        {"only the log window left", false, false, true, true},
        {"global menu, main alone", true, false, false, false},
        {"global menu, only the log window left", true, false, true, false},
    };
    // Registry, counter and windows are made anew in each round, so no count or open window
    // carries over from one row to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowRegistry windows;
        int quits = 0;
        windows.setQuit([&] { ++quits; });
        windows.setGlobalMenuCheck([&](QWidget*) { return c.globalMenu; });
        QMainWindow main;
        QMainWindow library;
        QWidget log;  // an auxiliary window, no menu bar
        windows.registerWindow(QStringLiteral("main"), &main, true);
        windows.registerWindow(QStringLiteral("TavloCustomTextsWindow"), &library, true);
        windows.openWindow(QStringLiteral("main"));
        if (c.libraryOpen)
            windows.openWindow(QStringLiteral("TavloCustomTextsWindow"));
        // The log is shown directly and never registered, which makes it a visible window outside
        // the registry's list.
        if (c.logOpen)
            log.show();
        main.close();
        // Events are run before counting, so a quit decided a turn after the close is seen too,
        // whether it is wanted or not.
        QCoreApplication::processEvents();
        EXPECT_EQ(quits, c.quits ? 1 : 0);
        EXPECT_FALSE(main.isVisible());
        // Kept: it opens again as it was.
        EXPECT_EQ(windows.openWindow(QStringLiteral("main")), &main);
        // Closing the log window never quits.
        log.close();
        // The count must be exactly what it was: a row that quit stays at 1 and does not reach 2,
        // and the others stay at 0.
        QCoreApplication::processEvents();
        EXPECT_EQ(quits, c.quits ? 1 : 0);
    }
}

namespace {

// Holds the health record, a parent window and a recorder for reveal requests. The tests set a
// pending incident on the record and watch the alert built on it.
struct IncidentAlert : ::testing::Test {
    UserDefaults defaults;
    // Built on a reference to the defaults. Members are initialised in declaration order, so the
    // defaults must stay declared above it.
    DatabaseHealth health{defaults};
    QWidget window;
    QStringList revealed;
    RevealFile::Handler previous;

    void SetUp() override
    {
        // The handler is set through a static function and captures this fixture. The previous one
        // is put back in TearDown, otherwise a later reveal would call into a destroyed object.
        previous = RevealFile::setHandler([this](const QString& path) { revealed << path; });
    }
    void TearDown() override { RevealFile::setHandler(previous); }

    // An empty path stands for an incident without a preserved copy, which decides whether the
    // alert offers the reveal button.
    static DatabaseHealth::Incident incident(const QString& kept)
    {
        return {QDateTime::currentDateTimeUtc(), QStringLiteral("file is not a database"), kept};
    }
    QPushButton* button(DatabaseIncidentAlert& alert, const char* name)
    {
        // Null means either that no box is up or that the box lacks this button. A test expecting
        // a missing button therefore has to assert the box first.
        return alert.box() ? alert.box()->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
    }
    // Reads the stored setting rather than the alert, so it shows what was written to the
    // defaults.
    bool acknowledged() const { return defaults.boolean(QStringLiteral("tavlo.db.lastIncidentAcknowledged")); }
};

}  // namespace

// Takes three incidents through one alert object, leaving by OK, by the reveal button and by
// rejecting the box. After each exit the pending incident must be gone and the acknowledgement
// stored. The flag is set back to false between rounds, so that a value left from the round before
// cannot satisfy the check.
TEST_F(IncidentAlert, OffersTheRevealOnlyWithAKeptCopyAndEveryWayOutAcknowledges)
{
    window.show();
    DatabaseIncidentAlert alert(&window, health);
    EXPECT_EQ(alert.box(), nullptr);  // nothing pending

    health.setPendingIncident(incident({}));
    ASSERT_NE(alert.box(), nullptr);
    EXPECT_EQ(alert.box()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(button(alert, "reveal"), nullptr);
    EXPECT_EQ(alert.box()->informativeText(),
              QStringLiteral("Tavlo started with an empty database and is writing new sessions to a fresh file.\n\n"
                             "Reason: file is not a database"));
    // The click is handled synchronously: the box is already gone in the next line, without a turn
    // of the event loop.
    button(alert, "ok")->click();
    EXPECT_EQ(alert.box(), nullptr);
    EXPECT_EQ(health.pendingIncident(), std::nullopt);
    EXPECT_TRUE(acknowledged());

    // Set again later (a failed weekly check): the alert comes back.
    defaults.setBool(QStringLiteral("tavlo.db.lastIncidentAcknowledged"), false);
    // The file need not exist, because the fixture's handler only notes the path it is given.
    health.setPendingIncident(incident(QStringLiteral("/data/tavlo.db.corrupt-1")));
    ASSERT_NE(button(alert, "reveal"), nullptr);
    EXPECT_TRUE(alert.box()->informativeText().startsWith(QStringLiteral("The corrupted copy has been preserved")));
    EXPECT_EQ(button(alert, "reveal")->text(), QStringLiteral("Show Copy in File Manager"));
    button(alert, "reveal")->click();
    // The path must arrive unchanged and once. The two incidents without a copy add nothing to
    // this list.
    EXPECT_EQ(revealed, QStringList{"/data/tavlo.db.corrupt-1"});
    EXPECT_EQ(health.pendingIncident(), std::nullopt);
    EXPECT_TRUE(acknowledged());

    // Escape counts as a way out.
    defaults.setBool(QStringLiteral("tavlo.db.lastIncidentAcknowledged"), false);
    health.setPendingIncident(incident({}));
    ASSERT_NE(alert.box(), nullptr);
    // QDialog answers the Escape key by calling reject, so the call takes the same way out.
    alert.box()->reject();
    EXPECT_EQ(health.pendingIncident(), std::nullopt);
    EXPECT_TRUE(acknowledged());
    // Still the one entry from the reveal before: rejecting the box acknowledges but reveals
    // nothing.
    EXPECT_EQ(revealed.size(), 1);
}

// The incident is pending before the alert object exists and before its window is visible. The
// alert therefore has to pick up an existing incident, not only react to a new one, and hold it
// until the window shows.
TEST_F(IncidentAlert, WaitsForTheWindowToAppear)
{
    health.setPendingIncident(incident({}));
    DatabaseIncidentAlert alert(&window, health);
    EXPECT_EQ(alert.box(), nullptr);
    window.show();
    QCoreApplication::processEvents();
    ASSERT_NE(alert.box(), nullptr);
    // Putting the box up is not an acknowledgement; that takes one of the ways out.
    EXPECT_FALSE(acknowledged());
}

// Opening the main window starts the health job, and the job is kept unrun. The window must be
// visible meanwhile and no alert up. Once the job runs, its incident reaches the health record and
// from there the alert.
TEST_F(IncidentAlert, FollowsAnOpeningHeldBackWithoutTheGuiThreadWaiting)
{
    // The opening is held: its hand-back runs only when the test lets it.
    std::vector<std::function<void()>> held;
    // Stores each job instead of running it, so the test chooses the moment the work finishes.
    const WorkRunner holdJobs = [&](std::function<void()> job) { held.push_back(std::move(job)); };
    test::FakeStartup fake;
    TavloAppServices services = fake.services();
    // Replaces the health step of the fake services with a job of two parts: the first yields an
    // incident, the second passes it to the fixture's health record, which the alert watches.
    services.presentHealth = [&](Jobs& owner) {
        owner.start(
            QStringLiteral("database health"), {.runner = JobRunner::of(holdJobs)},
            [] { return incident(QStringLiteral("/data/tavlo.db.corrupt-2")); },
            [this](DatabaseHealth::Incident found) { health.setPendingIncident(found); });
    };
    TavloApp app(services);
    DatabaseIncidentAlert alert(&window, health);
    WindowRegistry windows;
    // The callback ties the window's opening to the app, which then starts the job. Without it
    // nothing would be held.
    windows.registerWindow(QStringLiteral("main"), &window, true, [&] { app.mainWindowShown(); });
    windows.openWindow(QStringLiteral("main"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    // Exactly one job was started and it has not run, though the window is already up. The
    // assertion also protects the access to the first element below.
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(alert.box(), nullptr);

    held.front()();  // the opening finishes
    QCoreApplication::processEvents();
    ASSERT_NE(alert.box(), nullptr);
    EXPECT_NE(button(alert, "reveal"), nullptr);
}

namespace {

// A bar of `menus` top-level menus; entries: "x" visible item, "h" hidden
// item, "-" separator; a menu written "!" has no submenu.
void fill(QMenuBar& bar, const QStringList& menus)
{
    // Menus are only appended, so a second call adds to a bar that is already filled. For example,
    // "h-" makes a menu with one hidden item and a separator, and an empty string makes a menu
    // without entries.
    for (const QString& spec : menus) {
        // Tested before the entries are read, since the loop below would take "!" for a hidden
        // item.
        if (spec == QLatin1String("!")) {
            bar.addAction(QStringLiteral("plain"));
            continue;
        }
        QMenu* menu = bar.addMenu(QStringLiteral("m"));
        for (QChar c : spec) {
            if (c == u'-') {
                menu->addSeparator();
                continue;
            }
            QAction* item = menu->addAction(QStringLiteral("item"));
            item->setVisible(c == u'x');
        }
    }
}

// The remaining bar in the same notation (submenus only by their entries).
QStringList picture(const QMenuBar& bar)
{
    QStringList out;
    for (QAction* action : bar.actions()) {
        if (!action->menu()) {
            out << QStringLiteral("!");
            continue;
        }
        QString spec;
        // The separator is tested first, because a separator is an action with a visibility of its
        // own and would otherwise come out as "x" or "h".
        for (QAction* item : action->menu()->actions())
            spec += item->isSeparator() ? u'-' : (item->isVisible() ? u'x' : u'h');
        out << spec;
    }
    return out;
}

}  // namespace

// Each row compares the bar before and after tidying. In the second row six menus reach the
// threshold, and the second, fourth and fifth have no visible item, so three remain. The first
// menu is spared even when all its items are hidden, and an entry without a submenu does not count
// as empty.
TEST(MenuTidy, EmptyTopLevelMenusGoOnlyInABarOfSixOrMore)
{
    struct Case {
        const char* name;
        QStringList before;
        QStringList after;
    };
    const Case cases[] = {
        {"five menus: untouched", {"x", "", "h-", "x", "x"}, {"x", "", "h-", "x", "x"}},
        {"six: hidden, separators and empty go", {"x", "hh", "x", "-", "", "x"}, {"x", "x", "x"}},
        {"the application menu stays", {"hh", "x", "x", "x", "x", "x"}, {"hh", "x", "x", "x", "x", "x"}},
        {"one visible item keeps a menu", {"x", "hhx-", "x", "x", "x", "x"}, {"x", "hhx-", "x", "x", "x", "x"}},
        {"a menu without submenu stays", {"x", "!", "h", "x", "x", "x"}, {"x", "!", "x", "x", "x"}},
        {"listed before removal: neighbours both go", {"x", "h", "h", "x", "x", "x"}, {"x", "x", "x", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMenuBar bar;
        fill(bar, c.before);
        AppActivation activation;
        TavloAppDelegate delegate(activation);
        // The menu is handed over before launching is announced, because the launch is what
        // schedules the tidying.
        delegate.setMainMenu(mainMenuOf(&bar));
        delegate.applicationDidFinishLaunching();
        EXPECT_EQ(picture(bar), c.before);  // one event-loop turn later
        QCoreApplication::processEvents();
        EXPECT_EQ(picture(bar), c.after);
        // The remembered count is the one after the removal, which later rebuilds are compared
        // with.
        EXPECT_EQ(delegate.lastMainMenuItemCount(), c.after.size());
    }
}

// Follows the remembered count through three steps: a change it cannot notice, one it does, and an
// activation.
TEST(MenuTidy, ARebuildTidiesOnlyWhenTheCountChangedAndActivationTidiesLater)
{
    QMenuBar bar;
    fill(bar, {"x", "x", "x", "x", "x", "x"});
    AppActivation activation;
    TavloAppDelegate delegate(activation);
    delegate.setMainMenu(mainMenuOf(&bar));
    delegate.applicationDidFinishLaunching();
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.lastMainMenuItemCount(), 6);

    // A menu emptied in place: same count, no scan.
    bar.actions().at(2)->menu()->actions().at(0)->setVisible(false);
    // The third menu is now empty, but the bar still has the 6 menus remembered, so it is left in
    // place.
    delegate.tidyMenusIfChanged();
    EXPECT_EQ(bar.actions().size(), 6);
    // A menu added: the count changed, the scan runs.
    fill(bar, {"h"});
    // The bar has 7 menus against 6 remembered, so it is scanned. Both the menu emptied earlier
    // and the new one go, which leaves 5.
    delegate.tidyMenusIfChanged();
    EXPECT_EQ(picture(bar), (QStringList{"x", "x", "x", "x", "x"}));
    EXPECT_EQ(delegate.lastMainMenuItemCount(), 5);

    // Becoming active tidies one turn later.
    fill(bar, {"h"});
    // The bar is back at six menus, just enough for tidying. The count is unchanged right after
    // activation and drops to 5 once events have run.
    activation.setActive(true);
    EXPECT_EQ(bar.actions().size(), 6);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.actions().size(), 5);
}

TEST(MenuTidy, QuittingRecordsTerminate)
{
    RecordingDiagnosticSink sink;
    AppActivation activation;
    TavloAppDelegate delegate(activation);
    EXPECT_TRUE(sink.events(QStringLiteral("app")).isEmpty());
    // The signal is private to QCoreApplication and cannot be emitted from here. Invoking it by
    // name with a direct connection runs the connected slots at once and does not end the test
    // process.
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    const auto events = sink.events(QStringLiteral("app"));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().code, QStringLiteral("terminate"));
}
