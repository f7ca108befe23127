// An owner's end against the work it started: the work may read its owner,
// since the owner's end waits for every work of it a worker runs, cancelled
// ones too; a work no worker took never runs.
#include "platform/Jobs.h"

#include <QCoreApplication>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

using namespace tavlo;

namespace {

// Holds every work until the test starts it on a thread of its own.
struct HeldWorks {
    std::vector<std::function<void()>> works;
    JobRunner runner()
    {
        return JobRunner([this](TaskPriority, std::function<void()> work) { works.push_back(std::move(work)); });
    }
};

// What a work tells the test from its thread.
struct WorkProgress {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    std::atomic<bool> returned{false};
    std::atomic<bool> ran{false};

    void enter()
    {
        std::lock_guard lock(mutex);
        entered = true;
        changed.notify_all();
    }
    void waitUntilEntered()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return entered; });
    }
};

// An owner whose work reads what the owner holds, as a view model reads its
// own figures; its Jobs is its last member.
struct ReadingOwner {
    std::vector<int> figures = std::vector<int>(256, 7);
    Jobs jobs;
    explicit ReadingOwner(JobRunner runner) : jobs(std::move(runner)) {}

    // The work waits until it is asked to stop (the owner going, its slot
    // started again, the quit's bound passed), then reads the owner.
    void startRead(const QString& slot, const std::shared_ptr<WorkProgress>& progress)
    {
        jobs.start(
            slot, {},
            [this, progress](const JobStop& stop) {
                progress->ran = true;
                progress->enter();
                while (!stop.requested())
                    std::this_thread::yield();
                long sum = 0;
                for (int pass = 0; pass < 2000; ++pass)
                    sum += std::accumulate(figures.begin(), figures.end(), 0L);
                progress->returned = true;
                return sum;
            },
            [](long) {});
    }
};

TEST(WorkOutlivesNothing, AnOwnersEndWaitsForEachWorkOfItUnderWay)
{
    const QString slot = QStringLiteral("figures");
    struct Case {
        const char* name;
        std::function<void(ReadingOwner&)> before;  // what happens to the job before the owner goes
    };
    const Case cases[] = {
        {"a work under way", [](ReadingOwner&) {}},
        {"a work its slot's restart cancelled",
         [&slot](ReadingOwner& owner) { owner.startRead(slot, std::make_shared<WorkProgress>()); }},
        {"a work cancelled with all of its owner's", [](ReadingOwner& owner) { owner.jobs.cancelAll(); }},
        {"a work the quit cancelled past its bound", [](ReadingOwner&) { EXPECT_FALSE(Jobs::finishAllForQuit(0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldWorks held;
        auto owner = std::make_unique<ReadingOwner>(held.runner());
        auto progress = std::make_shared<WorkProgress>();
        owner->startRead(slot, progress);
        ASSERT_EQ(held.works.size(), 1u);
        std::thread worker(held.works.front());
        progress->waitUntilEntered();
        c.before(*owner);
        owner.reset();
        EXPECT_TRUE(progress->returned) << "the owner went while its work still read it";
        worker.join();
        QCoreApplication::sendPostedEvents();
    }
}

TEST(WorkOutlivesNothing, AWorkNoWorkerTookNeverRunsOnceItsOwnerWent)
{
    HeldWorks held;
    auto owner = std::make_unique<ReadingOwner>(held.runner());
    auto progress = std::make_shared<WorkProgress>();
    owner->startRead(QStringLiteral("figures"), progress);
    owner.reset();
    ASSERT_EQ(held.works.size(), 1u);
    std::thread(held.works.front()).join();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(progress->ran);
}

// An owner let go from inside its own work (the work held it last) does not
// wait for that work, which is what runs the end.
TEST(WorkOutlivesNothing, AnOwnerLetGoInsideItsOwnWorkDoesNotWaitForIt)
{
    HeldWorks held;
    auto owner = std::make_shared<ReadingOwner>(held.runner());
    std::weak_ptr<ReadingOwner> gone = owner;
    std::atomic<bool> ended{false};
    owner->jobs.start(
        QStringLiteral("last hold"), {},
        [last = std::make_shared<std::shared_ptr<ReadingOwner>>(owner), &ended] {
            last->reset();
            ended = true;
        },
        [] {});
    owner.reset();
    ASSERT_EQ(held.works.size(), 1u);
    std::thread(held.works.front()).join();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(gone.expired());
}

}  // namespace
