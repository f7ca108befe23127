// The routines both sync services share.
#include "platform/cloud/SyncRoutines.h"
#include "platform/AppActivation.h"
#include "platform/Clock.h"
#include "platform/cloud/Futures.h"
#include "platform/cloud/InMemoryCloud.h"
#include "platform/cloud/SyncEngine.h"
#include "support/AwaitFuture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

// Covers both ways into the wait: an app already active gives a finished future at once, and an
// inactive one gives a future that finishes at the next activation and calls back a single time.
TEST(SyncRoutines, WaitUntilAppActiveResumesOnceAtTheNextActivation)
{
    AppActivation activation;
    activation.setActive(true);
    EXPECT_TRUE(cloud::waitUntilAppActive(activation).isFinished());

    activation.setActive(false);
    QObject context;
    int resumed = 0;
    QFuture<void> waiting = cloud::waitUntilAppActive(activation);
    cloud::whenFinished(waiting, &context, [&resumed](const QFuture<void>&) { ++resumed; });
    // Runs the queue while the app is still inactive, so a wait that finished too early would show
    // here.
    QCoreApplication::processEvents();
    EXPECT_FALSE(waiting.isFinished());
    activation.setActive(true);
    // Goes inactive again before any event is processed. The wait must still count as over, and
    // the activation that follows must not resume it a second time.
    activation.setActive(false);
    activation.setActive(true);  // a second activation
    QCoreApplication::processEvents();
    EXPECT_TRUE(waiting.isFinished());
    EXPECT_EQ(resumed, 1);
    activation.setActive(false);
    activation.setActive(true);  // and a third
    QCoreApplication::processEvents();
    EXPECT_EQ(resumed, 1);
}

// Accepts the events and never offers records, so in a pass the only thing to send is the zone
// save queued in the engine's state.
class PassDelegate final : public cloud::SyncEngineDelegate {
public:
    QFuture<bool> handleEvent(const cloud::Event&, cloud::SyncEngine&) override { return cloud::finishedFuture(true); }
    QFuture<std::optional<cloud::RecordZoneChangeBatch>> nextRecordZoneChangeBatch(const cloud::SendChangesContext&,
                                                                                   cloud::SyncEngine&) override
    {
        return cloud::finishedFuture(std::optional<cloud::RecordZoneChangeBatch>());
    }
};

TEST(SyncRoutines, ASyncPassWhoseFetchFailsDoesNotSend)
{
    ManualClock clock;
    cloud::InMemoryCloud store(clock);
    PassDelegate delegate;
    cloud::SyncEngine engine({store.database(QStringLiteral("A")), std::nullopt, &delegate, false, &clock});
    engine.state().add({cloud::PendingDatabaseChange::saveZone(cloud::ZoneID{QStringLiteral("TavloSessions")})});

    // Fails one fetch only; the second pass below runs without it.
    store.failNext(cloud::InMemoryCloud::Operation::fetchDatabaseChanges,
                   cloud::CloudError::make(cloud::CloudError::networkFailure));
    const auto failed = await(cloud::runSyncPass(engine));
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->is(cloud::CloudError::networkFailure));
    // The zone save was pending all along, so a count of zero shows that the pass stopped at the
    // fetch and did not go on to send.
    EXPECT_EQ(store.callCount(cloud::InMemoryCloud::Operation::saveZones), 0);

    // The change was kept through the failed pass: it is not added again, yet this pass saves the
    // zone.
    EXPECT_EQ(await(cloud::runSyncPass(engine)), std::nullopt);
    EXPECT_EQ(store.callCount(cloud::InMemoryCloud::Operation::saveZones), 1);
    EXPECT_TRUE(store.hasZone(cloud::ZoneID{QStringLiteral("TavloSessions")}));
}

}  // namespace
}  // namespace tavlo::test
