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
    return whenOpen(owner, [] {
        DatabaseManager& manager = DatabaseManager::shared();  // open by now: no wait
        DatabaseHealth::shared().setPendingIncident(manager.loadUnacknowledgedIncident());
        manager.scheduleWeeklyIntegrityCheck();
    });
}

BackgroundTask whenOpen(QObject* owner, std::function<void()> then)
{
    return startBackgroundTask(
        DatabaseQueue::pool(), owner, [] { DatabaseManager::shared(); }, std::move(then));
}

}  // namespace tavlo::DatabaseLaunch
