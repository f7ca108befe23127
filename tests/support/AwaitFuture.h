#pragma once

#include "support/WorkClock.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <type_traits>

namespace tavlo::test {

// Turns the event loop until `future` has finished and gives its result. A
// guard of 30 s of a quiet machine's time (WorkClock) fails the test instead
// of hanging it (a guard, not a sleep). A future that ends without a result
// (cancelled, its promise dropped) fails the test and gives a default value.
template <typename T>
T await(QFuture<T> future, int guardMs = 30'000)
{
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        // Looks at the clock often: each look counts the stretch before it
        // at the machine's busyness then.
        WorkClock clock;
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
            if (clock.passed(std::chrono::milliseconds(guardMs)))
                loop.quit();
        });
        watcher.setFuture(future);
        guard.start(100);
        if (!future.isFinished())
            loop.exec();
        if (!future.isFinished()) {
            ADD_FAILURE() << "a future did not finish within " << guardMs << " ms of a quiet machine's time";
            if constexpr (!std::is_void_v<T>)
                return T{};
            else
                return;
        }
    }
    if constexpr (!std::is_void_v<T>) {
        if (future.isCanceled() || future.resultCount() == 0) {
            ADD_FAILURE() << "a future finished without a result";
            return T{};
        }
        return future.result();
    }
}

// Turns the event loop until `done` holds; a guard of 10 s of a quiet
// machine's time gives up.
inline bool turnUntil(const std::function<bool()>& done)
{
    WorkClock guard;
    while (!done() && !guard.passed(std::chrono::seconds(10))) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::yieldCurrentThread();
    }
    return done();
}

}  // namespace tavlo::test
