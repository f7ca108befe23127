#pragma once

#include "platform/Background.h"
#include "support/WorkClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace tavlo::test {

// Starts `jobs` copies of `job` on the shared pool capped at `threads`, a
// small machine, and says whether all finished within a generous minute. A
// job that waits for more work on that same pool never does once every thread
// is such a job. The pools go back to the test cap afterwards.
inline bool finishOnSmallPool(int threads, int jobs, const std::function<void()>& job)
{
    const int previous = poolThreadCap();
    capPoolThreads(threads);
    std::vector<std::future<void>> finished;
    for (int i = 0; i < jobs; ++i) {
        auto done = std::make_shared<std::promise<void>>();
        finished.push_back(done->get_future());
        sharedPool().start([job, done] {
            job();
            done->set_value();
        });
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(busyBoundMs(std::chrono::seconds(60)));
    bool ok = true;
    for (auto& future : finished)
        ok = ok && future.wait_until(deadline) == std::future_status::ready;
    if (ok)
        capPoolThreads(previous);
    return ok;
}

// The pool sizes of the smallest machines, with as many waiting jobs as
// threads and more.
struct SmallPool {
    int threads;
    int jobs;
};
inline constexpr SmallPool kSmallPools[] = {{1, 1}, {1, 3}, {2, 2}, {2, 5}};

// Turns the event loop until the shared pool is idle and `busy` (when given)
// says nothing else is under way, for at most a minute of a quiet machine's
// time: the background work and the outcomes it posts back are delivered.
inline void settleSharedPool(const std::function<bool()>& busy = {})
{
    WorkClock timer;
    do {
        QCoreApplication::processEvents();
        sharedPool().waitForDone(20);
        QCoreApplication::processEvents();
    } while (((busy && busy()) || sharedPool().activeThreadCount() > 0) && !timer.passed(std::chrono::seconds(60)));
}

}  // namespace tavlo::test
