#pragma once

#include "platform/Background.h"
#include "platform/JobRunner.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace tavlo {

// The handle of one task started by a TaskRunner: copies name the same task
// (==), and `cancel` raises a flag that only the task's apply step reads; the
// work itself runs to its end. When the last copy goes, the result is no
// longer delivered (the work still runs). Copy and destroy it on the GUI
// thread.
class TaskHandle {
public:
    TaskHandle() = default;

    explicit operator bool() const { return state_ != nullptr; }
    void cancel() const
    {
        if (state_)
            state_->cancelled.store(true);
    }
    bool isCancelled() const { return state_ && state_->cancelled.load(); }
    // See BackgroundTask::deliverIfEnded; false for an empty handle.
    bool deliverIfEnded() const
    {
        // The delivery may drop the caller's copy.
        const std::shared_ptr<State> state = state_;
        return state && state->task.deliverIfEnded();
    }

    friend bool operator==(const TaskHandle& a, const TaskHandle& b) { return a.state_ == b.state_; }

private:
    friend class TaskRunner;
    struct State {
        std::atomic<bool> cancelled{false};
        BackgroundTask task;
    };
    std::shared_ptr<State> state_;
};

// Starts the background tasks of the statistics models: `work` off the GUI
// thread, then `apply(result)` on the GUI thread while the owner lives, the
// handle is held and not cancelled. Built on startBackgroundTask; the shared
// runner uses the shared pool, user-initiated work in the normal queue order
// and utility work behind it. Tests build one over a dispatch that holds the
// jobs and runs each on a worker thread when the test says.
//
// The older way, kept for the folders not yet on Jobs (platform/Jobs.h); as
// a JobRunner it also runs their jobs, so one test double holds both.
class TaskRunner : public JobRunner {
public:
    explicit TaskRunner(Dispatch dispatch) : JobRunner(std::move(dispatch)) {}

    static TaskRunner& shared();

    // GUI thread; `owner` lives there.
    template <typename Work, typename Apply>
    [[nodiscard]] TaskHandle start(QObject* owner, TaskPriority priority, Work work, Apply apply) const
    {
        TaskHandle handle;
        handle.state_ = std::make_shared<TaskHandle::State>();
        // The apply step looks at the flag through a weak hold: the handle
        // owns the delivery, so a dropped handle has cancelled it already.
        std::weak_ptr<TaskHandle::State> weak = handle.state_;
        const JobRunner runner = *this;
        handle.state_->task = startBackgroundTask(
            [runner, priority](std::function<void()> job) { runner.run(priority, std::move(job)); }, owner,
            std::move(work), [weak, apply = std::move(apply)](auto&&... result) mutable {
                const auto state = weak.lock();
                if (state && !state->cancelled.load())
                    apply(std::forward<decltype(result)>(result)...);
            });
        return handle;
    }
};

}  // namespace tavlo
