#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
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
// guard of 30 s fails the test instead of hanging it (a guard, not a sleep).
// A future that ends without a result (cancelled, its promise dropped) fails
// the test and gives a default value.
template <typename T>
T await(QFuture<T> future, int guardMs = 30'000)
{
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        guard.start(guardMs);
        if (!future.isFinished())
            loop.exec();
        if (!future.isFinished()) {
            ADD_FAILURE() << "a future did not finish within " << guardMs << " ms";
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

// Turns the event loop until `done` holds; a guard of 10 s gives up.
inline bool turnUntil(const std::function<bool()>& done)
{
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < 10'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::yieldCurrentThread();
    }
    return done();
}

}  // namespace tavlo::test
