// The session sync service: its status, switching on and off, the boot, the
// sync pass and the immediate send, and the launch step.
#include "SessionSyncSupport.h"

#include "diagnostics/DiagnosticRecorder.h"
#include "platform/Localized.h"
#include "support/LogCapture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

using cloud::AccountStatus;
using cloud::CloudError;
using cloud::SyncStatus;
using ServiceCloud = cloud::InMemoryCloud;

// Expected both from a boot and from the launch step when there is no account.
const QString kNotSignedIn = QStringLiteral("Choose a sync folder in Settings to turn on sync.");
// One text for three causes: an account state that could not be determined, a failed account query
// and a boot that is stuck.
const QString kCouldNotReach =
    QStringLiteral("Couldn't reach the sync folder — check that it's available and try again.");

// Equality matters beyond comparing values: the second half shows that setting an equal status
// again emits no signal, while another text does.
TEST(SessionSyncService, StatusesAreEqualByCaseAndPayload)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    const struct {
        const char* name;
        SyncStatus a;
        SyncStatus b;
        bool equal;
    } cases[] = {
        {"errors with different texts", SyncStatus::error("a"), SyncStatus::error("b"), false},
        {"errors with one text", SyncStatus::error("a"), SyncStatus::error("a"), true},
        {"idle with and without a date", SyncStatus::idle(when), SyncStatus::idle(std::nullopt), false},
        {"idle at one time", SyncStatus::idle(when), SyncStatus::idle(when), true},
        {"unavailable reasons", SyncStatus::unavailable("x"), SyncStatus::unavailable("y"), false},
        {"same text, other case", SyncStatus::unavailable("x"), SyncStatus::error("x"), false},
        {"default is disabled", SyncStatus(), SyncStatus::disabled(), true},
        {"enabling and uploading", SyncStatus::enabling(), SyncStatus::uploadingInitial(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the result with the expected one, so the table covers pairs that must differ as
        // well as pairs that must match.
        EXPECT_EQ(c.a == c.b, c.equal);
    }

    SyncServiceMachine machine;
    QSignalSpy changed(machine.service.get(), &CloudSyncService::statusChanged);
    machine.service->setErrorStatus(QStringLiteral("failed"));
    machine.service->setErrorStatus(QStringLiteral("failed"));
    // Two calls with the same text give one signal. The new text below brings the count to 2.
    EXPECT_EQ(changed.count(), 1);
    machine.service->setErrorStatus(QStringLiteral("failed again"));
    EXPECT_EQ(changed.count(), 2);
}

TEST(SessionSyncService, EnableBootsAndASecondEnableReplacesTheRunningBoot)
{
    SyncServiceMachine machine;
    machine.defaults.setBool(QStringLiteral("iCloudSyncEnabled"), true);
    // The first boot stays waiting in its account query, so the second enable finds it still
    // running.
    machine.cloud.hold(ServiceCloud::Operation::account);
    await(machine.service->enable());
    SyncServiceMachine::settle();
    EXPECT_EQ(machine.service->status(), SyncStatus::enabling());
    await(machine.service->enable());
    SyncServiceMachine::settle();
    // The second enable made its own account query and did not join the one already waiting.
    EXPECT_EQ(machine.calls(ServiceCloud::Operation::account), 2);
    // Both queries can now be answered, and the service must still end up with one working engine.
    machine.cloud.release(ServiceCloud::Operation::account);
    SyncServiceMachine::settle();
    EXPECT_TRUE(machine.enabledKey());
    // An assertion that ends the test on failure, because the engine is dereferenced below.
    ASSERT_TRUE(machine.service->hasSyncEngine());
    // No history attached: the initial upload waits for it.
    EXPECT_EQ(machine.service->status(), SyncStatus::enabling());
    // The engine holds the zone save, added at the boot.
    EXPECT_EQ(machine.service->syncEngine()->state().pendingDatabaseChanges(),
              QList<cloud::PendingDatabaseChange>{cloud::PendingDatabaseChange::saveZone(machine.service->zoneID())});
}

TEST(SessionSyncService, WithoutAContainerEnablingOnlyWritesTheKey)
{
    // `false` sets the machine up without a container, so there is nothing for a boot to connect
    // to.
    SyncServiceMachine machine(false);
    machine.boot();
    // The key keeps the user's choice even though sync cannot run: it is on while the status stays
    // disabled.
    EXPECT_TRUE(machine.enabledKey());
    EXPECT_EQ(machine.service->status(), SyncStatus::disabled());
    EXPECT_FALSE(machine.service->hasSyncEngine());
}

TEST(SessionSyncService, DisablingWhileTheAccountQueryIsHeldStaysDisabled)
{
    SyncServiceMachine machine;
    machine.cloud.hold(ServiceCloud::Operation::account);
    machine.boot();
    EXPECT_EQ(machine.service->status(), SyncStatus::enabling());
    // The boot is still waiting for the account here. Its answer arrives after the switch-off and
    // must not bring up an engine or change the status.
    machine.service->disable();
    EXPECT_FALSE(machine.enabledKey());
    machine.cloud.release(ServiceCloud::Operation::account);
    SyncServiceMachine::settle();
    machine.scheduler.advance(61);  // the watchdog finds nothing to do
    EXPECT_EQ(machine.service->status(), SyncStatus::disabled());
    EXPECT_FALSE(machine.service->hasSyncEngine());
}

// An unusable account ends the boot as unavailable with a reason, not as an error, and no engine
// is made.
TEST(SessionSyncService, AnAccountThatCannotBeUsedGivesItsReason)
{
    const struct {
        AccountStatus status;
        QString reason;
    } table[] = {
        {AccountStatus::restricted, QStringLiteral("Cloud sync is restricted on this computer.")},
        {AccountStatus::noAccount, kNotSignedIn},
        {AccountStatus::temporarilyUnavailable,
         QStringLiteral("The sync folder is temporarily unavailable. Try again later.")},
        {AccountStatus::couldNotDetermine, kCouldNotReach},
    };
    // A new machine for each row, so that no status or engine is left from the row before.
    for (const auto& row : table) {
        SCOPED_TRACE(row.reason.toStdString());
        SyncServiceMachine machine;
        machine.cloud.setAccount(row.status);
        machine.boot();
        EXPECT_EQ(machine.service->status(), SyncStatus::unavailable(row.reason));
        EXPECT_FALSE(machine.service->hasSyncEngine());
    }

    LogCapture log;
    SyncServiceMachine failing;
    // Here the query itself fails and gives no account state. The user sees the same text as for
    // couldNotDetermine, and the cause goes to the log.
    failing.cloud.failAccountQuery(CloudError::make(CloudError::networkFailure));
    failing.boot();
    EXPECT_EQ(failing.service->status(), SyncStatus::unavailable(kCouldNotReach));
    // The error's details are masked in the log, so only the fixed part of the message can be
    // checked.
    EXPECT_TRUE(
        log.contains(QStringLiteral("com.tavlo.CloudSyncService"), QStringLiteral("accountStatus failed: <private>")));
}

TEST(SessionSyncService, ABootWaitsForTheAppToBeActive)
{
    SyncServiceMachine machine;
    machine.activation.setActive(false);
    machine.boot();
    // The wait comes before the account query and before the status turns to enabling, so an
    // inactive app shows no sign of the boot yet.
    EXPECT_EQ(machine.calls(ServiceCloud::Operation::account), 0);
    EXPECT_EQ(machine.service->status(), SyncStatus::disabled());

    // Cancelled while waiting: the activation changes nothing.
    machine.service->disable();
    machine.activation.setActive(true);
    SyncServiceMachine::settle();
    // Still 0 after the activation: disable() ended the waiting boot and did not merely delay it.
    EXPECT_EQ(machine.calls(ServiceCloud::Operation::account), 0);
    EXPECT_EQ(machine.service->status(), SyncStatus::disabled());

    // Not cancelled: it goes on at the activation.
    machine.activation.setActive(false);
    // Started while inactive, as before, but this time nothing cancels it, so the activation alone
    // lets it go on.
    machine.boot();
    machine.activation.setActive(true);
    SyncServiceMachine::settle();
    EXPECT_TRUE(machine.service->hasSyncEngine());
}

TEST(SessionSyncService, TheWatchdogSurfacesAStuckBootWhichStillCompletes)
{
    LogCapture log;
    SyncServiceMachine machine;
    machine.cloud.hold(ServiceCloud::Operation::account);
    machine.boot();
    // Just short of the limit: 59.9 seconds leave the status alone, and the next 0.1 makes the
    // full 60 at which the watchdog acts.
    machine.scheduler.advance(59.9);
    EXPECT_EQ(machine.service->status(), SyncStatus::enabling());
    machine.scheduler.advance(0.1);
    EXPECT_EQ(machine.service->status(), SyncStatus::unavailable(kCouldNotReach));
    EXPECT_TRUE(log.contains(QStringLiteral("com.tavlo.CloudSyncService"),
                             QStringLiteral("Boot stuck in .enabling for 60s — surfacing unavailable")));
    // The watchdog changed only the status and left the boot waiting, so a late answer still
    // brings up the engine and replaces the unavailable status.
    machine.cloud.release(ServiceCloud::Operation::account);
    SyncServiceMachine::settle();
    EXPECT_TRUE(machine.service->hasSyncEngine());
    // The engine is up; the initial upload waits for a history.
    EXPECT_EQ(machine.service->status(), SyncStatus::enabling());
}

TEST(SessionSyncService, AContainerWithoutADatabaseIsAnError)
{
    LogCapture log;
    SyncServiceMachine machine;
    // The account is usable, so the boot gets past its query and fails only when it asks for the
    // database. That is shown as an error, not as unavailable.
    machine.cloud.setContainerGivesDatabase(false);
    machine.boot();
    EXPECT_EQ(machine.service->status(), SyncStatus::error(QStringLiteral("Cloud container unavailable")));
    EXPECT_TRUE(log.contains(QStringLiteral("com.tavlo.CloudSyncService"),
                             QStringLiteral("Failed to init sync engine: <private>")));
}

// Without an engine the request depends on the stored key: off, it does nothing at all; on, it
// starts a boot.
TEST(SessionSyncService, SyncNowWithoutAnEngineBootsOnlyWhenSwitchedOn)
{
    // Made before the machine, so that it is in place for whatever the service records.
    RecordingDiagnosticSink diagnostics;
    SyncServiceMachine machine;
    // The key has not been set, so this must not reach the cloud: no account query and no change
    // of status.
    await(machine.service->syncNow());
    SyncServiceMachine::settle();
    EXPECT_EQ(machine.calls(ServiceCloud::Operation::account), 0);
    EXPECT_EQ(machine.service->status(), SyncStatus::disabled());

    machine.defaults.setBool(QStringLiteral("iCloudSyncEnabled"), true);
    await(machine.service->syncNow());
    SyncServiceMachine::settle();
    EXPECT_EQ(machine.calls(ServiceCloud::Operation::account), 1);
    // Starting a boot is not a sync pass, so no outcome is recorded for it.
    EXPECT_TRUE(diagnostics.events(QStringLiteral("cloud")).isEmpty());
}

TEST(SessionSyncService, ASyncPassRecordsItsOutcome)
{
    RecordingDiagnosticSink diagnostics;
    SyncServiceMachine machine;
    machine.boot();
    // Separates the time of the pass from the time of the boot, so the dates checked below can
    // only come from the pass.
    machine.clock.advance(100);
    await(machine.service->syncNow());
    const QDateTime now = machine.clock.nowDate();
    EXPECT_EQ(machine.service->status(), SyncStatus::idle(now));
    // The date is stored in the defaults as well as shown in the status, and both must be the same
    // moment.
    EXPECT_EQ(machine.defaults.date(QStringLiteral("tavlo.cloudkit.lastSyncDate")), now);
    auto events = diagnostics.events(QStringLiteral("cloud"));
    // Ends the test on a wrong count, because the first event is read by index below.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].code, QStringLiteral("sync"));
    EXPECT_EQ(events[0].fields.value(QStringLiteral("result")), QStringLiteral("ok"));

    // A fetch that fails: error, no send, the error event.
    diagnostics.clear();
    // Forgets the calls of the successful pass, so that the zero counts below speak for the
    // failing one only.
    machine.cloud.clearCalls();
    machine.cloud.failNext(ServiceCloud::Operation::fetchDatabaseChanges,
                           CloudError::make(CloudError::networkUnavailable));
    await(machine.service->syncNow());
    // The status shows the description of the very error the fetch gave. Its number, 3, appears
    // again in the diagnostic event.
    EXPECT_EQ(machine.service->status(), SyncStatus::error(CloudError::make(3).description));
    // The pass fetches before it sends, and a failed fetch ends it, so neither records nor zones
    // are sent.
    EXPECT_EQ(machine.calls(ServiceCloud::Operation::modifyRecords), 0);
    EXPECT_EQ(machine.calls(ServiceCloud::Operation::saveZones), 0);
    events = diagnostics.events(QStringLiteral("cloud"));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].code, QStringLiteral("error"));
    EXPECT_EQ(events[0].fields.value(QStringLiteral("error")), QStringLiteral("TavloCloud 3"));
}

TEST(SessionSyncService, TheImmediateSendLeavesTheStatusOnFailureAndAnErrorShownMeanwhile)
{
    LogCapture log;
    SyncServiceMachine machine;
    machine.boot();
    // Kept for comparison: a failed immediate send is only logged and must leave exactly this
    // status.
    const SyncStatus before = machine.service->status();
    // The zone save added at the boot is still pending, so it is the first thing the send tries
    // and the place to make it fail.
    machine.cloud.failNext(ServiceCloud::Operation::saveZones, CloudError::make(CloudError::networkFailure));
    machine.service->sendChangesNow();
    SyncServiceMachine::settle();
    EXPECT_EQ(machine.service->status(), before);
    EXPECT_TRUE(log.contains(QStringLiteral("com.tavlo.CloudSyncService"),
                             QStringLiteral("Manual sendChanges failed: <private>")));

    // An error shown while the send runs survives its success; the date is
    // still recorded.
    machine.cloud.hold(ServiceCloud::Operation::saveZones);
    machine.service->sendChangesNow();
    // The failed attempt above was the first call, so a count of 2 means the second send has
    // reached the hold. Only then does the error below fall in the middle of a running send.
    ASSERT_TRUE(SyncServiceMachine::turnUntil([&] { return machine.calls(ServiceCloud::Operation::saveZones) == 2; }));
    machine.service->setErrorStatus(QStringLiteral("A session could not be sent."));
    // The clock moves while the send is held, so the recorded date can be told to be that of its
    // end and not of its start.
    machine.clock.advance(5);
    machine.cloud.release(ServiceCloud::Operation::saveZones);
    SyncServiceMachine::settle();
    // Success must not cover an error the user has not seen yet, so the status stays while the
    // sync date moves on.
    EXPECT_EQ(machine.service->status(), SyncStatus::error(QStringLiteral("A session could not be sent.")));
    EXPECT_EQ(machine.defaults.date(QStringLiteral("tavlo.cloudkit.lastSyncDate")), machine.clock.nowDate());
}

// Three launches: switched on with a usable account, switched off without an account, and switched
// off with a usable one.
TEST(SessionSyncService, TheLaunchStepBootsOrShowsWhyItCannot)
{
    {
        SyncServiceMachine machine;
        // With the key on, the launch step goes through a full boot and ends with an engine.
        machine.defaults.setBool(QStringLiteral("iCloudSyncEnabled"), true);
        machine.service->startAtLaunch();
        SyncServiceMachine::settle();
        EXPECT_TRUE(machine.service->hasSyncEngine());
    }
    {
        SyncServiceMachine machine;
        machine.cloud.setAccount(AccountStatus::noAccount);
        // The key is off here, yet the missing account is still shown with its reason, so the user
        // learns why sync cannot be turned on.
        machine.service->startAtLaunch();
        SyncServiceMachine::settle();
        EXPECT_EQ(machine.service->status(), SyncStatus::unavailable(kNotSignedIn));
        EXPECT_FALSE(machine.service->hasSyncEngine());
    }
    {
        SyncServiceMachine machine;
        machine.service->startAtLaunch();
        SyncServiceMachine::settle();
        EXPECT_EQ(machine.service->status(), SyncStatus::disabled());
        // The account is asked for once even with the key off. A usable answer changes nothing,
        // and the service stays disabled without an engine.
        EXPECT_EQ(machine.calls(ServiceCloud::Operation::account), 1);
        EXPECT_FALSE(machine.service->hasSyncEngine());
    }
}

}  // namespace
}  // namespace tavlo::test
