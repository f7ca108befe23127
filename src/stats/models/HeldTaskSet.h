#pragma once

#include "platform/TaskRunner.h"

#include <QHash>
#include <QObject>
#include <utility>

namespace tavlo {

// Tasks that nothing cancels: each handle is kept until its result has been
// delivered, so the result arrives while the owner lives, and never after.
// GUI thread; the owner keeps the set as a member.
class HeldTaskSet {
public:
    HeldTaskSet(QObject* owner, const TaskRunner& runner) : owner_(owner), runner_(runner) {}
    HeldTaskSet(const HeldTaskSet&) = delete;
    HeldTaskSet& operator=(const HeldTaskSet&) = delete;

    template <typename Work, typename Apply>
    void start(TaskPriority priority, Work work, Apply apply)
    {
        const qint64 serial = ++serial_;
        tasks_.insert(serial, runner_.start(owner_, priority, std::move(work),
                                            [this, serial, apply = std::move(apply)](auto&&... result) mutable {
                                                // The delivery holds the task's state while it runs.
                                                tasks_.remove(serial);
                                                apply(std::forward<decltype(result)>(result)...);
                                            }));
    }

private:
    QObject* owner_;
    const TaskRunner& runner_;
    QHash<qint64, TaskHandle> tasks_;
    qint64 serial_ = 0;
};

}  // namespace tavlo
