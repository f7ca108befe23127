#include "engine/ReviewPromptService.h"
#include "learn/LearnEngineTestSupport.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using Peak = ReviewPromptService::Peak;

TEST(ReviewPrompt, TheLastSessionsPeakIsArmedUntilConsumed)
{
    ManualClock clock;
    TestLiveLog log(clock);
    log.start();
    UserDefaults defaults;
    ReviewPromptService review({.defaults = &defaults, .logger = &log.logger});

    review.recordFinishedSession(false, 40, Peak::learnUnlock);
    review.recordFinishedSession(false, 45, Peak::practiceHigh);
    EXPECT_EQ(review.pendingPeak(), Peak::practiceHigh) << "the later session's peak";
    review.requestReviewIfEligible();
    EXPECT_FALSE(review.pendingPeak());
    review.recordFinishedSession(false, 45, Peak::learnGraduation);
    review.recordFinishedSession(true, 5, std::nullopt);
    EXPECT_FALSE(review.pendingPeak()) << "a session without one clears it";
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("[REVIEW] peak armed: learnUnlock"),
                                       QStringLiteral("[REVIEW] peak armed: practiceHigh"),
                                       QStringLiteral("[REVIEW] peak armed: learnGraduation")}));
}

TEST(ReviewPrompt, DeletingAProfileRemovesOnlyItsThreeCounters)
{
    UserDefaults defaults;
    const QStringList keys{QStringLiteral("review.lastSessionAt"), QStringLiteral("review.lifetimeFinishedSessions"),
                           QStringLiteral("review.consecutiveDecentSessions")};
    for (const QString& key : keys) {
        defaults.setInteger(key + QStringLiteral(".profile.anna"), 1);
        defaults.setInteger(key + QStringLiteral(".profile.bo"), 2);
    }
    defaults.setInteger(QStringLiteral("review.bestWpmEverSeen"), 80);
    ReviewPromptService review({.defaults = &defaults});

    review.removeProfileKeys(QStringLiteral("anna"));
    for (const QString& key : keys) {
        EXPECT_FALSE(defaults.object(key + QStringLiteral(".profile.anna"))) << key.toStdString();
        EXPECT_TRUE(defaults.object(key + QStringLiteral(".profile.bo"))) << key.toStdString();
    }
    EXPECT_TRUE(defaults.object(QStringLiteral("review.bestWpmEverSeen")));
}

}  // namespace
