// The statistics' Learn tab against the learn track's rebuild from the
// history, which may finish before or after the statistics' first load.
#include "RouterFixture.h"

#include "db/SessionStore.h"
#include "stats/models/ProfileViewModel.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

class LearnTabAfterRebuild : public RouterFixture {
protected:
    ProfileViewModel& statistics() { return coordinator->profileViewModel(); }
    SessionStore& store() { return coordinator->sessionStore(); }

    // A progress file behind the history (the history holds a stage 1 best
    // the track lacks), the rebuild and the statistics' load both under way.
    void startBoth()
    {
        runLearnReads();
        storeLearnSession(store(), 1, 31, 97);
        ASSERT_FALSE(learn().currentLanguageProgress().bestWpm.contains(Curriculum::phaseId(1)));
        coordinator->syncLearnFromDatabase(false, QStringLiteral("en"), QStringLiteral("qwerty_en"));
        ASSERT_EQ(learnReads.size(), 1u);
        coordinator->handleProfileOpen(false);
        QCoreApplication::sendPostedEvents();  // the load starts a turn later
    }
    void expectTheRebuiltProgress()
    {
        ASSERT_TRUE(statistics().isLoaded());
        const OptionalLearnProgress& shown = statistics().learn().learnProgress();
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(shown, learn().progress());
        EXPECT_EQ(shown->languageProgress.value(QStringLiteral("en|qwerty_en")).bestWpm.value(Curriculum::phaseId(1)),
                  31);
    }
};

}  // namespace

TEST_F(LearnTabAfterRebuild, TheRebuildFinishingAfterTheLoad)
{
    startBoth();
    tasks.completeAll();
    ASSERT_TRUE(statistics().isLoaded());
    runLearnReads();
    tasks.completeAll();
    expectTheRebuiltProgress();
}

TEST_F(LearnTabAfterRebuild, TheRebuildFinishingWhileTheLoadReads)
{
    startBoth();
    runLearnReads();
    tasks.completeAll();
    expectTheRebuiltProgress();
}
