/*
 * Maps a job's priority to a place in a pool's queue, and wraps a pool or a plain runner as a
 * JobRunner.
 */
#include "platform/JobRunner.h"

namespace tavlo {

QueueOrder queueOrderFor(TaskPriority priority)
{
    switch (priority) {
    case TaskPriority::interactive:
        return QueueOrder::front;
    case TaskPriority::userInitiated:
        return QueueOrder::normal;
    case TaskPriority::utility:
        return QueueOrder::back;
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return QueueOrder::normal;
}

const JobRunner& JobRunner::shared()
{
    // Never destroyed: jobs may be started until the process ends.
    static const JobRunner* runner = new JobRunner(onPool(sharedPool()));
    return *runner;
}

JobRunner JobRunner::onPool(QThreadPool& pool)
{
    // Holds the pool by reference: it must outlive this runner and its copies.
    return JobRunner([&pool](TaskPriority priority, std::function<void()> work) {
        // Unqualified, the name would find the one-argument member instead.
        tavlo::onPool(pool, queueOrderFor(priority))(std::move(work));
    });
}

JobRunner JobRunner::of(WorkRunner runner)
{
    return JobRunner(
        [runner = std::move(runner)](TaskPriority, std::function<void()> work) { runner(std::move(work)); });
}

}  // namespace tavlo
