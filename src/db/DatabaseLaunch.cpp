/*
 * Gets the database opened on its own queue and lets GUI work follow once that is done, with
 * DatabaseManager::shared() as the meeting point.
 */
#include "db/DatabaseLaunch.h"

#include "db/DatabaseManager.h"
#include "db/DatabaseQueue.h"

namespace tavlo::DatabaseLaunch {

void openInBackground()
{
    DatabaseQueue::async([] { DatabaseManager::shared(); });
}

void presentHealthWhenOpen(Jobs& owner)
{
    whenOpen(owner, QStringLiteral("database health"), [] {
        DatabaseManager& manager = DatabaseManager::shared();  // open by now: no wait
        DatabaseHealth::shared().setPendingIncident(manager.loadUnacknowledgedIncident());
        manager.scheduleWeeklyIntegrityCheck();
    });
}

void whenOpen(Jobs& owner, const QString& slot, std::function<void()> then)
{
    // The queued step blocks until the shared manager is made, or makes it itself if nothing else
    // has begun.
    owner.start(
        slot, {.runner = JobRunner::onPool(DatabaseQueue::pool())}, [] { DatabaseManager::shared(); }, std::move(then));
}

}  // namespace tavlo::DatabaseLaunch
