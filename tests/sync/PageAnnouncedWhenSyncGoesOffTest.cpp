// A fetched page whose sessions reached the history is announced (the
// history reloads, the app hears of it) whatever becomes of the engine that
// fetched it: sync switched off while the page was being written leaves no
// session unannounced, on a fresh profile the Statistics button among them.
#include "SessionSyncSupport.h"

#include "db/DbTestSupport.h"
#include "model/UuidText.h"
#include "sync/SessionCloudCodec.h"

#include <QSignalSpy>
#include <atomic>
#include <future>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

// A booted machine whose history holds the next write off the GUI thread
// inside its worker until the test lets it go.
struct MachineWithAPageHeld {
    StoreOnMemory history;
    std::atomic<bool> holdNextWrite{false};
    std::atomic<bool> entered{false};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::shared_ptr<SessionStore> store;
    SyncServiceMachine machine;
    int announced = 0;

    MachineWithAPageHeld()
    {
        SessionStore::Dependencies d;
        d.dbProvider = [this]() -> std::shared_ptr<DatabaseWriter> {
            if (!isGuiThread() && holdNextWrite.exchange(false)) {
                entered = true;
                released.wait();
            }
            return history.db;
        };
        d.clock = &history.clock;
        d.health = &history.health;
        store = std::make_shared<SessionStore>(std::move(d));
        machine.service->setSessionStoreRef(store.get());
        machine.service->onInboundChangesApplied = [this] { ++announced; };
        await(machine.service->enable());
        SyncServiceMachine::turnUntil([this] { return machine.service->status().is(cloud::SyncStatus::Case::idle); });
        drainHistoryWork();
    }
    ~MachineWithAPageHeld()
    {
        letGo();
        waitForHistoryWork();
    }
    void letGo()
    {
        if (!std::exchange(let, true))
            release.set_value();
    }
    bool let = false;
};

}  // namespace

TEST(PageAnnouncedWhenSyncGoesOff, SessionsWrittenByAPageAreAnnouncedOnceTheEngineIsGone)
{
    MachineWithAPageHeld m;
    SessionResult typed = resultAt(m.machine.clock.nowDate().addSecs(-3600));
    const cloud::RecordID record{DatabaseUuid::toStored(typed.id), m.machine.service->zoneID()};
    m.machine.cloud.putFromOtherDevice(SessionCloudCodec::makeRecord(typed, record, QStringLiteral("default")),
                                       QStringLiteral("device-B"));
    QSignalSpy reloads(m.store.get(), &SessionStore::reloadTokenChanged);

    // The fetch's page is being written when the user switches sync off.
    m.holdNextWrite = true;
    m.machine.service->syncEngine()->fetchChanges();
    ASSERT_TRUE(SyncServiceMachine::turnUntil([&m] { return m.entered.load(); })) << "no page was written";
    m.machine.service->disable();
    m.letGo();
    drainHistoryWork();

    EXPECT_EQ(m.history.count(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE id = ?"), {typed.id}), 1)
        << "the page's write landed";
    EXPECT_EQ(m.announced, 1) << "the app never heard of the sessions the page wrote";
    EXPECT_EQ(reloads.count(), 1) << "the history views never reloaded";
    EXPECT_EQ(m.machine.service->status().kind(), cloud::SyncStatus::Case::disabled);

    // Switched on again: the page comes once more, and the sessions it
    // holds are in already.
    m.machine.boot();
    drainHistoryWork();
    EXPECT_EQ(m.history.count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 1);
}

}  // namespace tavlo::test
