#pragma once

#include "RouterFixture.h"

#include "customtext/CustomTextActions.h"
#include "db/SessionStore.h"

#include <QCoreApplication>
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
            // The opening is held until openDatabase(); the step is a job
            // of the coordinator, as the real wait is.
            s.whenDatabaseOpen = [this](Jobs& owner, const QString& slot, std::function<void()> then) {
                order.append(QStringLiteral("wait for database"));
                const JobRunner held(
                    [this](TaskPriority, std::function<void()> job) { databaseOpened.push_back(std::move(job)); });
                owner.start(
                    slot, {.runner = held}, [] {}, std::move(then));
            };
            s.maintenanceRunner = [this](std::function<void()> work) {
                order.append(QStringLiteral("prune tombstones"));
                maintenance.push_back(std::move(work));
            };
        });
        return *coordinator;
    }

    // Made in `mode`, past both onboardings, set up, the database open and
    // the learn track read: as the window holds it once a launch settled.
    SessionCoordinator& makeSettled(AppMode mode)
    {
        makeForSetup();
        app().setMode(mode);
        app().setHasSeenLearnOnboarding(true);
        app().setHasSeenPracticeOnboarding(true);
        coordinator->setup();
        deliverQueued();
        openDatabase();
        runLearnReads();
        tasks.completeAll();
        deliverQueued();
        tasks.completeAll();
        return *coordinator;
    }

    // The database's opening ended: the waiting steps run here.
    void openDatabase()
    {
        std::vector<std::function<void()>> waiting;
        waiting.swap(databaseOpened);
        for (const std::function<void()>& opened : waiting)
            opened();
        QCoreApplication::sendPostedEvents();
    }

    RecordingCloudSync cloud;
    QStringList order;
    std::vector<std::function<void()>> databaseOpened;
    std::vector<std::function<void()>> maintenance;
};

}  // namespace tavlo::test
