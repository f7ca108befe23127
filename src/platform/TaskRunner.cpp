#include "platform/TaskRunner.h"

namespace tavlo {

TaskRunner& TaskRunner::shared()
{
    // Never destroyed: tasks may be started until the process ends.
    static TaskRunner* runner = new TaskRunner([](TaskPriority priority, std::function<void()> job) {
        tavlo::onPool(sharedPool(), queueOrderFor(priority))(std::move(job));
    });
    return *runner;
}

}  // namespace tavlo
