// The course detail panel's heat map counts a key's lifetime attempts past
// 2^31 as they are, in 64 bits, up to the largest count.
#include "StatsTabsTestSupport.h"

#include "stats/views/CourseDetailPanelView.h"
#include "stats/views/KeyboardHeatmapView.h"

#include <gtest/gtest.h>
#include <limits>

using namespace tavlo;
using namespace tavlo::test;

// The count travels from the stored letter statistics through the model and the panel to the heat
// map. 3,000,000,000 wrapped to a signed 32-bit number would be -1,294,967,296, so narrowing at
// any of these steps shows up in the final comparison.
TEST(CountsSaturate, TheCourseDetailHeatmapShowsEveryAttemptOfAKey)
{
    const struct {
        const char* name;
        qint64 total;
    } cases[] = {
        {"three thousand million", 3'000'000'000},
        {"the largest count", std::numeric_limits<qint64>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TabsFixture f;
        f.save(learnAt(berlinTime(2025, 5, 1), 3, 60, 96.54, 0));
        f.s.seal();
        LearnProgress p;
        // The key does not exist yet, so this creates the track and the lines below fill it in
        // place.
        LanguageLearnProgress& track = p.languageProgress[QStringLiteral("en|qwerty_en")];
        track.currentGroupIndex = 3;
        track.highestUnlockedGroup = 3;
        // One attempt is wrong, which keeps `correct` below `total` and within range even for the
        // largest count.
        track.letterStats.insert(QStringLiteral("e"), LetterMastery{.correct = c.total - 1, .total = c.total});
        f.load(p);
        f.model->learn().setLearnLanguageFilter(QStringLiteral("en"));

        CourseDetailPanelView panel(*f.model, std::nullopt, "en", SpeedUnit::wpm, 140, 22);
        showAt(panel, {760, 560});
        panel.setSelectedStage(3);
        ASSERT_NE(panel.heatmap(), nullptr);
        const auto& lifetime = panel.heatmap()->globalSampleCounts();
        ASSERT_TRUE(lifetime.has_value());
        EXPECT_EQ(qint64(lifetime->value(QStringLiteral("e"))), c.total);
    }
}
