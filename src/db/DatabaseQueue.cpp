#include "db/DatabaseQueue.h"

namespace tavlo::DatabaseQueue {

QThreadPool& pool()
{
    static QThreadPool queue;
    static const bool named = [] {
        queue.setObjectName(QStringLiteral("com.tavlo.db.target"));
        return true;
    }();
    (void)named;
    return queue;
}

void async(std::function<void()> work, Priority priority)
{
    // The pool's priority orders waiting items; background work yields to
    // everything else that is queued.
    pool().start(std::move(work), static_cast<int>(priority));
}

}  // namespace tavlo::DatabaseQueue
