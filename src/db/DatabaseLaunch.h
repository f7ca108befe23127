#pragma once

#include "platform/Background.h"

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
// both on the GUI thread, while `owner` and the returned handle live.
[[nodiscard]] BackgroundTask presentHealthWhenOpen(QObject* owner);

// Runs `then` on the GUI thread once the opening has finished (waited for
// on the database queue), while `owner` and the returned handle live.
[[nodiscard]] BackgroundTask whenOpen(QObject* owner, std::function<void()> then);

}  // namespace DatabaseLaunch
}  // namespace tavlo
