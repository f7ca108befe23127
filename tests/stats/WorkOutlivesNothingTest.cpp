// A statistics read on a worker against the two owners it touches: the
// model that started it and the coordinator that owns the session store.
// Either may go while the read runs, in either order; the read finishes over
// a store that still lives, and nothing it touches is freed under it.
#include "StatsTestSupport.h"

#include "stats/models/AllHistoryTabViewModel.h"
#include "stats/models/HistoryStores.h"
#include "stats/models/TrendsStore.h"

#include <condition_variable>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Holds the first database handle asked for once armed, until released: the
// read waits inside the store while the test lets its owners go.
struct ReadGate {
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

// A coordinator's store, made shared as the app makes it, over a database
// and a gate that the store's provider holds itself: nothing of the fixture
// is reached through it.
struct ReadOwners {
    ManualClock clock{static_cast<double>(berlinTime(2025, 6, 1, 9).toSecsSinceEpoch())};
    std::shared_ptr<ReadGate> gate = std::make_shared<ReadGate>();
    std::shared_ptr<SessionStore> store;
    HeldTasks tasks;

    ReadOwners()
    {
        std::shared_ptr<DatabaseWriter> db = migratedMemoryDatabase(clock);
        SessionStore::Dependencies d;
        d.dbProvider = [db, gate = gate]() -> std::shared_ptr<DatabaseWriter> {
            gate->pass();
            return db;
        };
        d.clock = &Clock::system();
        store = std::make_shared<SessionStore>(std::move(d));
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(store->saveSession(resultAt(berlinTime(2025, 5, 30, 9 + i).toUTC(), 40 + i)));
        gate->armed = true;
    }
};

enum class GoingFirst { storeFirst, modelFirst };

struct StatisticsRead {
    const char* name;
    // Makes the model, starts its read over the store, and tells whether the
    // result landed on the model.
    std::function<std::unique_ptr<QObject>(ReadOwners&)> make;
    std::function<void(QObject&, ReadOwners&)> start;
    std::function<bool(QObject&)> landed;
};

std::unique_ptr<QObject> allHistoryTab(ReadOwners& o)
{
    AllHistoryTabViewModel::Dependencies d;
    d.runner = &o.tasks.runner;
    d.clock = &o.clock;
    d.calendar = &mondayFirst;
    auto tab = std::make_unique<AllHistoryTabViewModel>(std::move(d));
    tab->setSessionStore(o.store.get());
    return tab;
}

const StatisticsRead kStatisticsReads[] = {
    {"the first page of the history list", allHistoryTab,
     [](QObject& model, ReadOwners&) { static_cast<AllHistoryTabViewModel&>(model).reloadHistory(); },
     [](QObject& model) { return static_cast<AllHistoryTabViewModel&>(model).filter()->sessions().size() == 3; }},
    {"the tab's figures from the store", allHistoryTab,
     [](QObject& model, ReadOwners& o) { static_cast<AllHistoryTabViewModel&>(model).reloadFromStore(*o.store); },
     [](QObject& model) { return static_cast<AllHistoryTabViewModel&>(model).totalSessionCount() == 3; }},
    {"the trends",
     [](ReadOwners& o) -> std::unique_ptr<QObject> {
         return std::make_unique<TrendsStore>(
             TrendsStore::Dependencies{.runner = &o.tasks.runner, .clock = &o.clock, .calendar = &mondayFirst});
     },
     [](QObject& model, ReadOwners& o) {
         // The year's windows read whatever the activity held.
         auto& trends = static_cast<TrendsStore&>(model);
         trends.setPeriod(TrendsPeriod::year);
         trends.reload(*o.store, {});
     },
     [](QObject& model) { return static_cast<TrendsStore&>(model).sessions().size() == 3; }},
};

TEST(WorkOutlivesNothing, AStatisticsReadOutlivesNeitherItsModelNorTheStoreItReads)
{
    for (const StatisticsRead& c : kStatisticsReads) {
        for (const GoingFirst order : {GoingFirst::storeFirst, GoingFirst::modelFirst}) {
            SCOPED_TRACE(std::string(c.name)
                         + (order == GoingFirst::storeFirst ? ", the store's owner first" : ", the model first"));
            ReadOwners o;
            std::unique_ptr<QObject> model = c.make(o);
            c.start(*model, o);
            ASSERT_EQ(o.tasks.size(), 1u);
            std::thread worker = o.tasks.startOnWorker(0);
            o.gate->waitUntilEntered();
            std::weak_ptr<SessionStore> store = o.store;
            if (order == GoingFirst::storeFirst) {
                // The coordinator goes with the read under way: the read
                // holds the store, and its result still reaches the model.
                o.store.reset();
                o.gate->release();
                worker.join();
                HeldTasks::deliver();
                EXPECT_TRUE(store.expired()) << "the read let go of the store once it ended";
                EXPECT_TRUE(c.landed(*model));
                model.reset();
            } else {
                // The window goes with the read under way, then the
                // coordinator: the read, let go meanwhile, ends over a store
                // that still lives.
                std::thread releaser([gate = o.gate] { gate->release(); });
                model.reset();
                o.store.reset();
                releaser.join();
                worker.join();
                HeldTasks::deliver();
                EXPECT_TRUE(store.expired());
            }
        }
    }
}

}  // namespace
