// Every place that shows a percentage rounds it the same way: half up on
// the decimal value, as the session history always has. One table of
// values goes through each place, whole-number or one-decimal.
#include "kit/StatsLabel.h"
#include "learn/views/LessonPickerRules.h"
#include "model/PercentFormat.h"
#include "model/SessionSummary.h"
#include "settings/ThemeId.h"
#include "stats/HeatRamp.h"
#include "stats/SessionRowText.h"
#include "stats/StatsValueTexts.h"
#include "stats/TopTypoColumns.h"
#include "window/results/ResultsFigures.h"
#include "window/results/ResultsInputs.h"
#include "window/results/ResultsShareCard.h"
#include "window/results/ResultsTiles.h"

#include <functional>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

// A figure's text is expected to be the rounded digits followed directly by suffix. The suffix is
// empty where the function returns bare digits, so a place that gains or loses its percent sign
// fails here too.
struct Place {
    const char* name;
    int decimals;  // the places the figure shows
    std::function<QString(double)> text;
    QString suffix;  // what follows the digits
};

QList<Place> places()
{
    // The history row takes a whole session rather than a number, so the value travels inside one.
    const auto accuracySummary = [](double accuracy) {
        SessionSummary session;
        session.accuracy = accuracy;
        session.incorrectChars = 3;
        return SessionRowText::accuracy(session);
    };
    const auto consistencyTile = [](double consistency) {
        ResultsInputs inputs;
        inputs.result.consistency = consistency;
        return results::tileSpec(ResultsTileSlot::consistency, inputs, ThemeId(ThemeId::dracula).colors()).text;
    };
    // The heatmap formatter takes a fraction, hence v / 100: 12.45 goes in as 0.1245 and must
    // still read 12.5. A new place needs the decimals it shows, since that picks the column it is
    // checked against.
    return {
        {"results consistency tile", 0, consistencyTile, "%"},
        {"share card consistency", 0, &ResultsShareCard::consistencyText, "%"},
        {"history consistency", 0, &SessionRowText::consistency, "%"},
        {"lesson picker spoken percent", 0, [](double v) { return QString::number(LessonPicker::spokenPercent(v)); },
         ""},
        {"heatmap typos", 0, [](double v) { return HeatmapModes::formatValue(HeatmapMode::errors, v / 100); },
         "% typos"},
        {"results accuracy", 1, &results::accuracyText, ""},
        {"share card accuracy", 1, &ResultsShareCard::accuracyText, "%"},
        {"history accuracy", 1, accuracySummary, "%"},
        {"statistics label accuracy", 1, &StatsLabel::accuracyText, ""},
        {"statistics accuracy", 1, &accuracyNumberText, ""},
        {"top typo keys accuracy", 1, &TopTypoColumns::accuracyNumber, ""},
        {"lesson picker accuracy", 1, &LessonPicker::accuracyText, ""},
        {"heatmap accuracy", 1, [](double v) { return HeatmapModes::formatValue(HeatmapMode::accuracy, v / 100); },
         "% accuracy"},
    };
}

TEST(PercentRounding, EveryShownPercentageRoundsHalfUp)
{
    // Both columns are rounded from value itself, never one from the other: 12.45 gives 12.5 to
    // one place but 12 whole, where rounding 12.5 again would give 13.
    const struct Value {
        double value;
        const char* whole;
        const char* tenth;
    } values[] = {
        {69.97, "70", "70.0"},  // one session read 69 % on the results and 70 % in the history
        {69.5, "70", "69.5"},  {68.5, "69", "68.5"},   {0.5, "1", "0.5"},
        {97.25, "97", "97.3"}, {12.45, "12", "12.5"},  // 12.4499… in binary
        {0.04, "0", "0.0"},    {33.349, "33", "33.3"},
    };
    // Every place meets every value, and EXPECT_EQ does not stop the loop, so one run lists all
    // the places that disagree. The two traces name the place and the value in a failure.
    for (const Place& place : places()) {
        SCOPED_TRACE(place.name);
        for (const Value& v : values) {
            SCOPED_TRACE(v.value);
            const QString digits = QString::fromLatin1(place.decimals == 0 ? v.whole : v.tenth);
            EXPECT_EQ(place.text(v.value), digits + place.suffix);
        }
    }
}

TEST(PercentRounding, TheRuleItself)
{
    // The carry runs through all the digits and the decimal stays: 99.95 becomes 100.0, not 100.
    EXPECT_EQ(PercentFormat::digits(99.95, 1), QStringLiteral("100.0"));
    // A small negative rounds to zero and must not keep its minus sign.
    EXPECT_EQ(PercentFormat::digits(-0.2, 0), QStringLiteral("0"));
    // NaN and infinity come out as zero, with as many decimals as were asked for.
    EXPECT_EQ(PercentFormat::digits(std::numeric_limits<double>::quiet_NaN(), 1), QStringLiteral("0.0"));
    EXPECT_EQ(PercentFormat::digits(std::numeric_limits<double>::infinity(), 0), QStringLiteral("0"));
}

}  // namespace
}  // namespace tavlo
