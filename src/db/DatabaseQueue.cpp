/*
 * Both async overloads end in one shared pool: a priority is first turned into a queue order, then
 * the work is moved to the platform helper that enqueues it.
 */
#include "db/DatabaseQueue.h"

namespace tavlo::DatabaseQueue {

QThreadPool& pool()
{
    static QThreadPool queue;
    // The static initialiser runs once, so concurrent first callers cannot name the pool twice.
    static const bool named = [] {
        queue.setObjectName(QStringLiteral("com.tavlo.db.target"));
        return true;
    }();
    (void)named;
    return queue;
}

void async(std::function<void()> work, QueueOrder order)
{
    onPool(pool(), order)(std::move(work));
}

void async(std::function<void()> work, Priority priority)
{
    switch (priority) {
    case Priority::background:
        async(std::move(work), QueueOrder::back);
        return;
    case Priority::userInitiated:
        async(std::move(work), QueueOrder::normal);
        return;
    case Priority::userInteractive:
        async(std::move(work), QueueOrder::front);
        return;
    }
}

}  // namespace tavlo::DatabaseQueue
