// A practice session typed into the main window as native key events on the
// real coordinator, ended by the clock, stored, and shown on the results
// screen.
#include "engine/LifecycleFixture.h"
#include "engine/OverlayRouter.h"
#include "keyboard/NativeKeyMap.h"
#include "platform/AccessibilityPrefs.h"
#include "support/TempHome.h"
#include "window/CentreStage.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/results/ResultsChartSection.h"
#include "window/results/ResultsFigureViews.h"
#include "window/results/ResultsView.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Both enum values and layout lookups in press() end up as the key code that
// NativeKeyMap::evdevForKeyCode takes, so this number must stay in that numbering.
enum : quint16 { kSpace = 49 };

// The member order matters on the way out: members are destroyed in reverse, so the window goes
// before the temporary home declared above it. The root pointer is set from installContentView in
// the constructor.
class ResultsEndToEnd : public LifecycleFixture {
protected:
    ResultsEndToEnd()
    {
        AccessibilityPrefs::shared().setReduceMotion(true);
        makeLifecycle();
        app().setHasSeenLearnOnboarding(true);
        app().setHasSeenPracticeOnboarding(true);
        app().setMode(AppMode::practice);
        app().setSelectedDuration(15);
        root = window.installContentView(*coordinator, {});
        window.resize(1150, 800);
        window.show();
        QApplication::processEvents();
        EXPECT_TRUE(coordinator->isSetUp());
        useText(QStringLiteral("hello world "));
    }
    // The body of a destructor runs before the members and the base fixture are torn down, so the
    // window is hidden while the coordinator it was given still exists.
    ~ResultsEndToEnd() override { window.hide(); }

    // The key of `character` pressed and released as the window system
    // sends it: an XKB keycode (evdev + 8) and no Qt key.
    void press(const QString& character)
    {
        const KeyboardLayoutDefinition& layout = coordinator->keyboardViewModel().layout();
        // Space bypasses the layout lookup. Any other character must sit on exactly one key, since
        // the first code of the set is taken. A failed ASSERT here leaves press() but not the
        // calling test.
        const QSet<quint16> codes = character == u" " ? QSet<quint16>{kSpace} : layout.keyCodes({character});
        ASSERT_EQ(codes.size(), 1) << qPrintable(character);
        const std::optional<quint32> evdev = NativeKeyMap::evdevForKeyCode(*codes.begin());
        ASSERT_TRUE(evdev);
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            // An evdev code of 57 would go out as scan code 65. The event is sent to the window
            // handle, so the window must have been shown first.
            QKeyEvent event(type, Qt::Key_unknown, Qt::NoModifier, *evdev + 8, 0, 0, character);
            QCoreApplication::sendEvent(window.windowHandle(), &event);
        }
    }

    TempHome home;
    MainWindow window;
    ContentView* root = nullptr;
};

}  // namespace

TEST_F(ResultsEndToEnd, TypedSessionIsStoredAndShownWithItsFigures)
{
    // 130 right keys, one every tenth of a second.
    for (int i = 0; i < 130; ++i) {
        // The engine is asked before each key, so the loop types correctly whatever text was
        // prepared.
        const std::optional<QString> expected = engine().expectedCharacter();
        ASSERT_TRUE(expected) << i;
        press(*expected);
        scheduler.advance(0.1);
    }
    // 130 steps of 0.1 s make 13 s, still short of the 15 s limit.
    ASSERT_TRUE(app().isSessionActive());
    // The clock runs past 15 s in small steps, so the finish is seen when due.
    for (int i = 0; i < 100 && app().isSessionActive(); ++i) {
        scheduler.advance(0.05);
        QCoreApplication::sendPostedEvents();
    }
    // Queued tasks are completed and then the events processed, so that the stored session and the
    // results screen are in place before they are read.
    tasks.completeAll();
    QApplication::processEvents();
    ASSERT_EQ(coordinator->router().currentScreen(), ContentScreen::results);

    const SessionResult shown = results().result();
    const std::optional<SessionResult> stored = coordinator->sessionStore().fetchSession(shown.id);
    ASSERT_TRUE(stored);
    // The clock moves by 0.05 s, so the finish may be seen up to one step late. The tolerance of
    // 0.06 covers that step.
    EXPECT_NEAR(stored->duration, 15, 0.06);
    EXPECT_EQ(stored->incorrectChars, 0);
    EXPECT_GE(stored->correctChars, 120);

    auto* view = qobject_cast<ResultsView*>(root->centreStage()->resultsView());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->inputs().result.id, stored->id);
    const auto& figures = view->figures();
    // Expected texts are built from the stored session, not from the result on screen, so a
    // difference between the two would show here.
    EXPECT_EQ(figures[0]->spec().value, QString::number(stored->wpm));
    EXPECT_EQ(figures[1]->spec().value, results::accuracyText(stored->accuracy));
    EXPECT_EQ(figures[2]->spec().value, "0");
    const auto& rows = view->thisSessionColumn()->rows();
    EXPECT_EQ(rows[0]->spec().value, QString::number(stored->correctChars + stored->incorrectChars));
    EXPECT_EQ(rows[1]->spec().value, QString::number(stored->correctChars));
    EXPECT_EQ(rows[2]->spec().value, QString::number(stored->incorrectChars));
    // One speed point for each second of the 15.
    EXPECT_EQ(view->chartSection()->chart()->series().wpm.size(), 15);
    EXPECT_TRUE(view->isVisible());
}
