#pragma once

#include <QThreadPool>
#include <functional>

namespace tavlo {

// The database queue "com.tavlo.db.target": a concurrent pool for background
// database work (the launch opening, asynchronous reads, the compaction, the
// weekly check). Items may run in parallel; writes are ordered by the
// database's single writer, not by this queue.
namespace DatabaseQueue {

QThreadPool& pool();

enum class Priority { background = 0, userInitiated = 1 };
void async(std::function<void()> work, Priority priority = Priority::userInitiated);

}  // namespace DatabaseQueue
}  // namespace tavlo
