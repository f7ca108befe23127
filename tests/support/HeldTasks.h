#pragma once

#include "platform/JobRunner.h"

#include <QCoreApplication>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace tavlo::test {

// A JobRunner that holds every job until the test runs it, on a worker
// thread and in any order; `deliver` then hands the results to the GUI
// thread's apply steps.
class HeldTasks {
public:
    struct Job {
        TaskPriority priority;
        std::function<void()> work;
        bool ran = false;
    };

    const JobRunner runner{[this](TaskPriority priority, std::function<void()> work) {
        std::lock_guard lock(mutex_);
        jobs_.push_back({priority, std::move(work)});
    }};

    size_t size() const
    {
        std::lock_guard lock(mutex_);
        return jobs_.size();
    }
    TaskPriority priority(size_t i) const
    {
        std::lock_guard lock(mutex_);
        return jobs_.at(i).priority;
    }
    // Runs job `i` on a worker thread and waits for it; its result is posted
    // to the GUI thread.
    void runOnWorker(size_t i)
    {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            Job& job = jobs_.at(i);
            ASSERT_FALSE(job.ran) << "job " << i << " ran twice";
            job.ran = true;
            work = job.work;
        }
        std::thread(work).join();
    }
    // Starts job `i` on a worker thread and returns at once: the test joins
    // the thread once the job may end (a read held inside it).
    std::thread startOnWorker(size_t i)
    {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            Job& job = jobs_.at(i);
            EXPECT_FALSE(job.ran) << "job " << i << " ran twice";
            job.ran = true;
            work = job.work;
        }
        return std::thread(work);
    }
    static void deliver() { QCoreApplication::sendPostedEvents(); }
    // Runs job `i` and hands its result to the GUI thread.
    void complete(size_t i)
    {
        runOnWorker(i);
        deliver();
    }
    // Completes every job not yet run, in the order they were started.
    void completeAll() { completeFirst(std::numeric_limits<size_t>::max()); }
    // Completes every job not yet run among the first `count` started (not
    // those they start), in order.
    void completeFirst(size_t count)
    {
        for (size_t i = 0; i < std::min(count, size()); ++i) {
            bool ran;
            {
                std::lock_guard lock(mutex_);
                ran = jobs_.at(i).ran;
            }
            if (!ran)
                complete(i);
        }
    }

private:
    mutable std::mutex mutex_;
    std::vector<Job> jobs_;
};

}  // namespace tavlo::test
