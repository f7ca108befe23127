#pragma once

#include "platform/Scheduler.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tavlo {

// Cancels a delayed item at any point before it starts, from any thread.
class DelayedWork {
public:
    DelayedWork() = default;
    void cancel();
    explicit operator bool() const { return flag_ != nullptr; }

private:
    friend class SerialQueue;
    std::shared_ptr<std::atomic<bool>> flag_;
    Scheduler* scheduler_ = nullptr;
    Scheduler::TaskId id_ = 0;
};

// A labelled queue that runs its items one at a time, in order, on a thread
// of its own. Items that throw are logged and do not stop the queue.
class SerialQueue {
public:
    explicit SerialQueue(QString label);
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;
    // Runs what is already queued, then stops the thread.
    ~SerialQueue();

    const QString& label() const { return label_; }

    void async(std::function<void()> work);
    // Runs the work on the queue and waits for it; inline when called from
    // the queue itself (so it never deadlocks on itself).
    void sync(const std::function<void()>& work);
    // Waits until everything queued before this call has run.
    void drain()
    {
        sync([] {});
    }
    bool isCurrent() const;
    // Whether an item waits that has not started yet.
    bool hasWaitingItems();

    // After `seconds` on `scheduler`, enqueues the work here. The returned
    // handle's cancel() also stops an item that is due but has not started.
    DelayedWork asyncAfter(Scheduler& scheduler, double seconds, std::function<void()> work);

    // Process-wide queues by label ("com.tavlo.learn.saveDebounce", …).
    static SerialQueue& named(const QString& label);
    // Drains every named queue, in the order they were created. For quitting
    // and for the end of a test process, so no queued item outlives what it
    // writes to.
    static void drainAll();

private:
    void run();

    QString label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> items_;
    bool stopping_ = false;
    std::thread thread_;
    std::thread::id threadId_;
};

}  // namespace tavlo
