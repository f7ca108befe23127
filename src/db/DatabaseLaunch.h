#pragma once

#include "platform/Jobs.h"

#include <QString>

#include <functional>

namespace tavlo {

// Launch hooks of the history database.
namespace DatabaseLaunch {

// Opens the database off the GUI thread: one item on the database queue that
// only touches DatabaseManager::shared().
void openInBackground();

// For the main window's start-up: once the opening has finished (waited for
// on the database queue, not on the GUI thread), moves the unacknowledged
// incident into DatabaseHealth::shared() and then starts the weekly check,
// both on the GUI thread; a job of `owner` (slot "database health").
void presentHealthWhenOpen(Jobs& owner);

// Runs `then` on the GUI thread once the opening has finished (waited for
// on the database queue); a job in `slot` of `owner`, so the owner going
// drops it.
void whenOpen(Jobs& owner, const QString& slot, std::function<void()> then);

}  // namespace DatabaseLaunch
}  // namespace tavlo
