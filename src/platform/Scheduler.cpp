#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace tavlo {

Scheduler& Scheduler::gui()
{
    static QtScheduler scheduler;
    return scheduler;
}

QtScheduler::QtScheduler(const Clock& clock, QObject* context) : clock_(clock), context_(context) {}

QtScheduler::~QtScheduler()
{
    std::lock_guard lock(mutex_);
    pending_.clear();
}

Scheduler::TaskId QtScheduler::scheduleAfter(double seconds, std::function<void()> work)
{
    TaskId id;
    {
        std::lock_guard lock(mutex_);
        id = next_++;
        pending_.emplace(id, std::move(work));
    }
    QObject* context = context_ ? context_ : QCoreApplication::instance();
    if (!context)
        return id;  // no event loop: the item can only be cancelled
    const int ms = seconds <= 0 ? 0 : static_cast<int>(std::ceil(seconds * 1000.0));
    auto arm = [this, id, ms, context] {
        QTimer::singleShot(ms, Qt::PreciseTimer, context, [this, id] { fire(id); });
    };
    if (QThread::currentThread() == context->thread())
        arm();
    else
        QMetaObject::invokeMethod(context, arm, Qt::QueuedConnection);
    return id;
}

void QtScheduler::cancel(TaskId id)
{
    std::lock_guard lock(mutex_);
    pending_.erase(id);
}

void QtScheduler::fire(TaskId id)
{
    std::function<void()> work;
    {
        std::lock_guard lock(mutex_);
        auto it = pending_.find(id);
        if (it == pending_.end())
            return;
        work = std::move(it->second);
        pending_.erase(it);
    }
    work();
}

ManualScheduler::ManualScheduler(ManualClock& clock) : clock_(clock) {}

Scheduler::TaskId ManualScheduler::scheduleAfter(double seconds, std::function<void()> work)
{
    std::lock_guard lock(mutex_);
    const TaskId id = next_++;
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
        if (next.due > now)
            clock_.advance(next.due - now);
        next.work();
    }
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
