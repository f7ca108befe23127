/*
 * Plays one short practice session through the whole app, from tapped keys to the stored row. Keys
 * reach a real window, the engine scores them, and the manual scheduler runs the clock out. The
 * lifecycle then queues the finish, shows the results and hands the row to the thread pool. Each
 * stage is waited for before it is checked, and the database is read back through the app's own
 * provider, by the id the results show.
 */
#include "app/views/SilentKeyView.h"
#include "db/Connection.h"
#include "db/DatabaseManager.h"
#include "engine/ResultsViewModel.h"
#include "engine/SessionCoordinator.h"
#include "engine/SessionLifecycleController.h"
#include "engine/TypingSessionViewModel.h"
#include "keyboard/KeyEventService.h"
#include "platform/AppActivation.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "settings/AppViewModel.h"
#include "support/KeyInput.h"
#include "ui/MainWindow.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <memory>

using namespace tavlo;

namespace {

// The macOS virtual key codes, which name keys by position, so these letters hold for a QWERTY
// layout.
enum : quint16 { kA = 0, kE = 14, kR = 15, kT = 17, kH = 4, kI = 34, kSpace = 49 };

// The app's composition as main() builds it, on the app's own database in
// the test's TAVLO_HOME and the app's background pool; only the clock is
// manual and the text scripted.
TEST(SessionSaveIntegration, AFifteenSecondSessionTypedWithKeysEndsOnTheResultsWithItsRowInTheDatabase)
{
    ManualClock clock;
    ManualScheduler scheduler{clock};
    UserDefaults defaults;
    test::CountingPointer pointer;
    test::RecordingClicks clicks;
    AppActivation activation;
    // Takes plain pointers to the locals above, so those must outlive the coordinator.
    auto coordinator = std::make_unique<SessionCoordinator>(
        AppViewModelServices{}, SessionCoordinatorServices{.defaults = &defaults,
                                                           .scheduler = &scheduler,
                                                           .activation = &activation,
                                                           .pointer = &pointer,
                                                           .sounds = &clicks});
    AppViewModel& app = *coordinator->appViewModel();
    TypingSessionViewModel& engine = coordinator->sessionViewModel();
    // Drops the request without running the generator or the callback, so no text made in the
    // background can replace the scripted one.
    engine.setBackgroundRunner(
        [](QObject*, TypingSessionViewModel::TextGenerator, std::function<void(QString)>) { return BackgroundTask(); });
    MainWindow window;
    new SilentKeyView(window.centralWidget());
    window.show();
    coordinator->keyEventService().setMainWindow(window.windowHandle());
    coordinator->setup();
    engine.prepareGenerator = [] { return [] { return QStringLiteral("hi there "); }; };
    coordinator->prepareFreshText();
    app.setSelectedDuration(15);
    QSignalSpy saved(&coordinator->lifecycle(), &SessionLifecycleController::resultSaved);

    test::KeyDriver keys;
    keys.setWindow(window.windowHandle());
    // The first tap also starts the session. The text repeats, so the keys "hi there hi ta" meet
    // "hi there hi th": 13 right, and the last one wrong.
    for (const quint16 key : {kH, kI, kSpace, kT, kH, kE, kR, kE, kSpace, kH, kI, kSpace, kT, kA})
        keys.tap(key);
    ASSERT_TRUE(app.isSessionActive());
    ASSERT_EQ(engine.totalDuration(), 15);
    ASSERT_EQ(engine.correctCharCount(), 13);

    scheduler.advance(15);
    QCoreApplication::sendPostedEvents();  // the finish, queued by the clock
    EXPECT_TRUE(app.showResults());
    EXPECT_FALSE(app.isSessionActive());
    const SessionResult result = coordinator->resultsViewModel().result();
    EXPECT_EQ(result.correctChars, 13);
    EXPECT_EQ(result.incorrectChars, 1);

    // The order matters: the pool must finish the save before its posted result can be delivered
    // here.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().at(1), true);

    const std::shared_ptr<DatabaseWriter> db = DatabaseManager::provider()();
    EXPECT_EQ(db->path(), AppPaths::applicationSupportDir() + QStringLiteral("/tavlo.db"));
    // At five characters a word, 13 characters are 2.6 words in a quarter minute, 10.4 a minute,
    // stored as 10.
    const QStringList rows = db->read([&](Connection& c) {
        return c.fetchTexts(QStringLiteral("SELECT profileId || ' ' || wpm || ' ' || printf('%.2f', accuracy) || ' ' "
                                           "|| correctChars || ' ' || incorrectChars || ' ' || targetDuration || ' ' "
                                           "|| wordSetId || ' ' || cancelled FROM sessions WHERE id = ?"),
                            {result.id});
    });
    // 13 of 14 keys right in 15 s.
    EXPECT_EQ(rows, QStringList{QStringLiteral("default 10 92.86 13 1 15 en_200 0")});
    // Counts without the id, so a second save under another id would show.
    EXPECT_EQ(db->read([](Connection& c) { return c.fetchValue(QStringLiteral("SELECT COUNT(*) FROM sessions"))->toInteger(); }),
              1);
    // Ends the coordinator while the window it was given still exists; left to scope, the window
    // would go first.
    coordinator.reset();
}

}  // namespace
