#pragma once

#include "RouterFixture.h"

#include "customtext/CustomTextActions.h"
#include "db/SessionStore.h"

#include <QStringList>

namespace tavlo::test {

// A lifecycle coordinator made for its set-up: the wait for the database's
// opening, the tombstone pruning and the learn-track reads are held, and
// every one of them notes its place in `order`.
class SetupFixture : public LifecycleFixture {
protected:
    SessionCoordinator& makeForSetup()
    {
        coordinator.reset();
        make([this](SessionCoordinatorServices& s) {
            useDoubles(s);
            s.cloudSync = &cloud;
            s.learnTrackExecutor = [this](std::function<void()> work) {
                order.append(QStringLiteral("learn track"));
                learnReads.push_back(std::move(work));
            };
            s.whenDatabaseOpen = [this](QObject*, std::function<void()> then) {
                order.append(QStringLiteral("wait for database"));
                databaseOpened.push_back(std::move(then));
                return BackgroundTask();
            };
            s.maintenanceRunner = [this](std::function<void()> work) {
                order.append(QStringLiteral("prune tombstones"));
                maintenance.push_back(std::move(work));
            };
        });
        return *coordinator;
    }

    // The database's opening ended: the waiting steps run here.
    void openDatabase()
    {
        std::vector<std::function<void()>> waiting;
        waiting.swap(databaseOpened);
        for (const std::function<void()>& then : waiting)
            then();
    }

    RecordingCloudSync cloud;
    QStringList order;
    std::vector<std::function<void()>> databaseOpened;
    std::vector<std::function<void()>> maintenance;
};

}  // namespace tavlo::test
