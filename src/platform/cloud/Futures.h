#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <utility>

namespace tavlo::cloud {

// Runs `handler(future)` on `owner`'s thread once the future has finished,
// always on a later turn of the event loop, and never once the owner is gone.
// Used in place of QFuture::then(context, …), whose Qt 6.4 form asserts when
// the context dies first.
template <class T, class Handler>
void whenFinished(const QFuture<T>& future, QObject* owner, Handler handler)
{
    auto* watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner, [watcher, handler = std::move(handler)]() mutable {
        watcher->deleteLater();
        handler(watcher->future());
    });
    watcher->setFuture(future);
}

// A future that has already finished with `value`.
template <class T>
QFuture<T> finishedFuture(T value)
{
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return future;
}

// A future without a value that has already finished.
inline QFuture<void> finishedFuture()
{
    QPromise<void> promise;
    QFuture<void> future = promise.future();
    promise.start();
    promise.finish();
    return future;
}

}  // namespace tavlo::cloud
