/*
 * Checks the star rating for speed and accuracy, and the equality and empty state of the small
 * records that carry a session's outcome. The rating tests call static functions and need no
 * engine object. The record tests compare unlock kinds and look at default-built values.
 */
#include "learn/LearnEngine.h"
#include "learn/LearnRecords.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace tavlo;

// Accuracy picks the band and 50 wpm adds half a star, except at 100 %, where five is the limit.
// 98.0 at 49 wpm gives 4.0 and at 50 wpm 4.5; 97.99 drops to 3.5 and 4.0. NaN lands in the lowest
// band.
TEST(StarRule, BandsFromTheTopWithTheHalfStarSpeedBonus)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double accuracy;
        double slow;  // 49 wpm
        double fast;  // 50 wpm
    };
    const Case cases[] = {
        {100.0, 5.0, 5.0}, {100.5, 5.0, 5.0}, {99.9, 4.0, 4.5},  {98.0, 4.0, 4.5}, {97.99, 3.5, 4.0},
        {96.0, 3.5, 4.0},  {95.0, 3.0, 3.5},  {94.99, 2.0, 2.5}, {92.0, 2.0, 2.5}, {90.0, 1.5, 2.0},
        {89.9, 1.0, 1.5},  {0.0, 1.0, 1.5},   {nan, 1.0, 1.5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LearnEngine::stars(49, c.accuracy), c.slow) << c.accuracy;
        EXPECT_EQ(LearnEngine::stars(50, c.accuracy), c.fast) << c.accuracy;
        EXPECT_EQ(LearnEngine::sessionStars(49, c.accuracy), c.slow) << c.accuracy;
        EXPECT_EQ(LearnEngine::sessionStars(50, c.accuracy), c.fast) << c.accuracy;
    }
    EXPECT_EQ(LearnEngine::stars(0, 100), 5.0);
    EXPECT_EQ(LearnEngine::stars(200, 100), 5.0);
}

TEST(StarRuleRecords, UnlockKindsAreEqualOnlyWithEqualVariantAndPayload)
{
    const QStringList ab{QStringLiteral("a"), QStringLiteral("h")};
    const auto letters = LearnUnlockKind::letters(2, ab);
    EXPECT_EQ(letters, LearnUnlockKind::letters(2, ab));
    EXPECT_NE(letters, LearnUnlockKind::letters(3, ab));
    // The order of the letters is part of the payload.
    EXPECT_NE(letters, LearnUnlockKind::letters(2, {QStringLiteral("h"), QStringLiteral("a")}));
    EXPECT_EQ(LearnUnlockKind::finalTest(), LearnUnlockKind::finalTest());
    EXPECT_EQ(LearnUnlockKind::advancedPhase(QStringLiteral("Capitals")),
              LearnUnlockKind::advancedPhase(QStringLiteral("Capitals")));
    EXPECT_NE(LearnUnlockKind::advancedPhase(QStringLiteral("Capitals")),
              LearnUnlockKind::advancedPhase(QStringLiteral("Numbers")));
    // Empty payloads do not make different variants equal.
    EXPECT_NE(LearnUnlockKind::advancedPhase(QString()), LearnUnlockKind::letters(0, {}));
    EXPECT_NE(LearnUnlockKind::finalTest(), LearnUnlockKind::letters(0, {}));
    // asLetters is null for other variants, so it is checked before it is dereferenced.
    ASSERT_NE(letters.asLetters(), nullptr);
    EXPECT_EQ(letters.asLetters()->stageNumber, 2);
    EXPECT_EQ(letters.asAdvancedPhase(), nullptr);
}

TEST(StarRuleRecords, EmptyValuesOfTheTrackerAndDelta)
{
    const LearnSessionDelta delta;
    EXPECT_TRUE(delta.isEmpty());
    LearnSessionDelta withPb;
    // A negative change counts as content too.
    withPb.pbTypos = -2;
    EXPECT_FALSE(withPb.isEmpty());
    EXPECT_NE(withPb, delta);

    const SessionTracker tracker;
    EXPECT_EQ(tracker.lastKeystrokeTime, 0);
    EXPECT_EQ(tracker.startTime, 0);
    EXPECT_FALSE(tracker.previousExpectedChar.has_value());
    EXPECT_EQ(tracker.cascade.count, 0);
    EXPECT_TRUE(tracker.letterStats.isEmpty() && tracker.weakLetters.isEmpty());
}
