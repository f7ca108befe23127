#pragma once

#include "platform/Background.h"

#include <functional>

class QThreadPool;

namespace tavlo {

// What a background job does for the user. The runner turns it into a
// place in its pool's queue; the thread that runs the job keeps its own
// priority.
enum class TaskPriority {
    interactive,    // the user is held up right now (the text running out)
    userInitiated,  // the user waits for the answer
    utility,        // upkeep that may wait behind the rest (held until the first paint)
};

QueueOrder queueOrderFor(TaskPriority priority);

// Where jobs run: a pool, or in tests a dispatch that holds each job until
// the test runs it. A copyable value.
class JobRunner {
public:
    using Dispatch = std::function<void(TaskPriority, std::function<void()>)>;

    explicit JobRunner(Dispatch dispatch) : dispatch_(std::move(dispatch)) {}

    // The shared pool, in the queue order of each priority.
    static const JobRunner& shared();
    // Another pool (the database queue), in the same orders.
    static JobRunner onPool(QThreadPool& pool);
    // A runner that ignores priorities (tests, a serial queue).
    static JobRunner of(WorkRunner runner);

    void run(TaskPriority priority, std::function<void()> work) const { dispatch_(priority, std::move(work)); }

private:
    Dispatch dispatch_;
};

}  // namespace tavlo
