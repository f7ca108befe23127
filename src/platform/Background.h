#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <functional>

namespace tavlo {

enum class WorkPriority { low = QThread::LowPriority, normal = QThread::NormalPriority,
                          high = QThread::HighPriority };

// Runs work on the shared background pool.
void runInBackground(std::function<void()> work, WorkPriority priority = WorkPriority::normal);

// Hands work to the GUI thread.
void runOnGuiThread(std::function<void()> work);
bool isGuiThread();

// Runs `work` in the background and hands its result to `done` on the
// thread of `context`, unless the context is gone by then.
template <typename Work, typename Done>
void runInBackgroundThen(QObject* context, Work work, Done done,
                         WorkPriority priority = WorkPriority::normal)
{
    QPointer<QObject> guard(context);
    runInBackground(
        [guard, work = std::move(work), done = std::move(done)]() mutable {
            auto result = work();
            if (!guard)
                return;
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, done = std::move(done), result = std::move(result)]() mutable {
                    if (guard)
                        done(std::move(result));
                },
                Qt::QueuedConnection);
        },
        priority);
}

// Drops stale results: take a token when work starts, and accept the result
// only if no newer work was started since.
class GenerationGuard {
public:
    using Token = quint64;
    Token next() { return ++generation_; }
    Token current() const { return generation_.load(); }
    bool isCurrent(Token token) const { return token == generation_.load(); }

private:
    std::atomic<Token> generation_{0};
};

}  // namespace tavlo
