#pragma once

#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/CloudError.h"

#include <QFuture>
#include <optional>

class QLoggingCategory;
class QObject;

namespace tavlo {
class AppActivation;
}

namespace tavlo::cloud {

class SyncEngine;

// The routines both sync services share. GUI thread.

// Finished at once when the application is active; otherwise finishes
// exactly once at the next activation and leaves no connection behind. No
// time limit, and no cancellation: a cancelled caller looks at its own
// cancellation when it resumes.
QFuture<void> waitUntilAppActive(AppActivation& activation);

// Fetches every change, then, when the fetch succeeded, sends every pending
// change. None is success; otherwise the error of the fetch or the send.
QFuture<std::optional<CloudError>> runSyncPass(SyncEngine& engine);

// Sends every pending change.
QFuture<std::optional<CloudError>> sendAllChanges(SyncEngine& engine);

// The container's account status; `couldNotDetermine` without a container,
// on a failure (logged in `category`, its text kept private) or when
// `context` is gone first.
QFuture<AccountStatus> queryAccountStatus(CloudContainer* container, QObject* context,
                                          const QLoggingCategory& category);

}  // namespace tavlo::cloud
