/*
 * Runs the composed app in a test window: key and mouse events go in at the window, the key event
 * service turns them into typing, and the coordinator starts, ends and saves sessions. Time moves
 * by hand, but the end of a session is posted to the event loop and the save passes through
 * background threads, so the tests advance the clock, deliver events and wait for the queues, in
 * that order. The pointer and key sounds are recorders that count what the app asked for. Several
 * suites are aliases of one fixture, which mostly differ in the area they cover.
 */
#include "engine/SessionCoordinator.h"
#include "app/views/SilentKeyView.h"
#include "appmodel/AppViewModel.h"
#include "db/Connection.h"
#include "db/DatabaseManager.h"
#include "db/DatabaseQueue.h"
#include "db/StatisticsStore.h"
#include "engine/KeyEventService.h"
#include "engine/MouseIdleController.h"
#include "engine/OverlayRouter.h"
#include "engine/ResultsViewModel.h"
#include "engine/SessionLifecycleController.h"
#include "engine/TypingSessionViewModel.h"
#include "engine/views/DeleteSessionAlert.h"
#include "keyboard/CharacterResolver.h"
#include "keyboard/KeyboardViewModel.h"
#include "learn/LearnEngine.h"
#include "model/UuidText.h"
#include "platform/AppActivation.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/JobRunner.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"
#include "support/KeyInput.h"
#include "support/TypedStates.h"
#include "text/WordListProvider.h"
#include "window/ChangeHandlers.h"
#include "window/MainWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace tavlo;

namespace {

// The numbers the keyboard's next-key set and the layout's reverse lookup also use. They name keys
// and not characters: the selected layout decides what a key types.
enum : quint16 {
    kA = 0,
    kH = 4,
    kE = 14,
    kR = 15,
    kT = 17,
    kI = 34,
    kSpace = 49,
    kGrave = 50,
    kReturn = 36,
    kDelete = 51,
    kEscape = 53
};

// The app's composition as main() builds it: the coordinator, then the main
// window with its silent key view and the change handlers, then the window
// handed over and the set-up run. Background refills are held and time is manual. Unless a test
// asks for the real text source, the engine then reads a scripted text.
class CoordinatorTest : public ::testing::Test {
protected:
    explicit CoordinatorTest(bool scriptedText = true)
    {
        // Past the mode introductions, which take no typing.
        app.setHasSeenPracticeOnboarding(true);
        app.setHasSeenLearnOnboarding(true);
        TypingSessionViewModel& engine = coordinator->sessionViewModel();
        // This runner drops the jobs it is given, so no refill can change the text behind a test's
        // back.
        engine.setBackgroundRunner(JobRunner([](TaskPriority, std::function<void()>) {}));
        silentView = new SilentKeyView(window.centralWidget());
        changeHandlers = ChangeHandlers::forCoordinator(*coordinator, &window);
        // Qt creates the native window when the widget is shown. Before that windowHandle() is
        // null, and both the key event service and the key driver need it.
        window.show();
        coordinator->keyEventService().setMainWindow(window.windowHandle());
        coordinator->setup();
        if (scriptedText) {
            // The outer function is called when a text is prepared and counts that; the inner one
            // yields the text. The tests use the count to see that a fresh text was asked for.
            engine.prepareGenerator = [this] {
                ++prepareCalls;
                return [] { return QStringLiteral("hi there "); };
            };
            // The set-up ran with the real source, so the scripted text comes in just with this
            // new preparation.
            coordinator->prepareFreshText();
        }
        keys.setWindow(window.windowHandle());
    }
    // A layout or language change reads the learn track's history on the
    // database queue; the app's quit waits for it, and so does a test.
    ~CoordinatorTest() override { DatabaseQueue::pool().waitForDone(); }

    TypingSessionViewModel& engine() { return coordinator->sessionViewModel(); }
    KeyboardViewModel& keyboard() { return coordinator->keyboardViewModel(); }
    const KeyEventCallbacks& callbacks() { return coordinator->keyEventService().callbacks(); }
    // What the learn engine kept of the keystrokes: the learn session's
    // count, its correct ones, and the letters with a pending practice record.
    QString learnTrace() const
    {
        const LearnEngine& learn = coordinator->learnEngine();
        // value() gives an empty map for a track with no pending record, so the trace then ends in
        // the blank after the counts, as in "1/2 ".
        const QStringList practiced = learn.practiceEMAOverrides().value(learn.trackKey()).keys();
        return QStringLiteral("%1/%2 %3")
            .arg(learn.session().correctCount)
            .arg(learn.session().keystrokeCount)
            .arg(practiced.join(QString()));
    }

    void mouse(QEvent::Type type, Qt::MouseButton button = Qt::LeftButton, QWindow* target = nullptr)
    {
        // Follows Qt's convention: a press lists its button among those held, a release no longer
        // does, and a move names no button.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QMouseEvent event(type, QPointF(40, 40), QPointF(40, 40), type == QEvent::MouseMove ? Qt::NoButton : button,
                          buttons, Qt::NoModifier);
        // sendEvent delivers before it returns, so a test can check the pointer on the next line.
        QCoreApplication::sendEvent(target ? target : window.windowHandle(), &event);
    }

    // Order matters here: the scheduler takes the clock, and the coordinator holds pointers to the
    // services above it, so it must be built after them and destroyed before them.
    ManualClock clock;
    ManualScheduler scheduler{clock};
    UserDefaults defaults;
    test::CountingPointer pointer;
    test::RecordingClicks clicks;
    AppActivation activation;
    std::unique_ptr<SessionCoordinator> coordinator = std::make_unique<SessionCoordinator>(
        AppViewModelServices{}, SessionCoordinatorServices{.defaults = &defaults,
                                                           .scheduler = &scheduler,
                                                           .activation = &activation,
                                                           .pointer = &pointer,
                                                           .sounds = &clicks});
    // A reference into the coordinator. Tests that reset the coordinator must not use it
    // afterwards, nor `engine()` or `keyboard()`.
    AppViewModel& app = *coordinator->appViewModel();
    MainWindow window;
    // Owned by Qt through its parent, the window's central widget; the test must not delete it.
    SilentKeyView* silentView = nullptr;
    ChangeHandlers* changeHandlers = nullptr;
    test::KeyDriver keys;
    int prepareCalls = 0;
};

// The same composition with the real text source.
class CoordinatorCoreComposition : public CoordinatorTest {
protected:
    CoordinatorCoreComposition() : CoordinatorTest(false) {}
};

using SessionCoordinatorTest = CoordinatorTest;
// On the app's own database in the test's TAVLO_HOME and the app's
// background pool.
using SessionSaveIntegration = CoordinatorTest;
using ResultsViewModelComposition = CoordinatorTest;
using KeyEventBinderTest = CoordinatorTest;
using MouseIdleTest = CoordinatorTest;
using DeleteResultComposition = CoordinatorTest;
using SessionEndToEnd = CoordinatorTest;

TEST_F(CoordinatorCoreComposition, TypingTheFirstLettersOfTheSelectedWordSetRunsASession)
{
    // The text is drawn from the selected set.
    const std::optional<WordSet> set = WordListProvider::loadWordSet(app.selectedWordSetId());
    // Asserted, since everything below looks words up in this set.
    ASSERT_TRUE(set);
    const QSet<QString> setWords(set->words.begin(), set->words.end());
    QString text;
    for (const TypingCharacter& c : engine().characters())
        text += c.character;
    ASSERT_GE(text.size(), 800);
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
        ASSERT_TRUE(setWords.contains(word)) << word.toStdString();

    // Typed through the keys the layout names for the first two characters.
    const auto resolver = coordinator->keyEventService().characterResolver();
    ASSERT_TRUE(resolver);
    const auto keyOf = [&](qsizetype index) {
        // Looks up the key for a character the way the layout defines it, so the test holds for
        // whatever text was drawn. It requires a stroke without a dead key or Option. A failed
        // lookup marks the test as failed and goes on with code 0.
        const CharacterResolver::ReverseInfo* stroke =
            resolver->reverseEntry(engine().characters().at(index).character);
        EXPECT_TRUE(stroke && stroke->isDirect() && !stroke->needsOption);
        return stroke ? stroke->keyCode : quint16(0);
    };
    const quint16 first = keyOf(0);
    const quint16 second = keyOf(1);
    // The silent view must hold the focus, or typed keys would land in another widget.
    EXPECT_EQ(window.focusWidget(), silentView);
    EXPECT_EQ(keyboard().nextKeyCodes(), KeyCodeSet{first});

    keys.tap(first);
    EXPECT_TRUE(app.isSessionActive());
    EXPECT_TRUE(engine().isRunning());
    EXPECT_EQ(engine().totalDuration(), app.selectedDuration());
    // Changes are gathered and handled later; flushing runs the handlers now, so the keyboard can
    // be checked without waiting for the event loop.
    changeHandlers->dispatcher().flushNow();  // the cursor moved
    EXPECT_EQ(keyboard().nextKeyCodes(), KeyCodeSet{second});

    keys.tap(second);
    // Two correct characters, then the cursor on the third, with the fourth still to come.
    EXPECT_EQ(test::typedStates(engine(), 4), "cc^.");
    EXPECT_EQ(engine().correctCharCount(), 2);
    // A tap is a press and a release, so each key leaves a "d" and a "u" entry with its code.
    EXPECT_EQ(clicks.log, (QStringList{QStringLiteral("d%1").arg(first), QStringLiteral("u%1").arg(first),
                                       QStringLiteral("d%1").arg(second), QStringLiteral("u%1").arg(second)}));
    EXPECT_TRUE(coordinator->isTypingActive());
    // `hides` counts the requests and `hidden` tells the present state. The second key must not
    // hide the pointer again, or a single show would no longer balance it.
    EXPECT_EQ(pointer.hides, 1);
    EXPECT_EQ(pointer.hidden, 1);
}

TEST_F(ResultsViewModelComposition, TheCoordinatorKeepsOneResultsModelShowingTheSample)
{
    ResultsViewModel& results = coordinator->resultsViewModel();
    EXPECT_EQ(results.result(), SessionResult::sample());
    // Its first day is the coordinator's now.
    EXPECT_EQ(results.referenceDate(), clock.nowDate());
}

TEST_F(SessionCoordinatorTest, ASessionWhoseClockRunsOutLetsTheNextKeyStartAnother)
{
    keys.tap(kH);
    // The clock reaches the end here, but the finish is only queued; the session is wound up when
    // events are processed.
    scheduler.advance(60);
    QCoreApplication::processEvents();  // the queued finish: one key does not count
    EXPECT_FALSE(engine().isRunning());
    EXPECT_FALSE(app.isSessionActive());
    EXPECT_FALSE(coordinator->isTypingActive());
    EXPECT_EQ(pointer.hidden, 0);
    EXPECT_FALSE(app.showResults());

    keys.tap(kI);
    EXPECT_TRUE(app.isSessionActive());
    EXPECT_TRUE(engine().isRunning());
    // The new session gets its full 60 seconds and nothing is left over from the one that ran out.
    EXPECT_EQ(engine().timeRemaining(), 60);
    EXPECT_EQ(pointer.hidden, 1);
}

TEST_F(SessionSaveIntegration, AFifteenSecondSessionTypedWithKeysEndsOnTheResultsWithItsRowInTheDatabase)
{
    app.setSelectedDuration(15);
    // The spy is attached before typing starts so that it cannot miss the signal.
    QSignalSpy saved(&coordinator->lifecycle(), &SessionLifecycleController::resultSaved);
    for (const quint16 key : {kH, kI, kSpace, kT, kH, kE, kR, kE, kSpace, kH, kI, kSpace, kT, kA})
        keys.tap(key);
    ASSERT_TRUE(app.isSessionActive());
    ASSERT_EQ(engine().totalDuration(), 15);
    // The text repeats "hi there ", so the fourteenth character is an h. The last key typed is an
    // a, which leaves 13 correct and 1 wrong.
    ASSERT_EQ(engine().correctCharCount(), 13);

    scheduler.advance(15);
    QCoreApplication::sendPostedEvents();  // the finish, queued by the clock
    EXPECT_TRUE(app.showResults());
    EXPECT_FALSE(app.isSessionActive());
    // The result has its id as soon as it is shown, before the save has finished; the row is found
    // by it later.
    const QUuid id = coordinator->resultsViewModel().result().id;

    // The save may wait for earlier writes of the database's queue first.
    for (int round = 0; round < 4 && saved.isEmpty(); ++round) {
        // A round waits for the background pool, then the database queue, then delivers what they
        // posted to this thread. The signal arrives by the last step, so waiting for the threads
        // alone would not be enough.
        QThreadPool::globalInstance()->waitForDone();
        DatabaseQueue::pool().waitForDone();
        QCoreApplication::sendPostedEvents();
    }
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().at(1), true);

    const std::shared_ptr<DatabaseWriter> db = DatabaseManager::provider()();
    EXPECT_EQ(db->path(), AppPaths::applicationSupportDir() + QStringLiteral("/tavlo.db"));
    // Joins the columns into one text and reads the whole table, which also proves that no other
    // row was written. Speed counts five characters as a word: 13 / 5 = 2.6 words in a quarter of
    // a minute is 10.4, stored as 10. Accuracy is 13 / 14 = 92.86.
    const QStringList rows = db->read([&](Connection& c) {
        return c.fetchTexts(QStringLiteral("SELECT profileId || ' ' || wpm || ' ' || printf('%.2f', accuracy) || ' ' "
                                           "|| correctChars || ' ' || incorrectChars || ' ' || targetDuration || ' ' "
                                           "|| wordSetId || ' ' || cancelled FROM sessions"));
    });
    // 13 of 14 keys right in 15 s.
    EXPECT_EQ(rows, QStringList{QStringLiteral("default 10 92.86 13 1 15 en_200 0")});
    // Looks the row up by its id as well, which ties it to the result on screen.
    EXPECT_EQ(db->read([&](Connection& c) {
        return c.fetchValue(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE id = ?"), {id})->toInteger();
    }),
              1);
}

TEST_F(SessionEndToEnd, TheShownWindowsSetUpRunsOnceAndATypedSessionIsSavedAndCounted)
{
    ASSERT_TRUE(coordinator->isSetUp());
    app.setSelectedDuration(15);
    // Here the fourteenth key is the expected h, so this session has no mistakes.
    for (const quint16 key : {kH, kI, kSpace, kT, kH, kE, kR, kE, kSpace, kH, kI, kSpace, kT, kH})
        keys.tap(key);
    ASSERT_TRUE(app.isSessionActive());
    ASSERT_EQ(engine().totalDuration(), 15);
    scheduler.advance(15);
    QCoreApplication::sendPostedEvents();  // the finish, queued by the clock
    EXPECT_FALSE(app.isSessionActive());
    ASSERT_TRUE(app.showResults());
    const QUuid id = coordinator->resultsViewModel().result().id;
    // The save, then the day's figures read once it reported.
    for (int round = 0; round < 2; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        DatabaseQueue::pool().waitForDone();
        QCoreApplication::sendPostedEvents();
    }

    const std::shared_ptr<DatabaseWriter> db = DatabaseManager::provider()();
    EXPECT_EQ(db->read([&](Connection& c) {
        return c.fetchTexts(QStringLiteral("SELECT profileId FROM sessions WHERE id = ?"), {id});
    }),
              QStringList{AppSettings::activeProfileId(defaults)});
    const QString folder = coordinator->statisticsStore().sessionsURL();
    const QString name = DatabaseUuid::toStored(id);
    // The keystroke file is named after the id in the form the database stores, and may have
    // either extension.
    EXPECT_TRUE(QFile::exists(folder + "/" + name + ".tvl") || QFile::exists(folder + "/" + name + ".json"));
    EXPECT_EQ(coordinator->resultsViewModel().sessionsToday(), 1);
    EXPECT_GT(coordinator->resultsViewModel().todayTotalTime(), 0);
}

TEST_F(DeleteResultComposition, CtrlBackspaceOnTheResultsAsksAndThenDeletesTheRow)
{
    // Puts the real dialog in place, because this test looks at its texts and buttons.
    coordinator->setConfirmDeleteAlert(std::make_unique<DeleteSessionAlert>(&window));
    app.setSelectedDuration(15);
    for (const quint16 key : {kH, kI, kSpace, kT, kH, kE, kR, kE, kSpace, kH, kI, kSpace, kT})
        keys.tap(key);
    scheduler.advance(15);
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(app.showResults());
    const QUuid id = coordinator->resultsViewModel().result().id;
    const auto settle = [] {
        for (int round = 0; round < 4; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::sendPostedEvents();
        }
    };
    settle();
    // Counts by id, so 1 means the session is still stored and 0 that it was deleted.
    const auto rows = [&] {
        return DatabaseManager::provider()()->read([&](Connection& c) {
            return c.fetchValue(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE id = ?"), {id})->toInteger();
        });
    };
    ASSERT_EQ(rows(), 1);

    // What the alert shows; Cancel.
    QStringList seen;
    // The dialog blocks inside the key tap below, so the look at it is queued first and runs from
    // the dialog's own event loop. Queued after the tap, it would never run while the dialog is
    // open.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen << box->text() << (box->checkBox()->isChecked() ? "checked" : "unchecked");
        QAbstractButton* remove = nullptr;
        QAbstractButton* cancel = nullptr;
        // Whatever does not have the accept role counts as Cancel, so this expects a dialog with
        // two buttons.
        for (QAbstractButton* button : box->buttons())
            (box->buttonRole(button) == QMessageBox::AcceptRole ? remove : cancel) = button;
        if (!remove || !cancel)
            return;
        // Compares the left edges inside the dialog, so the order is the one on screen and not the
        // one in the button list.
        seen << remove->text()
                    + (remove->mapTo(box, QPoint()).x() < cancel->mapTo(box, QPoint()).x() ? " before " : " after ")
                    + cancel->text();
        // Adds an entry even when the default is another button, so the list has four entries
        // whenever the dialog was examined, and a wrong default shows in its own check.
        seen << (static_cast<QAbstractButton*>(box->defaultButton()) == remove ? "Remove is the default" : "");
        cancel->click();
    });
    keys.tap(kDelete, Qt::ControlModifier);
    ASSERT_EQ(seen.size(), 4) << "the alert showed";
    EXPECT_EQ(seen.at(0), QStringLiteral("Delete this session?"));
    EXPECT_EQ(seen.at(1), QStringLiteral("unchecked"));
    EXPECT_EQ(seen.at(2), QStringLiteral("Remove before Cancel"));
    EXPECT_EQ(seen.at(3), QStringLiteral("Remove is the default"));
    EXPECT_TRUE(app.showResults()) << "Cancel keeps the session";
    // Waits although nothing should happen: a deletion started by mistake would still be on its
    // way, and the row would be counted too early.
    settle();
    EXPECT_EQ(rows(), 1);

    // With the question switched off the tap deletes at once. No timer is waiting to close a
    // dialog this time, so one that appeared would block the test.
    defaults.setBool(QStringLiteral("skipDeleteResultConfirmation"), true);
    keys.tap(kDelete, Qt::ControlModifier);
    EXPECT_FALSE(app.showResults());
    settle();
    EXPECT_EQ(rows(), 0);
}

TEST_F(SessionCoordinatorTest, DeleteAtTheStartEndsTheSession)
{
    keys.tap(kH);
    // This takes back the h and leaves the session running at index 0. The next Delete finds
    // nothing to remove, and that is what ends it.
    keys.tap(kDelete);
    EXPECT_TRUE(app.isSessionActive());
    keys.tap(kDelete);
    EXPECT_FALSE(app.isSessionActive());
    EXPECT_FALSE(engine().isRunning());
    EXPECT_EQ(pointer.hidden, 0);
}

TEST_F(SessionCoordinatorTest, ReturnAndEscapeCloseScreensEndSessionsAndPrepareText)
{
    app.setShowResults(true);
    keys.tap(kReturn);
    EXPECT_FALSE(app.showResults());

    app.setShowProfile(true);
    keys.tap(kEscape);
    EXPECT_FALSE(app.showProfile());

    // The built-in layout stands in for one the app lacks; its grave key is
    // a dead key.
    app.setSelectedLogicalLayoutId(QStringLiteral("no_such_layout"));
    keys.tap(kH);
    keys.tap(kGrave);
    // The dead key waits for a second key, which sets up the later check that Escape drops it.
    ASSERT_EQ(coordinator->keyEventService().pendingDeadKey(), QStringLiteral("`"));
    const int loads = prepareCalls;
    keys.tap(kReturn);  // nothing during a session
    EXPECT_TRUE(app.isSessionActive());
    keys.tap(kEscape);  // cancels, with a fresh text
    EXPECT_FALSE(app.isSessionActive());
    EXPECT_FALSE(engine().isRunning());
    EXPECT_EQ(pointer.hidden, 0);
    // Asks for more loads and not for an exact number: what matters is that cancelling brought a
    // fresh text.
    EXPECT_GT(prepareCalls, loads);
    EXPECT_FALSE(app.showResults());

    const int cancelLoads = prepareCalls;
    keys.tap(kEscape);  // no session: a fresh text
    EXPECT_GT(prepareCalls, cancelLoads);
    // After Escape nothing carries over: the cursor is at the start, no dead key is waiting, and
    // the keyboard points at the h of the scripted text.
    EXPECT_EQ(engine().currentIndex(), 0);
    EXPECT_EQ(coordinator->keyEventService().pendingDeadKey(), std::nullopt);
    EXPECT_EQ(keyboard().nextKeyCodes(), KeyCodeSet{kH});
}

TEST_F(SessionCoordinatorTest, TheSelectedLayoutReachesTheKeyboardAndTheKeyInput)
{
    const auto resolver = coordinator->keyEventService().characterResolver();
    ASSERT_TRUE(resolver);
    EXPECT_TRUE(keyboard().layout().id().endsWith("_ansi"));

    app.setPhysicalLayout(PhysicalLayout::iso);
    changeHandlers->dispatcher().flushNow();
    EXPECT_TRUE(keyboard().layout().id().endsWith("_iso"));
    // A change of physical layout gives the key input another resolver and does not alter the one
    // in use, so a resolver fetched earlier must not be kept across a layout change.
    EXPECT_NE(coordinator->keyEventService().characterResolver(), resolver);

    // A layout the provider lacks types with the built-in one.
    app.setSelectedLogicalLayoutId(QStringLiteral("missing"));
    changeHandlers->dispatcher().flushNow();
    keys.tap(kH);
    EXPECT_EQ(engine().correctCharCount(), 1);
}

TEST_F(SessionCoordinatorTest, CtrlShortcutsReachTheMenusAndOtherKeysStayWithTheSilentView)
{
    auto* quit = new QAction(&window);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // A shortcut on a plain letter would take that letter away from typing. The test gives the
    // window one to prove that it does not fire.
    auto* plain = new QAction(&window);
    plain->setShortcut(QKeySequence(Qt::Key_K));
    window.addAction(quit);
    window.addAction(plain);
    QSignalSpy quitSpy(quit, &QAction::triggered);
    QSignalSpy plainSpy(plain, &QAction::triggered);
    // Qt fires window shortcuts just in the active window, and the activation arrives through the
    // event loop. Without it the Ctrl+Q check would fail for the wrong reason.
    window.activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &window);

    QTest::keyClick(window.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(window.windowHandle(), Qt::Key_K);
    EXPECT_EQ(quitSpy.count(), 1);
    EXPECT_EQ(plainSpy.count(), 0);
    EXPECT_EQ(QApplication::focusWidget(), silentView);
    // Qt's test clicks carry no scan code: the key input never sees them.
    EXPECT_TRUE(clicks.log.isEmpty());
}

TEST_F(KeyEventBinderTest, ACharacterOnTheStatisticsScreenClosesItAndStartsASession)
{
    app.setShowProfile(true);
    // Called directly, without a key event, so the test shows what the callback does by itself: it
    // closes the statistics and starts the session in one go.
    callbacks().onCharacterTyped();
    EXPECT_FALSE(app.showProfile());
    EXPECT_TRUE(app.isSessionActive());

    // Not while results show, nor a second time.
    app.endSession();
    app.setShowResults(true);
    callbacks().onCharacterTyped();
    EXPECT_FALSE(app.isSessionActive());
}

TEST_F(KeyEventBinderTest, TypingHidesThePointerOnlyOffTheResultsScreen)
{
    app.setShowResults(true);
    callbacks().onTypingKeyDown();
    // On the results the user needs the pointer for the buttons, so a key there neither hides it
    // nor counts as typing.
    EXPECT_FALSE(coordinator->isTypingActive());
    EXPECT_EQ(pointer.hides, 0);

    app.setShowResults(false);
    callbacks().onTypingKeyDown();
    callbacks().onTypingKeyDown();
    EXPECT_TRUE(coordinator->isTypingActive());
    EXPECT_EQ(pointer.hides, 1);
}

TEST_F(KeyEventBinderTest, CommandDeleteBelongsToTheResultsScreenWhenItShows)
{
    keys.tap(kH);
    keys.tap(kI);
    // The return value tells the key input whether the results took the key. False leaves it to
    // the text, where it removes the typed "hi" and takes the cursor from 2 to 0.
    EXPECT_FALSE(callbacks().onCmdDeletePressed());
    keys.tap(kDelete, Qt::ControlModifier);
    EXPECT_EQ(engine().currentIndex(), 0);

    keys.tap(kH);
    app.setShowResults(true);
    EXPECT_TRUE(callbacks().onCmdDeletePressed());
    keys.tap(kDelete, Qt::ControlModifier);
    // The results took the key, so the h typed before them is still there.
    EXPECT_EQ(engine().currentIndex(), 1);
    EXPECT_FALSE(callbacks().isInputBlocked());
}

TEST_F(KeyEventBinderTest, KeystrokesGoToTheLearnEngineByMode)
{
    // Each case adds to what the one engine kept before it.
    struct Case {
        AppMode mode;
        bool smartDrill;
        const char* trace;
    };
    // In learn mode the counts rise to 1 right of 2. A smart drill leaves them and records the
    // letters h and x, the first argument of each call, not the i. Plain practice adds nothing, so
    // the trace repeats.
    const Case cases[] = {
        {AppMode::learn, false, "1/2 "},
        {AppMode::practice, true, "1/2 hx"},
        {AppMode::practice, false, "1/2 hx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.rawValue().toStdString());
        app.setMode(c.mode);
        app.setSmartDrillEnabled(c.smartDrill);
        callbacks().onKeystrokeRecorded(QStringLiteral("h"), QStringLiteral("h"), true, QStringLiteral("i"));
        callbacks().onKeystrokeRecorded(QStringLiteral("x"), QStringLiteral("i"), false, std::nullopt);
        EXPECT_EQ(learnTrace(), QString::fromLatin1(c.trace));
    }
    // Through a real key in learn mode: 60 seconds, a new learn session,
    // and the keystroke recorded in it.
    app.setMode(AppMode::learn);
    // Starting a learn session resets its counts, so this key makes 1/1 and not 2/3, while the
    // letters waiting from the drill stay.
    keys.tap(kH);
    EXPECT_EQ(engine().totalDuration(), SessionLifecycleController::kLearnDuration);
    EXPECT_EQ(learnTrace(), QStringLiteral("1/1 hx"));
}

TEST_F(KeyEventBinderTest, CallbacksOfAGoneCoordinatorDoNothing)
{
    // Copied, because `callbacks()` returns a reference into the service that goes away with the
    // coordinator. The copies must notice that themselves and answer false where a value is
    // wanted.
    const KeyEventCallbacks kept = callbacks();
    coordinator.reset();
    kept.onTypingKeyDown();
    kept.onCharacterTyped();
    kept.onEnterPressed();
    kept.onEscPressed();
    kept.onArrowPressed(true);
    kept.onKeystrokeRecorded(QStringLiteral("a"), QStringLiteral("a"), true, std::nullopt);
    EXPECT_FALSE(kept.onCmdDeletePressed());
    EXPECT_FALSE(kept.isInputBlocked());
    EXPECT_EQ(pointer.hides, 0);
}

TEST_F(MouseIdleTest, ARunOfKeysHidesThePointerOnceAndOneMoveShowsIt)
{
    keys.tap(kH);
    keys.tap(kI);
    keys.tap(kA);
    EXPECT_EQ(pointer.hides, 1);
    mouse(QEvent::MouseMove);
    EXPECT_EQ(pointer.hidden, 0);
    EXPECT_FALSE(coordinator->isTypingActive());
    mouse(QEvent::MouseMove);
    // The second move finds the pointer visible and must not show it again; hides and shows stay
    // in pairs.
    EXPECT_EQ(pointer.shows, 1);
}

TEST_F(MouseIdleTest, DuringASessionThePointerHidesAgainAfterTwoStillSeconds)
{
    keys.tap(kH);
    mouse(QEvent::MouseMove);
    // The press comes 1.5 s after the move and starts the two seconds anew. At 1.9 s after it, 3.4
    // s after the move, the pointer is still visible; the last 0.1 s completes the wait and makes
    // the second hide.
    scheduler.advance(1.5);
    mouse(QEvent::MouseButtonPress);  // restarts the wait
    mouse(QEvent::MouseButtonRelease);
    scheduler.advance(1.9);
    EXPECT_EQ(pointer.hidden, 0);
    scheduler.advance(0.1);
    EXPECT_EQ(pointer.hidden, 1);
    EXPECT_TRUE(coordinator->isTypingActive());
    EXPECT_EQ(pointer.hides, 2);
}

TEST_F(MouseIdleTest, AfterTheSessionThePointerStaysVisible)
{
    keys.tap(kH);
    mouse(QEvent::MouseMove);
    keys.tap(kEscape);  // ends the session; its re-hide is cancelled
    scheduler.advance(5);
    EXPECT_EQ(pointer.hidden, 0);

    // A move once the session is over starts no re-hide either.
    mouse(QEvent::MouseMove);
    scheduler.advance(5);
    EXPECT_EQ(pointer.hidden, 0);
    // Nothing is left on the scheduler, neither a pending hide nor a tick of the ended session.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(MouseIdleTest, OnlyTheLeftButtonCountsButEveryWindowDoes)
{
    keys.tap(kH);
    mouse(QEvent::MouseButtonPress, Qt::RightButton);
    // A right click leaves the pointer hidden, so it is still hidden when the left click comes and
    // the next check tests that click alone.
    EXPECT_EQ(pointer.hidden, 1);

    QWindow other;
    // The event goes to a window the coordinator was never given, so the watch has to cover the
    // application and not just the main window.
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, &other);
    EXPECT_EQ(pointer.hidden, 0);
}

TEST_F(MouseIdleTest, ACoordinatorGoneWhileThePointerIsHiddenShowsIt)
{
    keys.tap(kH);
    ASSERT_EQ(pointer.hidden, 1);
    coordinator.reset();
    // The coordinator must undo its own hide when it goes, or the pointer would stay hidden with
    // nothing left to bring it back. That is the one show counted below.
    EXPECT_EQ(pointer.hidden, 0);
    mouse(QEvent::MouseMove);  // no monitor left
    EXPECT_EQ(pointer.shows, 1);
}

}  // namespace
