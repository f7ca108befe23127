#include "db/DatabaseLaunch.h"

#include "db/DatabaseManager.h"
#include "db/DatabaseQueue.h"

namespace tavlo::DatabaseLaunch {

void openInBackground()
{
    DatabaseQueue::async([] { DatabaseManager::shared(); });
}

BackgroundTask presentHealthWhenOpen(QObject* owner)
{
    return startBackgroundTask(
        DatabaseQueue::pool(), owner, [] { return &DatabaseManager::shared(); },
        [](DatabaseManager* manager) {
            DatabaseHealth::shared().setPendingIncident(manager->loadUnacknowledgedIncident());
            manager->scheduleWeeklyIntegrityCheck();
        });
}

}  // namespace tavlo::DatabaseLaunch
