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

void async(std::function<void()> work, QueueOrder order)
{
    onPool(pool(), order)(std::move(work));
}

}  // namespace tavlo::DatabaseQueue
