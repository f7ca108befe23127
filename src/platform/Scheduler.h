#pragma once

#include "platform/Clock.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tavlo {

// Runs work after a delay. The Qt scheduler runs it on the GUI thread; the
// manual one runs it inside advance(), on the caller's thread. Both accept
// schedule and cancel calls from any thread.
class Scheduler {
public:
    using TaskId = quint64;

    virtual ~Scheduler() = default;
    virtual TaskId scheduleAfter(double seconds, std::function<void()> work) = 0;
    // Cancelling an item that already ran or was cancelled does nothing.
    virtual void cancel(TaskId id) = 0;
    virtual const Clock& clock() const = 0;

    // The process scheduler: the GUI thread and the system clock.
    static Scheduler& gui();
};

// Timers never outlive their scheduler: one that comes due after the
// scheduler is gone does nothing. A delay beyond what one timer holds
// (about 24.8 days) is covered by a chain of timers; an infinite one never
// comes due; a negative or NaN delay runs at the next turn of the loop.
class QtScheduler final : public Scheduler {
public:
    // `context` decides the thread the work runs on (default: the app's).
    explicit QtScheduler(const Clock& clock = Clock::system(), QObject* context = nullptr);
    ~QtScheduler() override;
    TaskId scheduleAfter(double seconds, std::function<void()> work) override;
    void cancel(TaskId id) override;
    const Clock& clock() const override { return clock_; }

private:
    struct State;
    static void arm(const std::weak_ptr<State>& state, TaskId id, double milliseconds, QObject* context);
    static void fire(const std::weak_ptr<State>& state, TaskId id);

    const Clock& clock_;
    QObject* context_;
    std::shared_ptr<State> state_;
};

// Test scheduler: time moves only in advance(), which runs every due item in
// due order (ties in scheduling order), moving the clock to each item's time.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(ManualClock& clock);
    TaskId scheduleAfter(double seconds, std::function<void()> work) override;
    void cancel(TaskId id) override;
    const Clock& clock() const override { return clock_; }

    void advance(double seconds);
    size_t pendingCount() const;

private:
    struct Item {
        TaskId id;
        double due;
        std::function<void()> work;
    };
    ManualClock& clock_;
    mutable std::mutex mutex_;
    TaskId next_ = 1;
    std::vector<Item> items_;
};

// A replaceable handle on one scheduled item: scheduling again cancels the
// pending one, and destroying the handle cancels it. Use from one thread.
class ScheduledItem {
public:
    explicit ScheduledItem(Scheduler& scheduler) : scheduler_(&scheduler) {}
    ScheduledItem(const ScheduledItem&) = delete;
    ScheduledItem& operator=(const ScheduledItem&) = delete;
    ~ScheduledItem() { cancel(); }

    void schedule(double seconds, std::function<void()> work);
    void cancel();
    bool isPending() const { return id_ != 0; }
    Scheduler& scheduler() const { return *scheduler_; }

private:
    Scheduler* scheduler_;
    Scheduler::TaskId id_ = 0;
};

}  // namespace tavlo
