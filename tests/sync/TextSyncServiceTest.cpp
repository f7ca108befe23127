// The custom-text sync service: the boot and its account check, switching
// off, the sync pass, the send kick, the engine state and the launch step.
#include "TextSyncHarness.h"

#include "sync/ZoneDelegateBridge.h"

#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

using cloud::AccountStatus;
using cloud::CloudError;
using cloud::SyncStatus;
using TextCloudOp = cloud::InMemoryCloud::Operation;

const QString kTextSyncCategory = QStringLiteral("com.tavlo.CustomTextSync");
const QString kGenericUnavailable = QStringLiteral("Cloud sync isn't available.");

// A state that differs from every other `n`.
cloud::StateSerialization numberedState(int n)
{
    cloud::SyncEngineState state;
    state.add({cloud::PendingRecordZoneChange::saveRecord(
        cloud::RecordID{QStringLiteral("custom_%1").arg(n), cloud::ZoneID{QStringLiteral("TavloCustomTexts")}})});
    return state.serialization();
}

TEST(TextSyncService, WithoutAContainerNothingStartsAndNothingWaits)
{
    TextSyncHarness h(false);
    h.device.switchOn();
    h.device.activation.setActive(false);
    h.service().startBoot();
    await(h.service().syncNow());
    h.service().startAtLaunch();
    // An activation later finds no boot waiting for it.
    h.device.activation.setActive(true);
    TextSyncHarness::settle();
    EXPECT_EQ(h.service().status(), SyncStatus::disabled());
    EXPECT_EQ(h.calls(TextCloudOp::account), 0);
    EXPECT_EQ(h.service().syncEngine(), nullptr);
    EXPECT_EQ(await(h.service().fetchAccountStatus()), AccountStatus::couldNotDetermine);
}

TEST(TextSyncService, ABootWaitsForTheActiveAppAndDisablingCancelsTheWait)
{
    TextSyncHarness h;
    h.device.activation.setActive(false);
    h.boot();
    EXPECT_EQ(h.calls(TextCloudOp::account), 0);
    EXPECT_EQ(h.service().status(), SyncStatus::disabled());
    h.service().disable();
    h.device.activation.setActive(true);
    TextSyncHarness::settle();
    EXPECT_EQ(h.calls(TextCloudOp::account), 0);
    EXPECT_EQ(h.service().status(), SyncStatus::disabled());
    EXPECT_EQ(h.service().syncEngine(), nullptr);

    h.device.activation.setActive(false);
    h.boot();
    h.device.activation.setActive(true);
    TextSyncHarness::settle();
    ASSERT_NE(h.service().syncEngine(), nullptr);
    EXPECT_NE(h.service().delegateBridge(), nullptr);
    EXPECT_TRUE(h.service().status().is(SyncStatus::Case::idle));
}

TEST(TextSyncService, AnAccountThatCannotBeUsedGivesTheOneGenericReason)
{
    const AccountStatus table[] = {AccountStatus::couldNotDetermine, AccountStatus::restricted,
                                   AccountStatus::noAccount, AccountStatus::temporarilyUnavailable};
    for (const AccountStatus status : table) {
        SCOPED_TRACE(int(status));
        TextSyncHarness h;
        h.cloud.setAccount(status);
        h.boot();
        EXPECT_EQ(h.service().status(), SyncStatus::unavailable(kGenericUnavailable));
        EXPECT_EQ(h.service().syncEngine(), nullptr);
        EXPECT_EQ(h.service().delegateBridge(), nullptr);
    }

    TextSyncHarness failing;
    failing.cloud.failAccountQuery(CloudError::make(CloudError::networkFailure));
    failing.boot();
    EXPECT_EQ(failing.service().status(), SyncStatus::unavailable(kGenericUnavailable));
    EXPECT_EQ(failing.service().syncEngine(), nullptr);
    EXPECT_TRUE(failing.log.contains(kTextSyncCategory, QStringLiteral("accountStatus failed: <private>")));
}

TEST(TextSyncService, AContainerWithoutADatabaseEndsTheBootInAnError)
{
    TextSyncHarness h;
    h.cloud.setContainerGivesDatabase(false);
    h.boot();
    EXPECT_EQ(h.service().status(), SyncStatus::error(QStringLiteral("Cloud container unavailable")));
    EXPECT_EQ(h.service().syncEngine(), nullptr);
}

TEST(TextSyncService, ASecondBootWhileTheFirstWaitsLeavesOneEngine)
{
    {
        SCOPED_TRACE("waiting for the active app");
        TextSyncHarness h;
        h.device.activation.setActive(false);
        h.service().startBoot();
        h.service().startBoot();
        h.device.activation.setActive(true);
        TextSyncHarness::settle();
        ASSERT_NE(h.service().syncEngine(), nullptr);
        // One engine ran one pass: one zone save, one fetch.
        EXPECT_EQ(h.calls(TextCloudOp::saveZones), 1);
        EXPECT_EQ(h.calls(TextCloudOp::fetchDatabaseChanges), 1);
    }
    {
        SCOPED_TRACE("waiting for the account");
        TextSyncHarness h;
        h.cloud.hold(TextCloudOp::account);
        h.boot();
        EXPECT_EQ(h.service().status(), SyncStatus::enabling());
        h.boot();
        EXPECT_EQ(h.calls(TextCloudOp::account), 2);
        h.cloud.release(TextCloudOp::account);
        TextSyncHarness::settle();
        ASSERT_NE(h.service().syncEngine(), nullptr);
        EXPECT_TRUE(h.service().status().is(SyncStatus::Case::idle));
        EXPECT_EQ(h.calls(TextCloudOp::saveZones), 1);
        EXPECT_EQ(h.calls(TextCloudOp::fetchDatabaseChanges), 1);
    }
}

TEST(TextSyncService, EveryBootSavesTheZoneAgainAndDropsTheEngineBefore)
{
    TextSyncHarness h;
    h.boot();
    QPointer<cloud::SyncEngine> first = h.service().syncEngine();
    ASSERT_TRUE(first);
    h.boot();
    // The first engine is gone; the second saved the zone again.
    EXPECT_FALSE(first);
    ASSERT_NE(h.service().syncEngine(), nullptr);
    EXPECT_EQ(h.calls(TextCloudOp::saveZones), 2);
    const QList<cloud::InMemoryCloud::Call> calls = h.cloud.calls();
    for (const auto& call : calls) {
        if (call.operation == TextCloudOp::saveZones) {
            EXPECT_EQ(call.zones, QList<cloud::ZoneID>{h.service().zoneID()});
        }
    }
    EXPECT_TRUE(h.cloud.hasZone(cloud::ZoneID{QStringLiteral("TavloCustomTexts")}));
}

TEST(TextSyncService, ASuccessfulBootIsIdleAtTheClocksTime)
{
    TextSyncHarness h;
    h.clock.advance(1234);
    QSignalSpy lastSync(&h.service(), &CustomTextSyncService::lastSyncDateChanged);
    h.boot();
    const QDateTime now = h.clock.nowDate();
    EXPECT_EQ(h.service().status(), SyncStatus::idle(now));
    EXPECT_EQ(h.service().lastSyncDate(), now);
    EXPECT_EQ(lastSync.count(), 1);
    EXPECT_EQ(h.device.defaults.date(QStringLiteral("tavlo.cloudkit.customTextLastSyncDate")), now);
    // Fetches name this service's zone alone.
    for (const auto& call : h.cloud.calls()) {
        if (call.operation == TextCloudOp::fetchZoneChanges) {
            EXPECT_EQ(call.zones, QList<cloud::ZoneID>{h.service().zoneID()});
        }
    }

    // The next launch starts without a date although the default holds one.
    std::unique_ptr<CustomTextSyncService> relaunched = h.device.makeService();
    EXPECT_FALSE(relaunched->lastSyncDate().isValid());
    EXPECT_EQ(relaunched->status(), SyncStatus::disabled());
}

TEST(TextSyncService, AFailedRoundTripKeepsTheEngineAndALaterPassRecovers)
{
    TextSyncHarness h;
    h.cloud.failNext(TextCloudOp::fetchDatabaseChanges, CloudError::make(CloudError::networkUnavailable));
    h.boot();
    EXPECT_EQ(h.service().status(), SyncStatus::error(CloudError::make(CloudError::networkUnavailable).description));
    ASSERT_NE(h.service().syncEngine(), nullptr);
    EXPECT_TRUE(h.log.contains(kTextSyncCategory, QStringLiteral("Text sync boot round-trip failed: <private>")));
    // The fetch failed, so the zone save is still pending.
    EXPECT_EQ(h.calls(TextCloudOp::saveZones), 0);

    h.clock.advance(60);
    await(h.service().syncNow());
    EXPECT_EQ(h.service().status(), SyncStatus::idle(h.clock.nowDate()));
    EXPECT_EQ(h.calls(TextCloudOp::saveZones), 1);
}

TEST(TextSyncService, SyncNowWithoutAnEngineBootsOnlyWhenSwitchedOn)
{
    TextSyncHarness h;
    await(h.service().syncNow());
    TextSyncHarness::settle();
    EXPECT_EQ(h.calls(TextCloudOp::account), 0);
    EXPECT_EQ(h.service().status(), SyncStatus::disabled());

    h.device.switchOn();
    await(h.service().syncNow());
    TextSyncHarness::settle();
    ASSERT_NE(h.service().syncEngine(), nullptr);
    // An engine up: a pass, never another boot (one zone save in all).
    await(h.service().syncNow());
    TextSyncHarness::settle();
    EXPECT_EQ(h.calls(TextCloudOp::saveZones), 1);
    EXPECT_EQ(h.calls(TextCloudOp::fetchDatabaseChanges), 2);
    EXPECT_TRUE(h.diagnostics.events(QStringLiteral("cloud")).isEmpty());
}

TEST(TextSyncService, AFailedSyncNowShowsTheErrorAndRecordsIt)
{
    TextSyncHarness h;
    h.boot();
    h.cloud.failNext(TextCloudOp::fetchZoneChanges, CloudError::make(CloudError::networkFailure));
    await(h.service().syncNow());
    EXPECT_EQ(h.service().status(), SyncStatus::error(CloudError::make(CloudError::networkFailure).description));
    EXPECT_TRUE(h.log.contains(kTextSyncCategory, QStringLiteral("syncNow failed: <private>")));
    const QList<DiagEvent> events = h.diagnostics.events(QStringLiteral("cloud"));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].code, QStringLiteral("textSyncError"));
    EXPECT_EQ(events[0].fields.value(QStringLiteral("error")),
              QStringLiteral("TavloCloud %1").arg(int(CloudError::networkFailure)));
}

TEST(TextSyncService, TenKicksWithinASecondSendOnceThreeSecondsAfterTheLast)
{
    TextSyncHarness h;
    h.boot();
    h.cloud.clearCalls();
    for (int i = 0; i < 10; ++i) {
        h.service().scheduleSendKick(CustomTextSyncService::kSendKickDelay);
        h.device.scheduler.advance(0.1);
    }
    // The last kick came at 0.9 s: nothing at 3.85 s, the send by 3.95 s.
    h.device.scheduler.advance(2.85);
    TextSyncHarness::settle();
    EXPECT_EQ(h.calls(TextCloudOp::account), 0);
    h.device.scheduler.advance(0.1);
    TextSyncHarness::settle();
    // Each send asks for the account first.
    EXPECT_EQ(h.calls(TextCloudOp::account), 1);
    h.device.scheduler.advance(10);
    TextSyncHarness::settle();
    EXPECT_EQ(h.calls(TextCloudOp::account), 1);

    // A kick that fires after disable finds no engine; none is scheduled
    // without one.
    h.service().scheduleSendKick(CustomTextSyncService::kSendKickDelay);
    h.service().disable();
    h.service().scheduleSendKick(CustomTextSyncService::kSendKickDelay);
    h.device.scheduler.advance(5);
    TextSyncHarness::settle();
    EXPECT_EQ(h.calls(TextCloudOp::account), 1);
    EXPECT_EQ(h.service().status(), SyncStatus::disabled());
}

TEST(TextSyncService, AFailedKickedSendOnlyLogs)
{
    TextSyncHarness h;
    h.boot();
    const SyncStatus before = h.service().status();
    h.service().syncEngine()->state().add({cloud::PendingDatabaseChange::saveZone(h.service().zoneID())});
    h.cloud.failNext(TextCloudOp::saveZones, CloudError::make(CloudError::networkFailure));
    h.clock.advance(30);
    h.service().scheduleSendKick(CustomTextSyncService::kSendKickDelay);
    h.device.scheduler.advance(3);
    TextSyncHarness::settle();
    EXPECT_EQ(h.service().status(), before);
    EXPECT_TRUE(h.log.contains(kTextSyncCategory, QStringLiteral("Manual sendChanges failed: <private>")));
    EXPECT_TRUE(h.diagnostics.events(QStringLiteral("cloud")).isEmpty());
}

TEST(TextSyncService, StateUpdatesAreWrittenOnceAfterAQuietPause)
{
    TextSyncHarness h;
    for (int n = 1; n <= 5; ++n) {
        h.service().engineStateDidUpdate(numberedState(n));
        if (n < 5)
            h.device.scheduler.advance(0.1);
    }
    h.device.scheduler.advance(0.74);
    EXPECT_FALSE(h.device.storedState());
    h.device.scheduler.advance(0.01);
    EXPECT_EQ(h.device.storedState(), numberedState(5).encode());
    EXPECT_EQ(h.service().restoreEngineState(), numberedState(5));

    // disable and the quit step write at once.
    h.service().engineStateDidUpdate(numberedState(6));
    h.service().disable();
    EXPECT_EQ(h.device.storedState(), numberedState(6).encode());
    EXPECT_EQ(h.device.scheduler.pendingCount(), 0u);
    h.service().engineStateDidUpdate(numberedState(7));
    h.service().persistEngineState();
    EXPECT_EQ(h.device.storedState(), numberedState(7).encode());
    // Nothing held: nothing written.
    h.device.stateStore.remove(QString::fromLatin1(CustomTextSyncService::kEngineStateKey));
    h.service().persistEngineState();
    h.device.scheduler.advance(1);
    EXPECT_FALSE(h.device.storedState());
}

TEST(TextSyncService, ABootRestoresTheStoredStateOrStartsAfreshOnBadBytes)
{
    {
        SCOPED_TRACE("a stored state");
        TextSyncHarness h;
        h.device.stateStore.setData(QString::fromLatin1(CustomTextSyncService::kEngineStateKey),
                                    numberedState(1).encode());
        h.cloud.hold(TextCloudOp::fetchDatabaseChanges);
        h.boot();
        ASSERT_NE(h.service().syncEngine(), nullptr);
        const QList<cloud::PendingRecordZoneChange> restored{cloud::PendingRecordZoneChange::saveRecord(
            cloud::RecordID{QStringLiteral("custom_1"), h.service().zoneID()})};
        EXPECT_EQ(h.service().syncEngine()->state().pendingRecordZoneChanges(), restored);
        h.cloud.release(TextCloudOp::fetchDatabaseChanges);
        TextSyncHarness::settle();
    }
    {
        SCOPED_TRACE("bytes that are no state");
        TextSyncHarness h;
        h.device.stateStore.setData(QString::fromLatin1(CustomTextSyncService::kEngineStateKey),
                                    QByteArray("not a state"));
        h.boot();
        ASSERT_NE(h.service().syncEngine(), nullptr);
        EXPECT_TRUE(h.service().status().is(SyncStatus::Case::idle));
        EXPECT_EQ(h.log.lines(kTextSyncCategory).size(), 1);
    }
}

TEST(TextSyncService, FlushingADeferredHealCallsTheClosureOnce)
{
    TextSyncHarness h;
    QStringList healed;
    h.service().healDeletedSelection = [&](const QString& id) { healed.append(id); };
    h.service().flushDeferredHeal();
    h.service().deferHeal(QStringLiteral("custom_a"));
    h.service().deferHeal(QStringLiteral("custom_b"));
    h.service().flushDeferredHeal();
    h.service().flushDeferredHeal();
    EXPECT_EQ(healed, QStringList{QStringLiteral("custom_b")});
    EXPECT_FALSE(h.service().deferredHealTombstoneId());

    // Without the closure the slot is still emptied.
    h.service().healDeletedSelection = nullptr;
    h.service().deferHeal(QStringLiteral("custom_c"));
    h.service().flushDeferredHeal();
    EXPECT_FALSE(h.service().deferredHealTombstoneId());
}

TEST(TextSyncService, TheLaunchStepBootsOnlyWhenSwitchedOn)
{
    TextSyncHarness h;
    h.service().startAtLaunch();
    TextSyncHarness::settle();
    EXPECT_EQ(h.calls(TextCloudOp::account), 0);
    EXPECT_EQ(h.service().syncEngine(), nullptr);

    h.device.switchOn();
    h.service().startAtLaunch();
    TextSyncHarness::settle();
    EXPECT_NE(h.service().syncEngine(), nullptr);
    EXPECT_TRUE(h.service().status().is(SyncStatus::Case::idle));
}

TEST(TextSyncService, DisablingDuringAHeldRoundTripStaysDisabled)
{
    TextSyncHarness h;
    h.cloud.hold(TextCloudOp::fetchDatabaseChanges);
    h.boot();
    ASSERT_EQ(h.calls(TextCloudOp::fetchDatabaseChanges), 1);
    QPointer<cloud::SyncEngine> engine = h.service().syncEngine();
    ASSERT_TRUE(engine);
    h.service().disable();
    EXPECT_TRUE(!engine || !engine->isValid());
    EXPECT_EQ(h.service().syncEngine(), nullptr);
    EXPECT_EQ(h.service().delegateBridge(), nullptr);
    h.cloud.release(TextCloudOp::fetchDatabaseChanges);
    TextSyncHarness::settle();
    EXPECT_EQ(h.service().status(), SyncStatus::disabled());
    EXPECT_FALSE(h.service().lastSyncDate().isValid());
    // The old engine asked for nothing more.
    EXPECT_EQ(h.calls(TextCloudOp::saveZones), 0);
}

TEST(TextSyncService, AnErrorSurfacedDuringAPassSurvivesItsSuccess)
{
    TextSyncHarness h;
    h.boot();
    const QDateTime bootedAt = h.service().lastSyncDate();
    h.cloud.hold(TextCloudOp::fetchDatabaseChanges);
    h.clock.advance(10);
    QFuture<void> pass = h.service().syncNow();
    ASSERT_TRUE(TextSyncHarness::turnUntil([&] { return h.calls(TextCloudOp::fetchDatabaseChanges) == 2; }));
    h.service().surfaceSyncError(QStringLiteral("A text could not be sent."));
    h.cloud.release(TextCloudOp::fetchDatabaseChanges);
    await(pass);
    EXPECT_EQ(h.service().status(), SyncStatus::error(QStringLiteral("A text could not be sent.")));
    EXPECT_EQ(h.service().lastSyncDate(), bootedAt);

    // The next pass without a failure is idle again.
    await(h.service().syncNow());
    EXPECT_EQ(h.service().status(), SyncStatus::idle(h.clock.nowDate()));
}

}  // namespace
}  // namespace tavlo::test
