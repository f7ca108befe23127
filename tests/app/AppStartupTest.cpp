// The application object's start-up order, the main window's start-up tasks
// on every appearance, and the diagnostics hot key.
#include "AppTestSupport.h"
#include "app/DiagnosticsHotKey.h"
#include "app/TavloAppDelegate.h"
#include "app/views/WindowRegistry.h"
#include "appmodel/AppViewModel.h"
#include "diagnostics/DiagnosticLogger.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "engine/KeyEventService.h"
#include "platform/AppActivation.h"
#include "platform/EventMonitor.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QKeyEvent>
#include <QThread>
#include <QThreadPool>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <gtest/gtest.h>

using namespace tavlo;

TEST(AppStartup, StepsRunInOrderBeforeAnyWindowAndTheDatabaseOpeningComesLast)
{
    test::FakeStartup fake;
    TavloAppServices services = fake.services();
    bool delegateFirst = false;
    services.makeCoordinator = [&](QObject* parent) -> SessionCoordinator* {
        delegateFirst = TavloApp::instance() && &TavloApp::instance()->delegate();
        EXPECT_EQ(parent, TavloApp::instance());
        fake.steps << QStringLiteral("coordinator");
        return nullptr;
    };
    TavloApp app(services);
    EXPECT_TRUE(delegateFirst);
    EXPECT_EQ(fake.steps, (QStringList{"coordinator", "launch", "updater", "fonts", "prewarm", "hotkey", "database"}));
    // Nothing of the window's start-up runs before it appears.
    QCoreApplication::processEvents();
    fake.scheduler.advance(10);
    EXPECT_EQ(fake.steps.size(), 7);
}

TEST(AppStartup, TheLaunchIsInTheJournalBeforeAnyWindowExists)
{
    RecordingDiagnosticSink sink;
    test::FakeStartup fake;
    TavloAppServices services = fake.services();
    services.recordLaunch = {};  // the real one
    int windowsAtLaunch = -1;
    services.registerFonts = [&] {
        for (const DiagEvent& event : sink.events(QStringLiteral("app"))) {
            if (event.code == QLatin1String("launch"))
                windowsAtLaunch = int(QGuiApplication::topLevelWindows().size());
        }
    };
    TavloApp app(services);
    EXPECT_EQ(windowsAtLaunch, 0);
}

TEST(AppStartup, StartupTasksRunOnEachAppearanceWithWhatsNewAfterSixTenths)
{
    test::FakeStartup fake;
    TavloApp app(fake.services());
    QStringList ready;
    app.addMainWindowReadyStep([&] { ready << QStringLiteral("ready"); });
    WindowRegistry windows;
    QWidget window;
    windows.registerWindow(QStringLiteral("main"), &window, true, [&] { app.mainWindowShown(); });
    fake.steps.clear();

    const auto appear = [&] {
        windows.openWindow(QStringLiteral("main"));
        QCoreApplication::processEvents();  // the appearance, one turn later
    };
    appear();
    EXPECT_EQ(ready, QStringList{"ready"});
    EXPECT_EQ(fake.cloudSyncStarts, 1);
    // The incident check started; the backup is a task of its own.
    EXPECT_EQ(fake.steps.first(), QStringLiteral("health"));
    QCoreApplication::processEvents();
    EXPECT_EQ(fake.steps, (QStringList{"health", "backup"}));
    fake.scheduler.advance(0.59);
    EXPECT_FALSE(fake.steps.contains(QStringLiteral("whatsnew")));
    fake.scheduler.advance(0.01);
    EXPECT_EQ(fake.steps, (QStringList{"health", "backup", "whatsnew"}));

    // Closed (kept, hidden) and shown again: a reopening.
    window.close();
    QCoreApplication::processEvents();
    fake.steps.clear();
    appear();
    QCoreApplication::processEvents();
    fake.scheduler.advance(0.6);
    EXPECT_EQ(fake.steps, (QStringList{"health", "backup", "whatsnew"}));
    EXPECT_EQ(ready, QStringList{"ready"});
    EXPECT_EQ(fake.cloudSyncStarts, 1);  // once per launch, not per appearance
}

TEST(AppStartup, TheFirstAppearanceMayRunBeforeTheWindowShows)
{
    test::FakeStartup fake;
    TavloApp app(fake.services());
    QStringList ready;
    app.addMainWindowReadyStep([&] { ready << QStringLiteral("ready"); });
    WindowRegistry windows;
    QWidget window;
    windows.registerWindow(QStringLiteral("main"), &window, true, [&] { app.mainWindowShown(); });
    fake.steps.clear();

    // A first launch: the set-up runs while the tour hides the window.
    app.mainWindowAppearingHidden();
    QCoreApplication::processEvents();
    fake.scheduler.advance(0.6);
    EXPECT_EQ(ready, QStringList{"ready"});
    EXPECT_EQ(fake.steps, (QStringList{"health", "backup", "whatsnew"}));
    EXPECT_FALSE(window.isVisible());

    // The tour ends and the window shows: that appearance was counted.
    fake.steps.clear();
    windows.openWindow(QStringLiteral("main"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    fake.scheduler.advance(0.6);
    EXPECT_TRUE(fake.steps.isEmpty());

    // A reopening after a close runs the start-up tasks again.
    window.close();
    QCoreApplication::processEvents();
    windows.openWindow(QStringLiteral("main"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    fake.scheduler.advance(0.6);
    EXPECT_EQ(fake.steps, (QStringList{"health", "backup", "whatsnew"}));
    EXPECT_EQ(ready, QStringList{"ready"});
}

namespace {

// A window that counts the key presses that reach it.
class KeyWindow final : public QWindow {
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

constexpr Qt::KeyboardModifiers kHotMods = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
constexpr quint32 kLockMask = 0x2;

}  // namespace

TEST(DiagHotKey, OnlyTheExactCombinationStartsTheLogAndIsSwallowed)
{
    ASSERT_TRUE(installDiagnosticsHotKey());
    EXPECT_FALSE(installDiagnosticsHotKey());
    KeyWindow window;
    // The key service's monitor comes later and sees every key first (it
    // leaves Command keys to the menus); so does any later monitor.
    AppActivation activation;
    KeyEventService keyService(activation);
    keyService.setMainWindow(&window);
    keyService.startMonitoring(nullptr, nullptr, nullptr, nullptr);
    int monitored = 0;
    EventMonitor keyMonitor({QEvent::KeyPress}, [&](QWindow*, QEvent*) { ++monitored; });

    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 nativeModifiers;
        bool swallowed;
    };
    const Case cases[] = {
        {"Shift held too", Qt::Key_0, kHotMods | Qt::ShiftModifier, 0, false},
        {"Caps Lock on", Qt::Key_0, kHotMods, kLockMask, false},
        {"keypad 0", Qt::Key_0, kHotMods | Qt::KeypadModifier, 0, false},
        {"another key", Qt::Key_9, kHotMods, 0, false},
        {"without Super", Qt::Key_0, Qt::ControlModifier | Qt::AltModifier, 0, false},
        {"Ctrl+Alt+Super+0", Qt::Key_0, kHotMods, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(DiagnosticLogger::shared().isActive());
        window.presses = 0;
        monitored = 0;
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, 19, 0, c.nativeModifiers, QStringLiteral("0"));
        QCoreApplication::sendEvent(&window, &press);
        EXPECT_EQ(monitored, 1);
        EXPECT_EQ(window.presses, c.swallowed ? 0 : 1);
        EXPECT_EQ(DiagnosticLogger::shared().isActive(), c.swallowed);
    }
    // Pressed again while the log runs: swallowed again (the log window
    // comes forward).
    window.presses = 0;
    QKeyEvent again(QEvent::KeyPress, Qt::Key_0, kHotMods, 19, 0, 0, QStringLiteral("0"));
    QCoreApplication::sendEvent(&window, &again);
    EXPECT_EQ(window.presses, 0);
    QCoreApplication::processEvents();
}

// What the start-up's background work freed (decoded word sets, the
// database's opening, the chimes) is handed back once the launch has
// settled, once per launch.
TEST(StartupMemory, FreedMemoryIsHandedBackOnceAfterTheLaunchSettles)
{
    test::FakeStartup fake;
    TavloApp app(fake.services());
    WindowRegistry windows;
    QWidget window;
    windows.registerWindow(QStringLiteral("main"), &window, true, [&] { app.mainWindowShown(); });
    fake.steps.clear();

    app.mainWindowAppearingHidden();
    windows.openWindow(QStringLiteral("main"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    fake.scheduler.advance(TavloApp::kReleaseFreedMemoryDelaySeconds - 0.01);
    EXPECT_FALSE(fake.steps.contains(QStringLiteral("trim"))) << "not while the launch still works";
    fake.scheduler.advance(0.01);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(fake.steps.count(QStringLiteral("trim")), 1);

    // A reopening is no launch.
    window.close();
    QCoreApplication::processEvents();
    windows.openWindow(QStringLiteral("main"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    fake.scheduler.advance(2 * TavloApp::kReleaseFreedMemoryDelaySeconds);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(fake.steps.count(QStringLiteral("trim")), 1);
}

// A session's end (the save, the figures, the results screen's images)
// leaves freed memory behind too: it is handed back on the pool once the
// results have shown a while, once for results shown in quick succession.
TEST(StartupMemory, FreedMemoryIsHandedBackOnceAfterEachSessionsResults)
{
    test::FakeStartup fake;
    UserDefaults defaults;
    AppViewModel screens(defaults);
    TavloAppServices services = fake.services();
    services.screens = &screens;
    std::atomic<int> trims = 0;
    std::atomic<int> onGuiThread = 0;
    services.releaseFreedMemory = [&] {
        ++trims;
        if (QThread::currentThread() == qApp->thread())
            ++onGuiThread;
    };
    TavloApp app(services);
    const double delay = TavloApp::kReleaseAfterResultsDelaySeconds;
    const auto advance = [&](double seconds) {
        fake.scheduler.advance(seconds);
        QThreadPool::globalInstance()->waitForDone();
    };

    screens.setShowResults(true);
    advance(delay / 2);
    // Closed and a short session's results again: the wait starts over.
    screens.setShowResults(false);
    screens.setShowResults(true);
    advance(delay - 0.01);
    EXPECT_EQ(trims, 0) << "not while the session's end still works";
    advance(0.01);
    EXPECT_EQ(trims, 1);

    // Leaving the results hands back nothing more.
    screens.setShowResults(false);
    advance(2 * delay);
    EXPECT_EQ(trims, 1);

    // The next session's results, once more.
    screens.setShowResults(true);
    advance(delay);
    EXPECT_EQ(trims, 2);
    EXPECT_EQ(onGuiThread, 0);
}
