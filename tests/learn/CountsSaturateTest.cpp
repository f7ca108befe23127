// A letter's or a pair's counts in the learn progress file (edited, damaged,
// or grown over years) take one more key at the largest count: held there,
// never wrapped.
#include "LearnEngineTestSupport.h"

#include <gtest/gtest.h>
#include <limits>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using CountsSaturate = LearnEngineFixture;

}  // namespace

TEST_F(CountsSaturate, ALearnFilesLargestCountsTakeOneMoreKey)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    make();
    LearnProgress progress = LearnProgress::defaultProgress(QStringLiteral("default"));
    LanguageLearnProgress& track = progress.languageProgress[QStringLiteral("en|qwerty_en")];
    track.letterStats.insert(QStringLiteral("e"), LetterMastery{.correct = largest, .total = largest});
    track.bigramStats.insert(QStringLiteral("te"), BigramMastery{.correct = largest, .total = largest});
    engine->applyProfile(progress, QStringLiteral("en"), QStringLiteral("qwerty_en"));

    engine->startSession();
    engine->recordKeystroke(QStringLiteral("t"), QStringLiteral("t"), true, QStringLiteral("e"));
    engine->recordKeystroke(QStringLiteral("e"), QStringLiteral("e"), true, std::nullopt);

    const LanguageLearnProgress after = engine->currentLanguageProgress();
    EXPECT_EQ(after.letterStats.value(QStringLiteral("e")).total, largest);
    EXPECT_EQ(after.letterStats.value(QStringLiteral("e")).correct, largest);
    EXPECT_EQ(after.bigramStats.value(QStringLiteral("te")).total, largest);
    EXPECT_EQ(after.letterStats.value(QStringLiteral("t")).total, 1);
}
