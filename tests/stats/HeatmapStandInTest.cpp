/*
 * Follows one chain from figure to screen: accuracy becomes a ramp position, the position becomes
 * a colour, and the view fills its keys with that colour and words the tooltip. The first tests
 * check the ramp and the key map alone, the later ones the widgets built on them. The fixture
 * layout is used unchanged, so its labels and the missing one for the space bar decide which keys
 * get heat.
 */
#include "keyboard/views/UnlockKeyboardRules.h"
#include "kit/KitStyle.h"
#include "learn/UnlockViewsFixture.h"
#include "platform/AccessibilityPrefs.h"
#include "settings/ThemeColors.h"
#include "stats/HeatRamp.h"
#include "stats/views/HeatmapLegendView.h"
#include "stats/views/KeyboardHeatmapView.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Pure green, yellow and red make a mix easy to read: in the first half just the red channel
// moves, from 0 to 1, and in the second half just the green one, back to 0.
const HeatRamp kRamp{RGB(0, 1, 0), RGB(1, 1, 0), RGB(1, 0, 0)};

QRectF keyRect(const KeyboardHeatmapView& view, quint16 code, const KeyboardLayoutDefinition&)
{
    // Asking the view keeps the sample points right at whatever scale it has, so it has to be
    // resized first.
    return view.keyRect(code);
}

}  // namespace

TEST(HeatmapStandIn, AccuracyPositionsAndRampColours)
{
    // Two straight stretches with flat ends. 0.95 is halfway from 0.98 to 0.92 and lands at 0.25;
    // 0.85 is halfway from 0.90 to 0.80 and lands between 0.7 and 1.0, at 0.85. Outside 0.98 and
    // 0.80 the position stays at 0 or 1.
    const std::pair<double, double> positions[] = {{1.0, 0},    {0.98, 0},    {0.95, 0.25}, {0.92, 0.5},
                                                   {0.90, 0.7}, {0.85, 0.85}, {0.80, 1.0},  {0.5, 1.0}};
    for (const auto& [accuracy, position] : positions)
        EXPECT_NEAR(HeatmapModes::rampPosition(HeatmapMode::accuracy, accuracy), position, 1e-9) << accuracy;

    // The ramp returns a QColor while its stops are RGB, so results are converted before they are
    // compared.
    const auto rgb = [](const QColor& c) { return RGB(c); };
    // Positions outside 0 to 1 give the end colours; they are not extrapolated.
    EXPECT_EQ(rgb(kRamp.color(-0.3)), kRamp.good);
    EXPECT_EQ(rgb(kRamp.color(0)), kRamp.good);
    EXPECT_EQ(rgb(kRamp.color(0.5)), kRamp.medium);
    EXPECT_EQ(rgb(kRamp.color(1.0)), kRamp.low);
    EXPECT_EQ(rgb(kRamp.color(7)), kRamp.low);
    // A quarter of the ramp is halfway from good to medium, so red is 0.5 and green still 1. The
    // tolerance leaves room for the rounding of QColor's integer channels.
    const RGB quarter = rgb(kRamp.color(0.25));
    EXPECT_NEAR(quarter.r, 0.5, 0.01);
    EXPECT_NEAR(quarter.g, 1.0, 0.01);
    // 92 % is the pure medium colour, not a hair above it.
    EXPECT_EQ(HeatmapModes::rampPosition(HeatmapMode::accuracy, 0.92), 0.5);
    // The tooltip keeps one decimal, so 97.49 shows as 97.5, where the spoken label rounds to a
    // whole percent.
    EXPECT_EQ(HeatmapModes::formatValue(HeatmapMode::accuracy, 0.9749), QStringLiteral("97.5% accuracy"));
}

TEST(HeatmapStandIn, KeyHeatFromLabelsShiftAndSpace)
{
    const KeyboardLayoutDefinition layout = unlockFixtureLayout();
    // "A" on key 21 (normal "a") is not retried; "Q" found by key 12's
    // normal "q" in lower case; "!" alone gives key 18 its value; a value of
    // 0 gives none.
    const QHash<QString, double> heat{{QStringLiteral("shift"), 0.93}, {QStringLiteral("A"), 0.5},
                                      {QStringLiteral("q"), 0.97},     {QStringLiteral("!"), 0.6},
                                      {QStringLiteral("f"), 0},        {QStringLiteral(" "), 0.99}};
    const KeyHeatMap keys = buildKeyHeatMap(layout, heat, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(keys.value(56).value, 0.93);
    EXPECT_EQ(keys.value(60).value, 0.93);
    EXPECT_EQ(keys.value(21).value, 0.5);
    EXPECT_EQ(keys.value(12).value, 0.97);
    EXPECT_EQ(keys.value(18).value, 0.6);
    // Absence is checked with contains(), because value() on a missing key returns a default
    // KeyHeat that looks like a real result.
    EXPECT_FALSE(keys.contains(3));
    EXPECT_FALSE(keys.contains(38));
    // The fixture's space bar has no label entry, so it gets no heat.
    EXPECT_FALSE(keys.contains(49));
}

TEST(HeatmapStandIn, KeysColouredByHeatWithTheirTooltip)
{
    const KeyboardLayoutDefinition layout = unlockFixtureLayout();
    KeyboardHeatmapView view(layout, {{QStringLiteral("shift"), 0.93}, {QStringLiteral("j"), 0.8}}, std::nullopt,
                             std::nullopt, std::nullopt, HeatmapMode::accuracy, {});
    // The key rectangles depend on the width, so the size is set before any point is taken from
    // them.
    view.resize(600, KeyboardHeatmapView::kBoxHeight);
    const ThemeColors colors = kit::colors();
    const HeatRamp ramp = HeatRamp::fromTheme(colors);
    // 0.93 lies 0.05 below 0.98, five sixths of the first stretch, which gives a position of about
    // 0.417.
    EXPECT_EQ(view.keyFill(56), ramp.color(HeatmapModes::rampPosition(HeatmapMode::accuracy, 0.93)));
    EXPECT_EQ(view.keyFill(60), view.keyFill(56));
    // 80 % is the end of the ramp, so the fill is the theme's low colour without any mixing.
    EXPECT_EQ(RGB(view.keyFill(38)), RGB(colors.accuracyLow));
    EXPECT_EQ(view.keyFill(3), colors.keyBackground);

    EXPECT_EQ(view.tooltipText(keyRect(view, 56, layout).center()), QStringLiteral("93.0% accuracy"));
    EXPECT_EQ(view.tooltipText(keyRect(view, 38, layout).center()), QStringLiteral("80.0% accuracy"));
    EXPECT_EQ(view.tooltipText(keyRect(view, 3, layout).center()), QString());
    EXPECT_EQ(view.tooltipText(QPointF(-5, -5)), QString());
    EXPECT_EQ(view.height(), KeyboardHeatmapView::kBoxHeight);
}

TEST(HeatmapStandIn, LegendIsOneElementOfUnchangedWidth)
{
    // A local object leaves the shared preferences alone. It is declared before the legend, which
    // receives its address, and so outlives it.
    AccessibilityPrefs prefs;
    HeatmapLegendView legend(&prefs);
    const QSize plain = legend.sizeHint();
    prefs.setDifferentiateWithoutColor(true);
    // Turning the symbols on must not change the size, or the header around the legend would
    // shift.
    EXPECT_EQ(legend.sizeHint(), plain);
    EXPECT_EQ(legend.accessibleText(), QStringLiteral("Heatmap legend: low to high"));
    EXPECT_TRUE(legend.accessibleLeaf());
}
