#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <variant>

namespace tavlo {

// Where a job waits among the jobs queued on the same pool. It orders the
// pool's queue only; the thread that runs the job keeps its priority.
enum class QueueOrder { back = -1, normal = 0, front = 1 };

// Runs a job off the caller's thread: a thread pool (onPool), or in tests a
// function that holds jobs until the test runs them.
using WorkRunner = std::function<void(std::function<void()>)>;

// The shared background pool.
QThreadPool& sharedPool();
WorkRunner onPool(QThreadPool& pool, QueueOrder order = QueueOrder::normal);

// Caps how many threads our pools use: the shared pool at once, and every
// pool forEachInParallel makes from then on (0: as many as the machine has
// cores). Tests cap at two so that a wait that needs more threads than a small
// machine has hangs on every machine.
void capPoolThreads(int threads);
int poolThreadCap();

// Runs `work(item)` for every item in parallel and returns when all are done.
// The items run on a pool made for this call, never on the caller's: a job on
// a pool that waited for that pool's threads would hang once every thread is
// such a job. For a handful of cheap items a plain loop is better.
template <typename Sequence, typename Work>
void forEachInParallel(const Sequence& items, Work work)
{
    QThreadPool pool;
    const int cap = poolThreadCap();
    if (cap > 0)
        pool.setMaxThreadCount(cap);
    for (const auto& item : items)
        pool.start([&work, &item] { work(item); });
    pool.waitForDone();
}

// Hands work to the GUI thread.
void runOnGuiThread(std::function<void()> work);
bool isGuiThread();

namespace detail {

// What a job and its handle share. The worker stores the delivery and posts
// it to the owner's thread; only that thread looks at the owner and runs it.
class TaskState : public std::enable_shared_from_this<TaskState> {
public:
    explicit TaskState(QObject* owner);
    TaskState(const TaskState&) = delete;
    TaskState& operator=(const TaskState&) = delete;

    // On the worker: runs `work`; when it returns, keeps `delivery` and posts
    // it to the owner's thread. A throwing work is logged and delivers nothing.
    void run(const std::function<void()>& work, std::function<void()> delivery);
    // On the owner's thread: runs the kept delivery once, if it is still wanted.
    void deliver();
    void cancel() { cancelled_.store(true); }
    void waitForWork();
    bool workEnded();
    bool onOwnerThread() const { return receiver_ && QThread::currentThread() == receiver_->thread(); }

private:
    QPointer<QObject> owner_;
    // Where the worker posts the delivery: the application, none when the
    // owner cannot take one.
    QObject* receiver_ = nullptr;
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::condition_variable workEnded_;
    bool ended_ = false;
    std::function<void()> delivery_;
};

}  // namespace detail

// The caller's hold on one background job. Move-only. The job's result
// reaches `done` on the owner's thread only while both the owner and this
// handle live; destroying or reassigning the handle (do it on the owner's
// thread) cancels the delivery, never the work itself.
class BackgroundTask {
public:
    BackgroundTask() = default;
    explicit BackgroundTask(std::shared_ptr<detail::TaskState> state) : state_(std::move(state)) {}
    BackgroundTask(BackgroundTask&& other) noexcept = default;
    BackgroundTask& operator=(BackgroundTask&& other) noexcept;
    ~BackgroundTask() { cancel(); }

    explicit operator bool() const { return state_ != nullptr; }

    // No delivery after this; the handle becomes empty.
    void cancel();
    // Blocks until the work has returned. On the owner's thread it then
    // delivers at once (while still wanted), so `done` has run or never will.
    // For quitting and tests; with a runner that holds jobs, run them first.
    void wait();
    // On the owner's thread, without waiting: when the work has returned,
    // delivers now (while still wanted) rather than through the event loop,
    // and returns true; false while it runs. For quitting, once the event
    // loop that would deliver has stopped.
    bool deliverIfEnded();
    // Gives up the handle: from now on only the owner decides delivery.
    void detach() { state_.reset(); }

private:
    std::shared_ptr<detail::TaskState> state_;
};

// The one way to start background work. Runs `work` through `runner`, then
// hands its result to `done` (no argument for a void work) on the thread of
// `owner`, unless the owner or the returned handle is gone by then. The owner
// lives on the GUI thread (any other owner is logged and gets nothing); call
// this there.
template <typename Work, typename Done>
[[nodiscard]] BackgroundTask startBackgroundTask(const WorkRunner& runner, QObject* owner, Work work, Done done)
{
    using Result = std::invoke_result_t<Work&>;
    using Stored = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
    struct Job {
        Work work;
        Done done;
        std::optional<Stored> result;
    };
    // Shared, so neither the work nor its result needs to be copyable.
    auto job = std::make_shared<Job>(Job{std::move(work), std::move(done), std::nullopt});
    auto state = std::make_shared<detail::TaskState>(owner);
    runner([state, job] {
        state->run(
            [&job] {
                if constexpr (std::is_void_v<Result>) {
                    job->work();
                    job->result.emplace();
                } else {
                    job->result.emplace(job->work());
                }
            },
            [job] {
                if constexpr (std::is_void_v<Result>)
                    job->done();
                else
                    job->done(std::move(*job->result));
            });
    });
    return BackgroundTask(std::move(state));
}

template <typename Work, typename Done>
[[nodiscard]] BackgroundTask startBackgroundTask(QThreadPool& pool, QObject* owner, Work work, Done done,
                                                 QueueOrder order = QueueOrder::normal)
{
    return startBackgroundTask(onPool(pool, order), owner, std::move(work), std::move(done));
}

// A job on the shared pool whose result only `context` decides: delivered on
// its thread while it lives.
template <typename Work, typename Done>
void runInBackgroundThen(QObject* context, Work work, Done done, QueueOrder order = QueueOrder::normal)
{
    startBackgroundTask(sharedPool(), context, std::move(work), std::move(done), order).detach();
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
