#include "TypingAreaFixture.h"

#include <QWidget>
#include <QWindow>

using namespace tavlo;

namespace {

class CursorBlinkTest : public ::testing::Test {
protected:
    CursorBlinkTest() : scheduler(clock), blink(scheduler, probe) {}

    // The visibility after each of `steps` advances of `seconds`, as a
    // string of '1' (shown) and '0' (hidden).
    QString trace(int steps, double seconds = 0.25)
    {
        QString out;
        for (int i = 0; i < steps; ++i) {
            scheduler.advance(seconds);
            out += blink.cursorVisible() ? u'1' : u'0';
        }
        return out;
    }

    ManualClock clock;
    ManualScheduler scheduler;
    test::FakeWindowProbe probe;
    CursorBlink blink;
};

}  // namespace

TEST_F(CursorBlinkTest, BlinksEveryHalfSecondOnceStarted)
{
    blink.start();
    // The first turn finds no recent keystroke and toggles at once.
    EXPECT_FALSE(blink.cursorVisible());
    EXPECT_EQ(trace(8), QStringLiteral("01100110"));
    blink.stop();
    EXPECT_TRUE(blink.cursorVisible());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(CursorBlinkTest, TypingHoldsTheCursorDeletingAWordDoesNot)
{
    blink.start();
    scheduler.advance(0.5);
    // One character typed: solid for the 1.5 s grace, whenever the loop
    // wakes in between.
    blink.noteCursorMove(4, 5);
    scheduler.advance(1.49);
    EXPECT_TRUE(blink.cursorVisible());
    scheduler.advance(0.01);
    EXPECT_FALSE(blink.cursorVisible());

    // One character deleted holds it as well.
    blink.noteCursorMove(5, 4);
    EXPECT_TRUE(blink.cursorVisible());
    scheduler.advance(1.49);
    EXPECT_TRUE(blink.cursorVisible());
    scheduler.advance(0.01);
    EXPECT_FALSE(blink.cursorVisible());

    // A word deleted shows it, and the next turn blinks.
    blink.noteCursorMove(12, 6);
    EXPECT_TRUE(blink.cursorVisible());
    scheduler.advance(0.5);
    EXPECT_FALSE(blink.cursorVisible());
}

TEST_F(CursorBlinkTest, SolidWhileSuppressed)
{
    blink.setSuppressed(true);
    blink.start();
    EXPECT_TRUE(blink.cursorVisible());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_EQ(trace(10), QStringLiteral("1111111111"));
    // Lifting it starts the loop again.
    blink.setSuppressed(false);
    EXPECT_FALSE(blink.cursorVisible());
    EXPECT_EQ(trace(2), QStringLiteral("01"));
    // Setting it while blinking stops on a shown cursor.
    blink.setSuppressed(true);
    EXPECT_TRUE(blink.cursorVisible());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(CursorBlinkTest, SolidWhileTheWindowIsNotUsableUntilAWakeUp)
{
    probe.usable = false;  // the settings window in front, say
    blink.start();
    EXPECT_TRUE(blink.cursorVisible());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_EQ(trace(8), QStringLiteral("11111111"));
    // A wake-up while still not usable waits again.
    probe.fireWake();
    EXPECT_TRUE(blink.cursorVisible());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    // The main window is key again: blinking resumes at once, even right
    // after a keystroke.
    blink.noteCursorMove(0, 1);
    probe.usable = true;
    probe.fireWake();
    EXPECT_FALSE(blink.cursorVisible());
    // A wake-up while blinking changes nothing.
    probe.fireWake();
    EXPECT_FALSE(blink.cursorVisible());
    EXPECT_EQ(scheduler.pendingCount(), 1u);
}

TEST(CursorBlinkProbe, KnowsTheSettingsWindowByNameOrClass)
{
    QWidget main;
    main.show();
    QWidget settings;
    settings.setObjectName(QStringLiteral("TavloSettingsWindow"));
    settings.show();
    QWindow named;
    named.setObjectName(QStringLiteral("com_apple_SwiftUI_Settings_window"));
    EXPECT_FALSE(QtWindowUsableProbe::isSettingsWindow(main.windowHandle()));
    EXPECT_TRUE(QtWindowUsableProbe::isSettingsWindow(settings.windowHandle()));
    EXPECT_TRUE(QtWindowUsableProbe::isSettingsWindow(&named));
    EXPECT_FALSE(QtWindowUsableProbe::isSettingsWindow(nullptr));
}

TEST(CursorBlinkProbe, AMinimisedWindowIsNotUsable)
{
    QWidget window;
    QtWindowUsableProbe probe(&window);
    window.show();
    window.showMinimized();
    EXPECT_FALSE(probe.isUsable());
}

using CursorBlinkArea = test::TypingAreaTest;

TEST_F(CursorBlinkArea, CursorMovesReachTheBlink)
{
    load(QStringLiteral("the quick brown fox"));
    area->cursorBlink().start();
    EXPECT_FALSE(area->cursorVisible());
    type(QStringLiteral("the qu"));
    EXPECT_TRUE(area->cursorVisible());
    scheduler.advance(1.4);
    EXPECT_TRUE(area->cursorVisible());
    session.deleteWord();
    ASSERT_EQ(session.currentIndex(), 4);
    EXPECT_TRUE(area->cursorVisible());
    scheduler.advance(0.5);
    EXPECT_FALSE(area->cursorVisible());
}
