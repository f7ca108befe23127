// The history sync's reads on the database queue against the two owners
// they touch: the sync service that started them and the coordinator that
// owns the session store. Either may go while a read runs, in either order;
// the read ends over a store that still lives.
#include "SessionSyncSupport.h"

#include "db/DbTestSupport.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace tavlo::test {
namespace {

// Holds the first database handle asked for once armed, until released.
struct HistoryReadGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool entered = false;
    bool released = false;

    void pass()
    {
        std::unique_lock lock(mutex);
        if (!armed || released)
            return;
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
    }
    void waitUntilEntered()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return entered; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

TEST(WorkOutlivesNothing, TheSyncServicesHistoryReadOutlivesNeitherTheServiceNorTheStore)
{
    for (const bool storeFirst : {true, false}) {
        SCOPED_TRACE(storeFirst ? "the store's owner goes first" : "the service goes first");
        SyncServiceMachine machine;
        ManualClock clock{1'700'000'000.0};
        auto gate = std::make_shared<HistoryReadGate>();
        std::shared_ptr<DatabaseWriter> db = migratedMemoryDatabase(clock);
        SessionStore::Dependencies d;
        d.dbProvider = [db, gate]() -> std::shared_ptr<DatabaseWriter> {
            gate->pass();
            return db;
        };
        d.clock = &Clock::system();
        auto store = std::make_shared<SessionStore>(std::move(d));
        ASSERT_TRUE(store->saveSession(resultAt(clock.nowDate())));
        machine.service->setSessionStoreRef(store.get());
        gate->armed = true;
        // The unsynced count: read on the database queue through the store.
        machine.service->refreshUnsyncedCount();
        gate->waitUntilEntered();
        const std::weak_ptr<SessionStore> watched = store;
        if (storeFirst) {
            store.reset();
            gate->release();
            EXPECT_TRUE(SyncServiceMachine::turnUntil([&] { return machine.service->unsyncedCount() == 1; }))
                << "the count read over the store its owner let go never landed";
        } else {
            std::thread releaser([gate] { gate->release(); });
            machine.service.reset();
            store.reset();
            releaser.join();
        }
        drainHistoryWork();
        EXPECT_TRUE(watched.expired()) << "the read kept the store once it ended";
    }
}

}  // namespace
}  // namespace tavlo::test
