#include "db/DatabaseLaunch.h"

#include "db/DatabaseManager.h"
#include "db/DatabaseQueue.h"
#include "platform/Background.h"

namespace tavlo::DatabaseLaunch {

void openInBackground()
{
    DatabaseQueue::async([] { DatabaseManager::shared(); });
}

void presentHealthWhenOpen()
{
    DatabaseQueue::async([] {
        DatabaseManager& manager = DatabaseManager::shared();
        runOnGuiThread([&manager] {
            DatabaseHealth::shared().setPendingIncident(manager.loadUnacknowledgedIncident());
            manager.scheduleWeeklyIntegrityCheck();
        });
    });
}

}  // namespace tavlo::DatabaseLaunch
