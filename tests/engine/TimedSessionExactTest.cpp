// A timed session on a busy machine: its clock fires late, keys arrive
// late, the finish comes late. The session still lasts its length, its
// speed is over that length, and a key that comes after it does not count.
#include "LifecycleFixture.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using TimedSessionExact = LifecycleFixture;

TEST_F(TimedSessionExact, ASessionLastsItsLengthHoweverLateItsClockFires)
{
    struct Case {
        const char* name;
        double lateBy;           // each second's tick fires this late
        double stallBeforeLast;  // the machine stalls this long before the last keys
        double finishLate;       // the queued finish runs this much later
        qint64 countedKeys;      // five keys a second, the refused ones left out
    };
    const Case cases[] = {
        {"on time", 0, 0, 0, 75},
        {"every tick 70 ms late", 0.07, 0, 0, 75},
        {"every tick 70 ms late, the finish 0.8 s later", 0.07, 0, 0.8, 75},
        {"the last keys come after the length", 0.02, 0.9, 0.3, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        coordinator.reset();
        makeLifecycle();
        app().setSelectedDuration(15);
        lifecycle().startFromKeyboard();
        const double start = engine().sessionStartTime();
        for (int second = 1; second <= 15; ++second) {
            if (second == 15)
                sessionClock.advance(c.stallBeforeLast);
            typeKeys(5);
            // Queued behind the keys, the tick fires when the loop gets to it.
            const double firesAt = start + second * (1 + c.lateBy) + (second == 15 ? c.stallBeforeLast : 0);
            if (sessionClock.now() < firesAt)
                sessionClock.advance(firesAt - sessionClock.now());
            scheduler.advance(0);
        }
        ASSERT_FALSE(engine().isRunning());
        sessionClock.advance(c.finishLate);
        QCoreApplication::sendPostedEvents();
        ASSERT_FALSE(app().isSessionActive());

        const SessionResult& result = results().result();
        EXPECT_DOUBLE_EQ(result.duration, 15);
        EXPECT_EQ(result.targetDuration, 15);
        EXPECT_EQ(result.correctChars, c.countedKeys);
        EXPECT_EQ(result.wpm, qint64(double(c.countedKeys) / 5 / (15 / 60.0)));
        EXPECT_EQ(result.wpmHistory.size(), 15);
        tasks.completeAll();
    }
}

TEST_F(TimedSessionExact, TheClockKeepsItsPlaceFromTheStartAfterALateSecond)
{
    makeLifecycle();
    app().setSelectedDuration(15);
    lifecycle().startFromKeyboard();
    const double start = engine().sessionStartTime();
    // One second fires 0.6 s late; the next is still due at 2 s, not 2.6 s.
    sessionClock.advance(1.6);
    scheduler.advance(0);
    EXPECT_EQ(engine().timeRemaining(), 14);
    scheduler.advance(start + 2 - sessionClock.now());
    EXPECT_EQ(engine().timeRemaining(), 13);
    // A stall of three seconds owes three: they run at once.
    sessionClock.advance(3.5);
    scheduler.advance(0);
    EXPECT_EQ(engine().timeRemaining(), 10);
    EXPECT_EQ(engine().wpmHistory().size(), 5);
}

}  // namespace
