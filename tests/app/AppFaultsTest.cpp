// Start-up and diagnostics under stress: a sink uninstalled while another
// thread records, steps that add steps.
#include "AppTestSupport.h"
#include "app/TavloApp.h"
#include "diagnostics/DiagnosticRecorder.h"

#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <memory>
#include <thread>

using namespace tavlo;

// Puts the process-wide diagnostic sink and the application's list of ready steps under thread
// races and re-entrant calls. The recorder tests pin down one contract: setSink returns only after
// calls running in the replaced sink on other threads have ended, yet a sink may replace itself
// from inside its own call. That wait is what lets sinks refer to a test's locals, as long as they
// are uninstalled before those locals go.
TEST(PlatformFaults, UninstallingASinkWaitsForItsRunningCalls)
{
    std::latch entered(1);
    std::latch release(1);
    std::atomic<bool> oldSinkReturned = false;
    std::atomic<bool> blocking = false;
    DiagnosticRecorder::setSink([&](const DiagEvent&) {
        // exchange gives false to the first caller and true to later ones. Without this, a probe
        // from the main thread could block on the latch that the main thread itself must release.
        if (blocking.exchange(true))
            return;  // only the first call stays inside
        entered.count_down();
        release.wait();
        oldSinkReturned = true;
    });
    std::thread recorder([] { DiagnosticRecorder::record(QStringLiteral("t"), QStringLiteral("blocked")); });
    // Without this wait, setSink could run before any call is inside the old sink and would have
    // nothing to wait for.
    entered.wait();

    std::atomic<bool> replacementCalled = false;
    std::atomic<bool> returnedBeforeOldSink = false;
    std::thread uninstaller([&] {
        DiagnosticRecorder::setSink([&](const DiagEvent&) { replacementCalled = true; });
        returnedBeforeOldSink = !oldSinkReturned;
    });
    // Once the replacement is in place, the uninstaller is inside setSink.
    while (!replacementCalled) {
        // Probes must get through while setSink waits: if it held a lock that record() needs, this
        // loop would never reach the release.
        DiagnosticRecorder::record(QStringLiteral("t"), QStringLiteral("probe"));
        std::this_thread::yield();
    }
    release.count_down();
    uninstaller.join();
    recorder.join();
    EXPECT_FALSE(returnedBeforeOldSink);
    DiagnosticRecorder::setSink({});
}

TEST(PlatformFaults, ASinkIsNeverCalledAfterItsUninstallReturns)
{
    std::atomic<bool> stop = false;
    std::thread recorder([&stop] {
        while (!stop)
            DiagnosticRecorder::record(QStringLiteral("t"), QStringLiteral("busy"));
    });
    std::atomic<int> late = 0;
    for (int i = 0; i < 500; ++i) {
        auto uninstalled = std::make_unique<std::atomic<bool>>(false);
        // The sink gets a bare pointer, since shared ownership would keep the flag alive and hide
        // a late call.
        std::atomic<bool>* flag = uninstalled.get();
        DiagnosticRecorder::setSink([flag, &late](const DiagEvent&) { late += flag->load(); });
        DiagnosticRecorder::setSink({});
        *flag = true;         // a call from here on is late,
        uninstalled.reset();  // and one from here on reads freed memory
    }
    stop = true;
    recorder.join();
    EXPECT_EQ(late, 0);
}

TEST(PlatformFaults, ASinkMayUninstallItselfFromItsOwnCall)
{
    int calls = 0;
    // Here the running call is the caller itself, so waiting for it to end would hang the test.
    DiagnosticRecorder::setSink([&calls](const DiagEvent&) {
        ++calls;
        DiagnosticRecorder::setSink({});
    });
    DiagnosticRecorder::record(QStringLiteral("t"), QStringLiteral("once"));
    DiagnosticRecorder::record(QStringLiteral("t"), QStringLiteral("gone"));
    EXPECT_EQ(calls, 1);
}

TEST(PlatformFaults, ReadyStepsAddedByStepsOrAfterwardsRunOnce)
{
    test::FakeStartup fake;
    TavloApp app(fake.services());
    QStringList ran;
    app.addMainWindowReadyStep([&] {
        ran.append(QStringLiteral("first"));
        // Enough to make the list grow under the loop.
        for (int i = 0; i < 8; ++i)
            app.addMainWindowReadyStep([&ran, i] { ran.append(QStringLiteral("added %1").arg(i)); });
    });
    app.addMainWindowReadyStep([&] { ran.append(QStringLiteral("second")); });
    app.mainWindowReady();
    // The second call must add nothing: the ten expected entries come from the first alone.
    app.mainWindowReady();
    QStringList expected{QStringLiteral("first"), QStringLiteral("second")};
    for (int i = 0; i < 8; ++i)
        expected.append(QStringLiteral("added %1").arg(i));
    EXPECT_EQ(ran, expected);

    ran.clear();
    // The window is already ready, so this step runs at once, inside the call that adds it.
    app.addMainWindowReadyStep([&] { ran.append(QStringLiteral("late")); });
    EXPECT_EQ(ran, QStringList{QStringLiteral("late")});
}
