// The statistics window refreshes while the user deletes a learn session
// from it: whatever lands first, the window's course shows the bests the
// history has left, as the learn track does.
#include "RouterFixture.h"

#include "db/SessionStore.h"
#include "stats/models/ProfileViewModel.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

QString stage2()
{
    return Curriculum::phaseId(2);
}

class StatsRefreshKeepsNewerProgress : public RouterFixture {
protected:
    ProfileViewModel& statistics() { return coordinator->profileViewModel(); }
    SessionStore& store() { return coordinator->sessionStore(); }

    // Completes the tasks from `next` on and the learn reads they ask for,
    // until nothing more is started; returns the next index.
    size_t completeFrom(size_t next)
    {
        for (;;) {
            while (next < tasks.size())
                tasks.complete(next++);
            if (learnReads.empty())
                return next;
            runLearnReads();
        }
    }

    // Two stage 2 sessions, the track caught up with them, the statistics
    // loaded; then a refresh starts (a session was saved) and the best of
    // the two is deleted from the window while it reads.
    void deleteWhileRefreshing(bool refreshLandsLast)
    {
        storeLearnSession(store(), 2, 30, 96);
        const SessionResult best = storeLearnSession(store(), 2, 50, 100);
        coordinator->syncLearnFromDatabase(false, QStringLiteral("en"), QStringLiteral("qwerty_en"));
        runLearnReads();
        ASSERT_EQ(learn().currentLanguageProgress().bestWpm.value(stage2()), 50);
        coordinator->handleProfileOpen(false);
        QCoreApplication::sendPostedEvents();  // the load starts a turn later
        completeFrom(0);
        ASSERT_TRUE(statistics().isLoaded());

        store().setStatsDirty(true);
        const size_t refresh = tasks.size();
        coordinator->handleProfileOpen(false);
        ASSERT_EQ(tasks.size(), refresh + 1) << "the refresh's read";
        statistics().deleteLearnSession(best.id, store());

        if (refreshLandsLast) {
            // The delete, the reloads and the track's resync first.
            const size_t next = completeFrom(refresh + 1);
            tasks.complete(refresh);
            completeFrom(next);
        } else {
            tasks.complete(refresh);
            completeFrom(refresh + 1);
        }
    }

    void expectTheBestsLeft()
    {
        EXPECT_EQ(learn().currentLanguageProgress().bestWpm.value(stage2()), 30) << "the learn track";
        const OptionalLearnProgress& shown = statistics().learn().learnProgress();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->languageProgress.value(QStringLiteral("en|qwerty_en")).bestWpm.value(stage2()), 30)
            << "the statistics' course";
        EXPECT_EQ(shown, learn().progress());
        EXPECT_EQ(statistics().learnProgress(), shown);
    }
};

}  // namespace

TEST_F(StatsRefreshKeepsNewerProgress, TheRefreshLandingAfterTheTracksResync)
{
    deleteWhileRefreshing(true);
    expectTheBestsLeft();
}

TEST_F(StatsRefreshKeepsNewerProgress, TheRefreshLandingWhileTheDeleteRuns)
{
    deleteWhileRefreshing(false);
    expectTheBestsLeft();
}
