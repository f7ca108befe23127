/*
 * Runs work after a delay, on Qt timers or on a hand-driven clock, and offers a handle that keeps
 * one item pending at a time. In QtScheduler the work waits in a map under its id while the timers
 * carry just that id: arm() waits, fire() takes the entry out and runs it, and after cancel() the
 * timer finds nothing. ManualScheduler keeps a list and works through it inside advance(). Both
 * run the work with their mutex released, so it may schedule or cancel in turn.
 */
#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tavlo {

Scheduler& Scheduler::gui()
{
    static QtScheduler scheduler;
    return scheduler;
}

// The timers hold this weakly, so the scheduler can go while they wait.
struct QtScheduler::State {
    std::mutex mutex;
    TaskId next = 1;
    std::map<TaskId, std::function<void()>> pending;
};

QtScheduler::QtScheduler(const Clock& clock, QObject* context)
    : clock_(clock), context_(context), state_(std::make_shared<State>())
{
}

QtScheduler::~QtScheduler()
{
    // A timer callback on another thread may keep the state alive a moment longer, so the entries
    // are dropped here and it finds nothing to run.
    std::lock_guard lock(state_->mutex);
    state_->pending.clear();
}

Scheduler::TaskId QtScheduler::scheduleAfter(double seconds, std::function<void()> work)
{
    TaskId id;
    {
        std::lock_guard lock(state_->mutex);
        id = state_->next++;
        // Stored before any timer is armed, so that even a zero delay finds its entry when it
        // fires.
        state_->pending.emplace(id, std::move(work));
    }
    QObject* context = context_ ? context_ : QCoreApplication::instance();
    if (!context)
        return id;  // no event loop: the item can only be cancelled
    // `!(seconds > 0)` also takes NaN; infinity stays infinite.
    const double ms = !(seconds > 0) ? 0.0 : std::ceil(seconds * 1000.0);
    std::weak_ptr<State> state = state_;
    // From another thread the arming is queued to the context's thread, and the delay counts from
    // the moment that thread handles the call.
    if (QThread::currentThread() == context->thread())
        arm(state, id, ms, context);
    else
        QMetaObject::invokeMethod(
            context, [state, id, ms, context] { arm(state, id, ms, context); }, Qt::QueuedConnection);
    return id;
}

void QtScheduler::arm(const std::weak_ptr<State>& state, TaskId id, double milliseconds, QObject* context)
{
    constexpr int longest = std::numeric_limits<int>::max();
    // One timer holds at most 2147483647 ms. A delay of 3000000000 ms waits that long first and
    // leaves a rest of 852516353 ms for the next timer; an infinite delay leaves an infinite rest
    // each time.
    const int step = milliseconds > longest ? longest : static_cast<int>(milliseconds);
    const double rest = milliseconds - step;
    QTimer::singleShot(step, Qt::PreciseTimer, context, [state, id, rest, context] {
        if (rest <= 0) {
            fire(state, id);
            return;
        }
        const auto alive = state.lock();
        if (!alive)
            return;
        {
            std::lock_guard lock(alive->mutex);
            if (!alive->pending.contains(id))
                return;  // cancelled: the chain ends here
        }
        arm(state, id, rest, context);
    });
}

void QtScheduler::cancel(TaskId id)
{
    std::lock_guard lock(state_->mutex);
    state_->pending.erase(id);
}

void QtScheduler::fire(const std::weak_ptr<State>& state, TaskId id)
{
    const auto alive = state.lock();
    if (!alive)
        return;
    std::function<void()> work;
    {
        std::lock_guard lock(alive->mutex);
        auto it = alive->pending.find(id);
        if (it == alive->pending.end())
            return;
        // Leaves the map before it runs, so an item runs at most once and a cancel() from inside
        // the work finds nothing to erase.
        work = std::move(it->second);
        alive->pending.erase(it);
    }
    work();
}

ManualScheduler::ManualScheduler(ManualClock& clock) : clock_(clock) {}

Scheduler::TaskId ManualScheduler::scheduleAfter(double seconds, std::function<void()> work)
{
    std::lock_guard lock(mutex_);
    const TaskId id = next_++;
    // A negative delay counts as 0, and so does NaN, because std::max returns its first argument
    // when the comparison is false.
    items_.push_back({id, clock_.now() + std::max(0.0, seconds), std::move(work)});
    return id;
}

void ManualScheduler::cancel(TaskId id)
{
    std::lock_guard lock(mutex_);
    std::erase_if(items_, [id](const Item& item) { return item.id == id; });
}

size_t ManualScheduler::pendingCount() const
{
    std::lock_guard lock(mutex_);
    return items_.size();
}

// Searches the list afresh each round, so work scheduled by an item still runs in this call if it
// comes due by the target. From time 0, advance(5) runs an item due at 2 with the clock at 2; if
// that item schedules another 1 second ahead, it runs at 3, and the clock ends at 5.
void ManualScheduler::advance(double seconds)
{
    const double target = clock_.now() + std::max(0.0, seconds);
    for (;;) {
        Item next;
        {
            std::lock_guard lock(mutex_);
            auto best = items_.end();
            for (auto it = items_.begin(); it != items_.end(); ++it) {
                // Ids grow with scheduling order, so the first minimum wins ties.
                if (it->due <= target && (best == items_.end() || it->due < best->due))
                    best = it;
            }
            if (best == items_.end())
                break;
            next = std::move(*best);
            items_.erase(best);
        }
        const double now = clock_.now();
        // An item that is already overdue runs at the current time; the clock is not moved back
        // for it.
        if (next.due > now)
            clock_.advance(next.due - now);
        next.work();
    }
    // Read again, because the work may have moved the clock itself, even past the target.
    const double now = clock_.now();
    if (target > now)
        clock_.advance(target - now);
}

void ScheduledItem::schedule(double seconds, std::function<void()> work)
{
    cancel();
    // The id is cleared before the work runs, so the work may reschedule
    // through this same handle.
    auto* self = this;
    // The closure holds a plain pointer to this handle; the cancel() in the destructor keeps it
    // from running once the handle is gone.
    id_ = scheduler_->scheduleAfter(seconds, [self, work = std::move(work)] {
        self->id_ = 0;
        work();
    });
}

void ScheduledItem::cancel()
{
    if (id_ != 0) {
        scheduler_->cancel(id_);
        id_ = 0;
    }
}

}  // namespace tavlo
