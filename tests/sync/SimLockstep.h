#pragma once

// The simulation's hold on every thread but the GUI thread. Each place where
// the code under test runs work off the GUI thread (the shared pool, the
// database queue, and each computer's own sync folder queue and engine
// state queue) is a lane: one thread, closed by a gate job that blocks it. Work handed to a
// closed lane waits in its queue until the simulation runs that lane, and
// then only that lane runs, while the GUI thread waits for it to reach its
// gate again or to park at a hold point (a write the simulation holds).
// So at any moment one thread runs, in an order the seed alone decides, and
// a run replays exactly.

#include "db/DatabaseQueue.h"
#include "platform/Background.h"
#include "platform/SerialQueue.h"
#include "platform/cloud/FolderCloudDatabase.h"
#include "support/WorkClock.h"

#include <QAbstractEventDispatcher>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tavlo::test::sim {

// The process's pools are one lane each; every computer has a folder lane
// and a state lane of its own (`home` its letter).
struct Lane {
    enum Kind { folder, database, shared, state };
    Kind kind = database;
    char home = 0;
    auto operator<=>(const Lane&) const = default;
};

// "database", "background", "A's folder", "B's state".
inline std::string laneName(Lane lane)
{
    switch (lane.kind) {
    case Lane::folder:
        return std::string(1, lane.home) + "'s folder";
    case Lane::database:
        return "database";
    case Lane::shared:
        return "background";
    case Lane::state:
        return std::string(1, lane.home) + "'s state";
    }
    return "?";
}

// Thrown on the GUI thread when a lane neither reaches its gate nor parks in
// time: the run is stuck (a wait on a closed lane).
struct LaneStuck : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Lockstep {
public:
    static constexpr auto kStuckAfter = std::chrono::seconds(60);

    Lockstep()
    {
        instance() = this;
        // Whatever runs now ends first; from then on one thread per lane.
        drainFreely();
        sharedBefore_ = sharedPool().maxThreadCount();
        databaseBefore_ = DatabaseQueue::pool().maxThreadCount();
        sharedPool().setMaxThreadCount(1);
        DatabaseQueue::pool().setMaxThreadCount(1);
        sharedPool().setExpiryTimeout(-1);
        DatabaseQueue::pool().setExpiryTimeout(-1);
        for (Lane lane : {Lane{Lane::database}, Lane{Lane::shared}}) {
            lanes_.push_back(lane);
            close(lane, /*waitForIt=*/true);
        }
    }
    ~Lockstep()
    {
        {
            std::lock_guard lock(mutex_);
            for (auto& [lane, gate] : gates_) {
                gate->released = true;
                gate->go.notify_one();
            }
            for (auto& [lane, park] : parks_) {
                park->released = true;
                park->go.notify_one();
            }
        }
        drainFreely();
        for (const auto& [lane, queue] : queues_)
            queue->drain();
        sharedPool().setMaxThreadCount(sharedBefore_);
        DatabaseQueue::pool().setMaxThreadCount(databaseBefore_);
        instance() = nullptr;
    }
    Lockstep(const Lockstep&) = delete;
    Lockstep& operator=(const Lockstep&) = delete;

    static Lockstep*& instance()
    {
        static Lockstep* current = nullptr;
        return current;
    }

    // A computer's own lanes: its folder and its engine state queue, closed
    // before anything is queued there.
    void addHome(char home, SerialQueue& folder, SerialQueue& state)
    {
        for (auto [kind, queue] : {std::pair{Lane::folder, &folder}, std::pair{Lane::state, &state}}) {
            const Lane lane{kind, home};
            queues_[lane] = queue;
            lanes_.push_back(lane);
            close(lane, /*waitForIt=*/true);
        }
        std::sort(lanes_.begin(), lanes_.end());
    }
    // Every lane, sorted.
    const std::vector<Lane>& lanes() const { return lanes_; }

    // Lets `lane` run what it holds until it reaches its gate again; false
    // when it parked at a hold point on the way.
    bool run(Lane lane)
    {
        if (isParked(lane))
            return false;
        // A computer's queue with nothing behind its gate would only pass
        // the gate again: it is left closed, as running it would leave it.
        // (A pool cannot tell what waits in it, so a pool lane always runs.)
        if (const auto queue = queues_.find(lane); queue != queues_.end() && !queue->second->hasWaitingItems())
            return true;
        std::shared_ptr<Gate> open;
        {
            std::lock_guard lock(mutex_);
            open = gates_.at(lane);
        }
        close(lane, /*waitForIt=*/false);
        {
            std::lock_guard lock(mutex_);
            open->released = true;
            open->go.notify_one();
        }
        return waitForLane(lane);
    }

    bool isParked(Lane lane) const
    {
        std::lock_guard lock(mutex_);
        return parks_.count(lane) != 0;
    }
    std::optional<std::string> parkedWhat(Lane lane) const
    {
        std::lock_guard lock(mutex_);
        const auto it = parks_.find(lane);
        return it == parks_.end() ? std::nullopt : std::optional<std::string>(it->second->what);
    }
    // Lets a parked lane go on, until its gate or the next park.
    bool release(Lane lane)
    {
        {
            std::lock_guard lock(mutex_);
            const auto it = parks_.find(lane);
            if (it == parks_.end())
                return true;
            it->second->released = true;
            it->second->go.notify_one();
            parks_.erase(it);
        }
        return waitForLane(lane);
    }

    // On a lane's thread: waits here until the simulation lets it go. Off a
    // lane (the GUI thread, a thread of its own) it does not wait.
    void park(const std::string& what)
    {
        std::unique_lock lock(mutex_);
        std::optional<Lane> lane;
        for (const auto& [candidate, thread] : threads_) {
            if (thread == std::this_thread::get_id())
                lane = candidate;
        }
        if (!lane)
            return;
        auto park = std::make_shared<Park>();
        park->what = what;
        parks_[*lane] = park;
        toGui_.notify_all();
        park->go.wait(lock, [&] { return park->released; });
    }
    // Whether the calling thread is one of the lanes.
    bool onLane() const
    {
        std::lock_guard lock(mutex_);
        for (const auto& [candidate, thread] : threads_) {
            if (thread == std::this_thread::get_id())
                return true;
        }
        return false;
    }

    // The GUI thread's events until none is left; true when any ran.
    static bool processGuiEvents()
    {
        bool any = false;
        for (int round = 0; round < 10000; ++round) {
            if (!QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents))
                return any;
            any = true;
        }
        return any;
    }

private:
    // Each waiting thread has a condition of its own, so a hand-off wakes
    // the one thread it is for, not every lane's.
    struct Gate {
        bool reached = false;
        bool released = false;
        std::condition_variable go;
    };
    struct Park {
        std::string what;
        bool released = false;
        std::condition_variable go;
    };

    // Every lane's work, all threads at once, until nothing is queued: only
    // before the simulation starts and after it ends.
    static void drainFreely()
    {
        for (int i = 0; i < 5; ++i) {
            processGuiEvents();
            sharedPool().waitForDone();
            DatabaseQueue::pool().waitForDone();
            cloud::FolderCloudDatabase::queue().drain();
            SerialQueue::named(QStringLiteral("com.tavlo.cloud.state")).drain();
        }
        processGuiEvents();
    }

    // Queues the lane's next gate: behind everything queued now and, on the
    // pools, behind everything queued while it runs.
    void close(Lane lane, bool waitForIt)
    {
        auto gate = std::make_shared<Gate>();
        auto job = [this, gate, lane] {
            std::unique_lock lock(mutex_);
            threads_[lane] = std::this_thread::get_id();
            gate->reached = true;
            toGui_.notify_all();
            gate->go.wait(lock, [&] { return gate->released; });
        };
        {
            std::lock_guard lock(mutex_);
            gates_[lane] = gate;
        }
        switch (lane.kind) {
        case Lane::folder:
        case Lane::state:
            queues_.at(lane)->async(job);
            break;
        case Lane::database:
            DatabaseQueue::pool().start(job, INT_MIN);
            break;
        case Lane::shared:
            sharedPool().start(job, INT_MIN);
            break;
        }
        if (waitForIt) {
            std::unique_lock lock(mutex_);
            toGui_.wait(lock, [&] { return gate->reached; });
        }
    }

    bool waitForLane(Lane lane)
    {
        std::unique_lock lock(mutex_);
        const std::shared_ptr<Gate> gate = gates_.at(lane);
        const bool done = toGui_.wait_for(lock, std::chrono::milliseconds(busyBoundMs(kStuckAfter)),
                                          [&] { return gate->reached || parks_.count(lane); });
        if (!done)
            throw LaneStuck("the " + laneName(lane) + " lane neither finished nor parked");
        return gate->reached;
    }

    mutable std::mutex mutex_;
    // The GUI thread's wait for a lane to reach its gate or park.
    std::condition_variable toGui_;
    std::map<Lane, std::shared_ptr<Gate>> gates_;
    std::map<Lane, std::shared_ptr<Park>> parks_;
    std::map<Lane, std::thread::id> threads_;
    std::map<Lane, SerialQueue*> queues_;
    std::vector<Lane> lanes_;
    int sharedBefore_ = 0;
    int databaseBefore_ = 0;
};

}  // namespace tavlo::test::sim
