/*
 * Checks the heat model without any widget: mode names and label colours, the step from figures
 * per character to heat per key code, and the sentences spoken for a key. A keyboard test takes
 * the fixture layout, swaps in the labels its case needs, runs buildKeyHeatMap and compares the
 * result with a KeyHeat written out by hand. The input tables often hold decoys under similar
 * names, so a lookup that is too generous fails. The tests share no state and can run in any
 * order.
 */
#include "HeatmapTestSupport.h"
#include "settings/ThemeColors.h"
#include "stats/HeatRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavlo;
using tavlo::test::heatKey;
using tavlo::test::heatLabel;
using tavlo::test::heatmapFixtureLayout;

namespace {

using HeatEntry = KeyHeat::Entry;

// The optional figures default to nullopt, which stands for "no figure" and differs from a count
// of 0. The order is stage value, stage count, lifetime value, lifetime count, as in the aggregate
// it fills.
HeatEntry heatEntry(const char* label, double value, std::optional<int> count = std::nullopt,
                    std::optional<double> global = std::nullopt, std::optional<int> globalCount = std::nullopt)
{
    return HeatEntry{heatKey(label), value, count, global, globalCount};
}

// Leaves out both lifetime tables, so the entries expected from it carry just a value and, where
// counts are given, a sample count.
KeyHeatMap heatOnly(const KeyboardLayoutDefinition& layout, const QHash<QString, double>& heat,
                    const std::optional<QHash<QString, qint64>>& counts = std::nullopt)
{
    return buildKeyHeatMap(layout, heat, counts, std::nullopt, std::nullopt);
}

}  // namespace

TEST(HeatmapModeValues, RawValuesLabelsAndOrder)
{
    const HeatmapMode order[] = {HeatmapMode::errors, HeatmapMode::accuracy, HeatmapMode::speed};
    // The same text is checked as raw value and as label, so changing a mode's visible name alone
    // breaks this test.
    const char* raws[] = {"Typos", "Accuracy", "Speed"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(HeatmapModes::allCases[i], order[i]);
        EXPECT_EQ(HeatmapModes::rawValue(order[i]), heatKey(raws[i]));
        EXPECT_EQ(HeatmapModes::fromRawValue(heatKey(raws[i])), order[i]);
        EXPECT_EQ(HeatmapModes::label(order[i]), heatKey(raws[i]));
    }
    // The match is exact: neither another case nor a trailing space is forgiven, and an unknown
    // text gives nullopt instead of a default mode.
    for (const char* other : {"accuracy", "TYPOS", "Speed ", ""})
        EXPECT_EQ(HeatmapModes::fromRawValue(heatKey(other)), std::nullopt) << other;
}

TEST(HeatmapModeValues, LabelColourTurnsWhiteAtTheRampMiddle)
{
    ThemeColors dark;
    dark.isLight = false;
    ThemeColors light;
    light.isLight = true;
    const QColor white(Qt::white);
    for (const HeatmapMode mode : {HeatmapMode::errors, HeatmapMode::speed}) {
        // Below the middle the theme decides: 85 % black on a light one, 85 % white on a dark one.
        // From 0.5 on both get opaque white, so even the dark theme changes at the threshold, in
        // its alpha.
        EXPECT_EQ(HeatmapModes::heatLabelColor(mode, 0.49, light), QColor::fromRgbF(0, 0, 0, 0.85f));
        EXPECT_EQ(HeatmapModes::heatLabelColor(mode, 0.49, dark), QColor::fromRgbF(1, 1, 1, 0.85f));
        EXPECT_EQ(HeatmapModes::heatLabelColor(mode, 0.5, light), white);
        EXPECT_EQ(HeatmapModes::heatLabelColor(mode, 0.5, dark), white);
    }
    // Accuracy: white at 92 % and below.
    EXPECT_EQ(HeatmapModes::heatLabelColor(HeatmapMode::accuracy, 0.92, light), white);
    // Accuracy runs the other way round, higher being better. 92 % sits at ramp position 0.5, and
    // 92.1 % falls just short of the middle and keeps the theme's own label colour.
    EXPECT_NE(HeatmapModes::heatLabelColor(HeatmapMode::accuracy, 0.921, light), white);
}

TEST(HeatmapModeValues, EntryDisplayNames)
{
    // Just the space character and the three exact shift names are translated. "Shift" and "space"
    // come back as they are, since a key may really print those words.
    const std::pair<const char*, const char*> names[] = {
        {" ", "Space"}, {"shift", "Shift"}, {"leftShift", "Left Shift"}, {"rightShift", "Right Shift"},
        {"a", "a"},     {"Shift", "Shift"}, {"space", "space"}};
    for (const auto& [label, shown] : names)
        EXPECT_EQ(heatEntryDisplayLabel(heatKey(label)), heatKey(shown)) << label;
}

TEST(HeatmapKeyHeat, NormalLabelFoldsCaseShiftedLabelDoesNot)
{
    // Key 21 prints "A" and its figures are stored under "a"; key 19 has a
    // shifted "A" that must not be read as "a".
    const KeyboardLayoutDefinition layout = heatmapFixtureLayout({{21, heatLabel("A")}, {19, heatLabel("7", "A")}});
    // The three tables with "a" and the one with "A" must all end in the same entry: the label is
    // looked up in each table separately, so a lower-case hit in one does not keep the printed
    // form from being found in another.
    const KeyHeatMap map =
        buildKeyHeatMap(layout, {{heatKey("a"), 0.96}}, QHash<QString, qint64>{{heatKey("a"), 12}},
                        QHash<QString, double>{{heatKey("a"), 0.9}}, QHash<QString, qint64>{{heatKey("A"), 40}});
    ASSERT_TRUE(map.contains(21));
    // The entry keeps the label as printed, "A", although its value was stored under "a".
    EXPECT_EQ(map.value(21), (KeyHeat{0.96, {heatEntry("A", 0.96, 12, 0.9, 40)}}));
    // Key 19's shifted label does match the lifetime count under "A", but a lifetime figure alone
    // does not give a key heat.
    EXPECT_FALSE(map.contains(19));
}

TEST(HeatmapKeyHeat, NormalValueLeadsShiftedFillsIn)
{
    const KeyboardLayoutDefinition layout = heatmapFixtureLayout({{19, heatLabel("x", "x")}});
    const KeyHeatMap both = heatOnly(layout, {{heatKey("1"), 0.9}, {heatKey("!"), 0.6}, {heatKey("x"), 0.8}});
    // The key takes the value of its normal label unchanged. It is neither the average of 0.9 and
    // 0.6, which would be 0.75, nor the worse of the two.
    EXPECT_EQ(both.value(18), (KeyHeat{0.9, {heatEntry("1", 0.9), heatEntry("!", 0.6)}}));
    // Equal labels give one entry.
    EXPECT_EQ(both.value(19), (KeyHeat{0.8, {heatEntry("x", 0.8)}}));

    const KeyHeatMap shiftedOnly = heatOnly(layout, {{heatKey("!"), 0.6}});
    EXPECT_EQ(shiftedOnly.value(18), (KeyHeat{0.6, {heatEntry("!", 0.6)}}));
}

TEST(HeatmapKeyHeat, SpaceBarWithAndWithoutSpaceLabel)
{
    // Different figures under the two names show which one a case picked up; with equal numbers a
    // wrong choice would go unnoticed.
    const QHash<QString, double> heat{{heatKey(" "), 0.97}, {heatKey("space"), 0.5}};
    const KeyHeat expectedSpace{0.97, {heatEntry(" ", 0.97)}};
    // Without a labels entry the bar gets nothing.
    EXPECT_FALSE(heatOnly(heatmapFixtureLayout(), heat).contains(49));
    // A worded label: its own entry, then the space character's, whose value wins.
    EXPECT_EQ(heatOnly(heatmapFixtureLayout({{49, heatLabel("space")}}), heat).value(49),
              (KeyHeat{0.97, {heatEntry("space", 0.5), heatEntry(" ", 0.97)}}));
    // Labelled with the space character: exactly one entry.
    EXPECT_EQ(heatOnly(heatmapFixtureLayout({{49, heatLabel(" ")}}), heat).value(49), expectedSpace);
}

TEST(HeatmapKeyHeat, ShiftOnBothShiftKeysOnly)
{
    const KeyboardLayoutDefinition layout = heatmapFixtureLayout();
    // "SHIFT" is a decoy: if case were folded here, 0.2 could replace 0.93.
    const KeyHeatMap map = buildKeyHeatMap(layout, {{heatKey("shift"), 0.93}, {heatKey("SHIFT"), 0.2}},
                                           QHash<QString, qint64>{{heatKey("shift"), 5}}, std::nullopt, std::nullopt);
    // One figure serves both keys. The count of 5 is repeated on each, not split, and the labels
    // differ so that a card can name the side.
    EXPECT_EQ(map.value(56), (KeyHeat{0.93, {heatEntry("leftShift", 0.93, 5)}}));
    EXPECT_EQ(map.value(60), (KeyHeat{0.93, {heatEntry("rightShift", 0.93, 5)}}));
    EXPECT_EQ(heatEntryDisplayLabel(map.value(56).entries.first().label), heatKey("Left Shift"));
    EXPECT_EQ(heatEntryDisplayLabel(map.value(60).entries.first().label), heatKey("Right Shift"));
    // Only the exact "shift" entry counts.
    EXPECT_FALSE(heatOnly(layout, {{heatKey("Shift"), 0.93}}).contains(56));
}

TEST(HeatmapKeyHeat, ZeroCountsOnlyWithSamples)
{
    const KeyboardLayoutDefinition layout = heatmapFixtureLayout();
    // A NaN compares false with everything, so a filter that merely drops values below zero would
    // let it through.
    const QHash<QString, double> heat{{heatKey("q"), 0.0},
                                      {heatKey("f"), 0.0},
                                      {heatKey("j"), -0.2},
                                      {heatKey("shift"), 0.0},
                                      {heatKey("1"), std::numeric_limits<double>::quiet_NaN()}};
    // Without counts a zero is no data.
    const KeyHeatMap bare = heatOnly(layout, heat);
    EXPECT_TRUE(bare.isEmpty()) << bare.size();

    // A key typed only wrongly is present with its count, "shift" too; a
    // zero with no samples, a negative value and a NaN stay absent.
    const KeyHeatMap counted = heatOnly(
        layout, heat,
        QHash<QString, qint64>{
            {heatKey("q"), 3}, {heatKey("f"), 0}, {heatKey("j"), 4}, {heatKey("shift"), 2}, {heatKey("1"), 9}});
    EXPECT_EQ(counted.value(12), (KeyHeat{0.0, {heatEntry("q", 0.0, 3)}}));
    EXPECT_FALSE(counted.contains(3));
    EXPECT_FALSE(counted.contains(38));
    EXPECT_FALSE(counted.contains(18));
    EXPECT_EQ(counted.value(56), (KeyHeat{0.0, {heatEntry("leftShift", 0.0, 2)}}));
    // "q" gives one key and "shift" gives two, which makes three.
    EXPECT_EQ(counted.size(), 3);
}

TEST(HeatmapSpokenKeys, NameValueAndTier)
{
    // The entry is labelled "a" whatever the case. The expected sentences still begin with the
    // case's own name, so the spoken name has to come from the name argument and not from the
    // entry.
    const auto heat = [](double v) { return KeyHeat{v, {HeatEntry{heatKey("a"), v, {}, {}, {}}}}; };
    struct Case {
        HeatmapMode mode;
        const char* name;
        std::optional<double> value;
        const char* spoken;
    };
    // Numbers are rounded to whole units, halves upwards: 0.125 typos becomes 12.5 and is spoken
    // as 13, and 0.996 accuracy becomes 100 percent. Speed is given in seconds and spoken in
    // milliseconds, so 0.25 becomes 250. A NaN is spoken as 0 but falls into the worst tier.
    const Case cases[] = {
        {HeatmapMode::accuracy, "a", 0.97, "a, 97 percent accuracy, good."},
        {HeatmapMode::accuracy, "a", 0.91, "a, 91 percent accuracy, medium."},
        {HeatmapMode::accuracy, "a", 0.80, "a, 80 percent accuracy, needs work."},
        {HeatmapMode::accuracy, "a", 0.0, "a, 0 percent accuracy, needs work."},
        {HeatmapMode::accuracy, "q", std::nullopt, "q. No data yet."},
        {HeatmapMode::accuracy, "", std::nullopt, "key. No data yet."},
        {HeatmapMode::accuracy, "", 0.996, "key, 100 percent accuracy, good."},
        {HeatmapMode::errors, "e", 0.125, "e, 13 typos, low typo count."},
        {HeatmapMode::errors, "e", 0.5, "e, 50 typos, medium."},
        {HeatmapMode::errors, "e", 0.7, "e, 70 typos, frequent typos."},
        {HeatmapMode::speed, "s", 0.25, "s, 250 milliseconds average, good."},
        {HeatmapMode::speed, "s", std::numeric_limits<double>::quiet_NaN(), "s, 0 milliseconds average, needs work."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spoken);
        // The condition asks whether a value is present, not whether it is nonzero, so the 0.0
        // case still gets a KeyHeat. A missing value becomes a null pointer, which is how the
        // function is told "no data".
        const std::optional<KeyHeat> h = c.value ? std::optional(heat(*c.value)) : std::nullopt;
        EXPECT_EQ(heatmapKeyAccessibilityLabel(c.mode, heatKey(c.name), h ? &*h : nullptr), heatKey(c.spoken));
    }
    EXPECT_EQ(heatmapAccessibilityLabel(HeatmapMode::accuracy),
              heatKey("Keyboard heatmap showing accuracy distribution"));
    // The mode's name is spoken in lower case here, unlike its label "Typos".
    EXPECT_EQ(heatmapAccessibilityLabel(HeatmapMode::errors), heatKey("Keyboard heatmap showing typos distribution"));
}
