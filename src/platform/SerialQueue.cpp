/*
 * Runs items one after another, in the order they were queued, on a thread of the queue's own.
 * async() appends under the mutex and wakes run(), which takes the front item and executes it
 * unlocked; sync() is such an item plus a future to wait on, and asyncAfter() has a scheduler do
 * the appending later. Destruction sets a stop flag and joins the thread, which first works off
 * what is still queued. Named queues are created on first request and shared by label.
 */
#include "platform/SerialQueue.h"

#include "platform/Log.h"

#include <QHash>
#include <exception>
#include <future>
#include <pthread.h>
#include <vector>

TAVLO_LOGGING_CATEGORY(lcSerialQueue, "com.tavlo.SerialQueue")

namespace tavlo {

void DelayedWork::cancel()
{
    if (!flag_)
        return;
    // The flag is read twice, when the delay ends and again on the queue's thread, so a cancel
    // also stops work that is already waiting behind other items. Work that has begun runs to its
    // end.
    flag_->store(true);
    if (scheduler_)
        scheduler_->cancel(id_);
}

SerialQueue::SerialQueue(QString label) : label_(std::move(label))
{
    thread_ = std::thread([this] { run(); });
    threadId_ = thread_.get_id();
    // The kernel keeps 15 characters; the end of the label is the telling part.
    const QByteArray name = label_.right(15).toUtf8();
    pthread_setname_np(thread_.native_handle(), name.constData());
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so that run() cannot test its condition, miss the change and then
        // sleep through the wake-up.
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool SerialQueue::isCurrent() const
{
    return std::this_thread::get_id() == threadId_;
}

void SerialQueue::async(std::function<void()> work)
{
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(work));
    }
    wake_.notify_one();
}

bool SerialQueue::hasWaitingItems()
{
    std::lock_guard lock(mutex_);
    return !items_.empty();
}

void SerialQueue::sync(const std::function<void()>& work)
{
    // Waiting from the queue's own thread would block the one thread that can run the item, so the
    // work runs in place, ahead of the items still queued.
    if (isCurrent()) {
        work();
        return;
    }
    std::promise<void> done;
    auto future = done.get_future();
    async([&] {
        try {
            work();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    // Rethrows on the caller's thread what the work threw, so such an exception does not reach the
    // log in run().
    future.get();
}

DelayedWork SerialQueue::asyncAfter(Scheduler& scheduler, double seconds, std::function<void()> work)
{
    DelayedWork handle;
    handle.flag_ = std::make_shared<std::atomic<bool>>(false);
    handle.scheduler_ = &scheduler;
    auto flag = handle.flag_;
    // The callback holds a plain pointer to the queue, so the queue must still exist when the
    // delay ends, unless the handle was cancelled before.
    handle.id_ = scheduler.scheduleAfter(seconds, [this, flag, work = std::move(work)]() mutable {
        if (flag->load())
            return;
        async([flag, work = std::move(work)] {
            if (!flag->load())
                work();
        });
    });
    return handle;
}

void SerialQueue::run()
{
    for (;;) {
        std::function<void()> item;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !items_.empty(); });
            if (items_.empty())
                return;  // stopping and nothing left
            item = std::move(items_.front());
            items_.pop_front();
        }
        // An exception that left the thread's function would end the process through
        // std::terminate; caught here, it costs one item and the loop goes on.
        try {
            item();
        } catch (const std::exception& e) {
            qCWarning(lcSerialQueue) << "item on" << label_ << "threw:" << e.what();
        } catch (...) {
            qCWarning(lcSerialQueue) << "item on" << label_ << "threw";
        }
    }
}

namespace {

struct NamedQueues {
    std::mutex mutex;
    QHash<QString, SerialQueue*> byLabel;
    std::vector<SerialQueue*> inCreationOrder;
};

NamedQueues& namedQueues()
{
    // Never destroyed: queues may still be used by other statics at exit.
    static auto* queues = new NamedQueues();
    return *queues;
}

}  // namespace

SerialQueue& SerialQueue::named(const QString& label)
{
    NamedQueues& queues = namedQueues();
    // Held over both lookup and insertion, so two threads asking for the same new label get one
    // queue.
    std::lock_guard lock(queues.mutex);
    auto it = queues.byLabel.find(label);
    if (it == queues.byLabel.end()) {
        it = queues.byLabel.insert(label, new SerialQueue(label));
        queues.inCreationOrder.push_back(*it);
    }
    return **it;
}

void SerialQueue::drainAll()
{
    NamedQueues& queues = namedQueues();
    std::vector<SerialQueue*> all;
    {
        std::lock_guard lock(queues.mutex);
        // Works on a snapshot in creation order; a queue first named after this copy is not
        // drained by this call.
        all = queues.inCreationOrder;
    }
    // Unlocked: an item being drained may look up a named queue itself.
    for (SerialQueue* queue : all)
        queue->drain();
}

}  // namespace tavlo
