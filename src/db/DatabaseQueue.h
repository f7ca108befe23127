#pragma once

#include "platform/Background.h"

#include <QThreadPool>
#include <functional>

namespace tavlo {

// The database queue "com.tavlo.db.target": a concurrent pool for background
// database work (the launch opening, asynchronous reads, the compaction, the
// weekly check). Items may run in parallel; writes are ordered by the
// database's single writer, not by this queue.
namespace DatabaseQueue {

QThreadPool& pool();

// What an item does for the user; items waiting in the queue start in this
// order (the threads themselves run at one priority).
enum class Priority { background, userInitiated, userInteractive };

// Work that keeps its outcome on the queue. A result for an object on
// the GUI thread goes through a job on pool() instead
// (JobRunner::onPool(DatabaseQueue::pool())).
void async(std::function<void()> work, QueueOrder order = QueueOrder::normal);
void async(std::function<void()> work, Priority priority);

}  // namespace DatabaseQueue
}  // namespace tavlo
