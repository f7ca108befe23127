// The session length a settings file holds, through the real launch of the
// settings and the real session start: a length no typist can choose (past
// the history's one-day limit, past a 32-bit second count, below zero, not a
// number) starts the default 60-second session, which ends on its clock.
#include "LifecycleFixture.h"

#include "settings/SettingDeclarations.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

class SettingsWithinRangeSession : public LifecycleFixture {
protected:
    // A launch on these settings, then a practice session started from the
    // keyboard.
    void launchAndStart(const QVariant& storedDuration)
    {
        coordinator.reset();
        deliverQueued();
        defaults.set(QStringLiteral("profile.default.selectedDuration"), storedDuration);
        makeLifecycle();
        lifecycle().startFromKeyboard();
    }
};

TEST_F(SettingsWithinRangeSession, ADurationNoTypistChoseStartsTheDefaultSessionWhichEnds)
{
    const QVariant stored[] = {
        qint64(2'147'483'708),  // 2^31 + 60
        qint64(100'000),        // past a day
        qint64(-5),
        QStringLiteral("sixty"),
    };
    for (const QVariant& value : stored) {
        SCOPED_TRACE(value.toString().toStdString());
        launchAndStart(value);

        EXPECT_EQ(app().selectedDuration(), 60);
        EXPECT_EQ(engine().totalDuration(), 60);
        EXPECT_EQ(engine().timeRemaining(), 60);
        scheduler.advance(59);
        EXPECT_EQ(engine().timeRemaining(), 1);
        EXPECT_TRUE(engine().isRunning());
        scheduler.advance(1);
        deliverQueued();
        EXPECT_FALSE(engine().isRunning()) << "the session's clock never ends";
        EXPECT_FALSE(app().isSessionActive());
        // The default is what the next launch reads.
        EXPECT_EQ(defaults.integer(Setting::storedKey(Setting::selectedDuration.key, defaults)), 60);
    }
}

TEST_F(SettingsWithinRangeSession, ALengthWithinADayIsKept)
{
    for (const qint64 seconds : {qint64(15), qint64(120), qint64(3'600), qint64(86'400)}) {
        SCOPED_TRACE(seconds);
        launchAndStart(seconds);
        EXPECT_EQ(engine().totalDuration(), seconds);
        lifecycle().cancelSession();
    }
}

}  // namespace
