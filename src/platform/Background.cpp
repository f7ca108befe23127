#include "platform/Background.h"

#include "platform/FirstPaintGate.h"
#include "platform/Log.h"

#include <algorithm>
#include <exception>

TAVLO_LOGGING_CATEGORY(lcBackground, "com.tavlo.Background")

namespace tavlo {

QThreadPool& sharedPool()
{
    return *QThreadPool::globalInstance();
}

namespace {
std::atomic<int> threadCap{0};
}

void capPoolThreads(int threads)
{
    threadCap.store(std::max(0, threads));
    sharedPool().setMaxThreadCount(threads > 0 ? threads : QThread::idealThreadCount());
}

int poolThreadCap()
{
    return threadCap.load();
}

WorkRunner onPool(QThreadPool& pool, QueueOrder order)
{
    const bool holdable = order == QueueOrder::back && &pool == &sharedPool();
    return [&pool, order, holdable](std::function<void()> work) {
        if (holdable && FirstPaintGate::hold(work))
            return;
        pool.start(std::move(work), static_cast<int>(order));
    };
}

void runOnGuiThread(std::function<void()> work)
{
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

bool isGuiThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

namespace detail {

TaskState::TaskState(QObject* owner) : owner_(owner)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Owners are view models and services, which live on the GUI thread; the
    // application object there outlives every job (quitting waits for the
    // pools), so the worker can always post to it.
    if (!owner || !app || owner->thread() != app->thread()) {
        qCWarning(lcBackground) << "a background job whose owner is not on the GUI thread delivers nothing";
        return;
    }
    receiver_ = app;
}

void TaskState::run(const std::function<void()>& work, std::function<void()> delivery)
{
    bool succeeded = false;
    try {
        work();
        succeeded = true;
    } catch (const std::exception& e) {
        qCWarning(lcBackground) << "a background job threw:" << e.what();
    } catch (...) {
        qCWarning(lcBackground) << "a background job threw";
    }
    {
        std::lock_guard lock(mutex_);
        if (succeeded)
            delivery_ = std::move(delivery);
        ended_ = true;
    }
    workEnded_.notify_all();
    // The owner is looked at only on its own thread, where it is destroyed:
    // a test here could be outdated before the post.
    if (succeeded && receiver_)
        QMetaObject::invokeMethod(
            receiver_, [self = shared_from_this()] { self->deliver(); }, Qt::QueuedConnection);
}

void TaskState::deliver()
{
    std::function<void()> delivery;
    {
        std::lock_guard lock(mutex_);
        delivery = std::exchange(delivery_, {});
    }
    if (delivery && !cancelled_.load() && owner_)
        delivery();
}

void TaskState::waitForWork()
{
    std::unique_lock lock(mutex_);
    workEnded_.wait(lock, [this] { return ended_; });
}

bool TaskState::workEnded()
{
    std::lock_guard lock(mutex_);
    return ended_;
}

}  // namespace detail

BackgroundTask& BackgroundTask::operator=(BackgroundTask&& other) noexcept
{
    if (this != &other) {
        cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

void BackgroundTask::cancel()
{
    if (state_) {
        state_->cancel();
        state_.reset();
    }
}

void BackgroundTask::wait()
{
    if (!state_)
        return;
    // Work held for the first frame would never come.
    FirstPaintGate::open();
    state_->waitForWork();
    if (state_->onOwnerThread())
        state_->deliver();
}

bool BackgroundTask::deliverIfEnded()
{
    // The delivery may let go of this handle.
    const std::shared_ptr<detail::TaskState> state = state_;
    if (!state || !state->workEnded())
        return false;
    if (state->onOwnerThread())
        state->deliver();
    return true;
}

}  // namespace tavlo
