/*
 * Collects change marks and checks the marked entries together in one queued flush. notify() sets
 * a mark and schedules; flushNow() clears each mark before its check, then turns marks made during
 * the flush into marks for the next.
 */
#include "platform/ChangeDispatcher.h"

#include <QMetaObject>

namespace tavlo {

ChangeDispatcher::ChangeDispatcher(QObject* parent) : QObject(parent) {}

ChangeDispatcher::~ChangeDispatcher() = default;

void ChangeDispatcher::notify(Entry entry)
{
    // An entry is an index into entries_, so an unknown one is ignored.
    if (entry >= entries_.size())
        return;
    EntryBase& e = *entries_[entry];
    // Kept apart so that handlers that set each other off can't prolong the running flush.
    if (flushing_)
        e.markedLater = true;
    else
        e.marked = true;
    schedule();
}

void ChangeDispatcher::schedule()
{
    if (scheduled_)
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this, [this] { flushNow(); }, Qt::QueuedConnection);
}

void ChangeDispatcher::flushNow()
{
    if (flushing_)
        return;
    // A queued flush that finds nothing marked is harmless; a notify from
    // here on queues a new one.
    scheduled_ = false;
    flushing_ = true;
    for (const std::unique_ptr<EntryBase>& e : entries_) {
        if (!e->marked)
            continue;
        e->marked = false;
        e->check();
    }
    flushing_ = false;
    bool pending = false;
    for (const std::unique_ptr<EntryBase>& e : entries_) {
        if (!e->markedLater)
            continue;
        e->markedLater = false;
        e->marked = true;
        pending = true;
    }
    if (pending)
        schedule();
}

}  // namespace tavlo
