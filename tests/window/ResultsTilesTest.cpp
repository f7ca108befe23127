/*
 * Checks the tiles under the results figures: first the specs that results::tileSpec derives from
 * a ResultsInputs and a slot, then the widget that draws letters as chips. A spec carries the
 * caption, value text, kind of value, spoken text and explanation, so the wording is tested
 * without drawing. The kind tells how the value is to be shown, and the text alone may be empty.
 * Tests that compare colours pin the look before they read the palette.
 */
#include "window/results/ResultsTiles.h"
#include "kit/KitTestSupport.h"
#include "platform/AccessibilityPrefs.h"
#include "window/results/LettersChipsRow.h"

#include <QAccessible>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// The palette is read afresh at each call, so a test that pins the look must do so before its
// first use.
ThemeColors palette()
{
    return ThemeManager::shared().effectiveThemeId().colors();
}

TileSpec tile(ResultsTileSlot slot, const ResultsInputs& in)
{
    return results::tileSpec(slot, in, palette());
}

// The index counts from 0. The label always says "Stage 4 of 17" whatever the index, which lets
// the tests tell the two sources apart: the stage number comes from the index, the total from the
// label.
ResultsInputs learnInputs(std::optional<qint64> index, QStringList newLetters = {}, bool label = true)
{
    ResultsInputs in;
    in.learn = LearnResultsContext{};
    if (label)
        in.learn->stageLabel = QStringLiteral("Stage 4 of 17");
    in.learn->stageNewLetters = newLetters;
    in.result.learnGroupIndex = index;
    return in;
}

}  // namespace

TEST(ResultsTiles, TimeOfTheDayAsAShortDuration)
{
    // Minutes are cut off, not rounded: 3599 s is 59m. Anything between 0 and a minute reads "<1m"
    // so that it is not taken for nothing, and a whole number of hours drops its minutes: 7200 s
    // is "2h", 7500 s "2h 5m".
    const std::pair<double, const char*> cases[] = {
        {0, "0m"},    {45, "<1m"},     {59.9, "<1m"},   {60, "1m"},   {3599, "59m"},
        {3600, "1h"}, {3660, "1h 1m"}, {7500, "2h 5m"}, {7200, "2h"},
    };
    for (const auto& [seconds, text] : cases) {
        ResultsInputs in;
        in.todayTotalTime = seconds;
        const TileSpec t = tile(ResultsTileSlot::time, in);
        EXPECT_EQ(t.text, QString::fromUtf8(text)) << seconds;
        EXPECT_EQ(t.kind, TileValueKind::styledText);
    }
}

TEST(ResultsTiles, HistoryAgainstTodayWording)
{
    ResultsInputs in;
    EXPECT_EQ(tile(ResultsTileSlot::time, in).caption, "TIME TODAY");
    EXPECT_EQ(tile(ResultsTileSlot::time, in).info.title, "Time Today");
    EXPECT_EQ(tile(ResultsTileSlot::stage, in).caption, "SESSIONS TODAY");
    EXPECT_EQ(tile(ResultsTileSlot::stage, in).info.title, "Sessions Today");
    EXPECT_TRUE(
        tile(ResultsTileSlot::streak, in).info.description.startsWith("Number of consecutive days ending today"));
    // The same inputs are reused with only this flag changed, so the differences in wording come
    // from it alone.
    in.isHistorical = true;
    EXPECT_EQ(tile(ResultsTileSlot::time, in).caption, "TIME THAT DAY");
    EXPECT_EQ(tile(ResultsTileSlot::time, in).info.title, "Time That Day");
    EXPECT_EQ(tile(ResultsTileSlot::time, in).info.description,
              "Total time spent in completed typing sessions on the day this session was finished.");
    EXPECT_EQ(tile(ResultsTileSlot::stage, in).caption, "SESSIONS THAT DAY");
    EXPECT_EQ(tile(ResultsTileSlot::stage, in).info.title, "Sessions That Day");
    const TileSpec streak = tile(ResultsTileSlot::streak, in);
    EXPECT_TRUE(streak.info.description.startsWith("Streak as of the day this session was completed"));
    EXPECT_EQ(streak.caption, "DAYS STREAK") << "the caption itself has no history form";
}

TEST(ResultsTiles, StreakCaptionIsSingularOnlyAtOne)
{
    // Zero takes the plural, so the rule is equal to one and not below two.
    const std::tuple<qint64, const char*> cases[] = {{0, "DAYS STREAK"}, {1, "DAY STREAK"}, {2, "DAYS STREAK"}};
    for (const auto& [streak, caption] : cases) {
        ResultsInputs in;
        in.currentStreak = streak;
        const TileSpec t = tile(ResultsTileSlot::streak, in);
        EXPECT_EQ(t.caption, caption) << streak;
        EXPECT_EQ(t.text, QString::number(streak));
        EXPECT_EQ(t.kind, TileValueKind::streak);
    }
}

TEST(ResultsTiles, StageTileCaptionAndValue)
{
    struct Case {
        std::optional<qint64> index;
        QStringList letters;
        bool label;
        const char* caption;
        TileValueKind kind;
    };
    // The kind is chosen in order: new letters if there are any, then the final badge at the last
    // stage, else the dash. Index 15 gives "STAGE 16 / 17" although the label says 4. If either
    // the index or the label is missing, the caption is a bare "STAGE".
    const Case cases[] = {
        {15, {}, true, "STAGE 16 / 17", TileValueKind::noDataDash},
        {16, {}, true, "STAGE 17 / 17", TileValueKind::finalBadge},
        {3, {"f", "j"}, true, "STAGE 4 / 17", TileValueKind::letterChips},
        {16, {"f"}, true, "STAGE 17 / 17", TileValueKind::letterChips},  // letters come first
        {3, {}, false, "STAGE", TileValueKind::noDataDash},
        {std::nullopt, {}, true, "STAGE", TileValueKind::noDataDash},
    };
    for (const Case& c : cases) {
        const TileSpec t = tile(ResultsTileSlot::stage, learnInputs(c.index, c.letters, c.label));
        EXPECT_EQ(t.caption, c.caption) << c.index.value_or(-1);
        EXPECT_EQ(t.kind, c.kind) << c.index.value_or(-1);
    }
    const TileSpec final = tile(ResultsTileSlot::stage, learnInputs(16));
    EXPECT_EQ(final.text, "FINAL");
    EXPECT_EQ(final.spokenValue, "Final Test");
    EXPECT_EQ(tile(ResultsTileSlot::stage, learnInputs(15)).spokenValue, "No data");

    ResultsInputs cpm = learnInputs(3, {"f"});
    cpm.speedUnit = SpeedUnit::cpm;
    // The speed to reach follows the chosen unit: 25 WPM × 5 = 125 CPM.
    EXPECT_TRUE(tile(ResultsTileSlot::stage, cpm)
                    .info.description.endsWith("Unlock the next stage by reaching 95%+ accuracy at 125+ CPM. Keep "
                                               "practising until you hit those numbers "
                                               "consistently."));
    EXPECT_TRUE(tile(ResultsTileSlot::stage, learnInputs(3))
                    .info.description.endsWith("\n\nUnlock the next stage by reaching 95%+ accuracy at 25+ WPM."));
}

TEST(ResultsTiles, PracticeHasNoStageTileAndLearnNoSessionsTile)
{
    ResultsInputs practice;
    practice.sessionsToday = 7;
    // One slot serves both modes: with a learn context it shows the stage, without one the number
    // of sessions. The count of 7 is set in both cases and must not show in learn.
    EXPECT_EQ(tile(ResultsTileSlot::stage, practice).caption, "SESSIONS TODAY");
    EXPECT_EQ(tile(ResultsTileSlot::stage, practice).text, "7");
    ResultsInputs learn = learnInputs(2);
    learn.sessionsToday = 7;
    EXPECT_EQ(tile(ResultsTileSlot::stage, learn).caption, "STAGE 3 / 17");
}

TEST(ResultsTiles, CustomTextProgress)
{
    struct Case {
        std::optional<double> fraction;
        bool completed;
        const char* caption;
        const char* text;
        TileValueKind kind;
    };
    // Completion is looked at before the fraction, so 0.5 with the flag set is finished. Without a
    // fraction the tile falls back to the words typed. Percentages are rounded to whole numbers,
    // 0.125 being 12.5 and so 13%, which means 100% can show on a text that is not finished.
    const Case cases[] = {
        {std::nullopt, false, "WORDS TYPED", "42", TileValueKind::plainText},
        {0.5, true, "TEXT FINISHED", "", TileValueKind::finishedSeal},
        {0.125, false, "TEXT PROGRESS", "13%", TileValueKind::plainText},
        {0.996, false, "TEXT PROGRESS", "100%", TileValueKind::plainText},
        {0.004, false, "TEXT PROGRESS", "0%", TileValueKind::plainText},
    };
    for (const Case& c : cases) {
        ResultsInputs in;
        in.customTextProgress = CustomTextResultProgress{QStringLiteral("Moby Dick"), c.fraction, 42, c.completed};
        const TileSpec t = tile(ResultsTileSlot::progress, in);
        EXPECT_EQ(t.caption, c.caption) << c.fraction.value_or(-1);
        EXPECT_EQ(t.text, c.text) << c.fraction.value_or(-1);
        EXPECT_EQ(t.kind, c.kind);
        // The footer holds the words of this session in every case, whether or not the tile itself
        // shows them.
        EXPECT_EQ(t.info.footer, "You typed 42 words this session.");
        EXPECT_EQ(t.info.description, "How far you are through “Moby Dick”. Your position is saved — the next "
                                      "session picks up right where this one ended.");
    }
    ResultsInputs done;
    done.customTextProgress = CustomTextResultProgress{QStringLiteral("x"), 1.0, 3, true};
    // The seal has no text of its own, so the spoken value has to say what it means.
    EXPECT_EQ(tile(ResultsTileSlot::progress, done).spokenValue, "Text finished");
}

TEST(ResultsTiles, DrilledLettersComeFromTheStageInLearnAndLookUpUpperCase)
{
    test::pinKitLook();
    ResultsInputs in = learnInputs(3);
    // These letters differ from the stage's, so the expectations below show that learn takes the
    // stage's and ignores the result's.
    in.result.drilledLetters = {"x", "y"};
    in.learn->stageDrillLetters = {"q", "e", "z"};
    // Lookups use the upper-case form of a letter: "q" finds 86.6 and reads 87%, while the
    // lower-case "z" entry is never found despite its 50.
    in.letterAccuracies = {{"Q", 86.6}, {"E", 91.2}, {"z", 50}};
    const TileSpec t = tile(ResultsTileSlot::progress, in);
    EXPECT_EQ(t.kind, TileValueKind::letterChips);
    EXPECT_EQ(t.letters, (QStringList{"q", "e", "z"}));
    EXPECT_EQ(t.chipKind, LetterChipKind::drilled);
    EXPECT_EQ(t.spokenValue, "3 drilled letters: q, e, z");
    ASSERT_EQ(t.info.variants.size(), 3);
    EXPECT_EQ(t.info.variants[0].label, "q");
    EXPECT_EQ(t.info.variants[0].description, "87% lifetime");
    EXPECT_EQ(t.info.variants[1].description, "91% lifetime");
    EXPECT_EQ(t.info.variants[2].description, "no data yet") << "only the upper-case key counts";
    EXPECT_EQ(t.info.variants[0].color, palette().textError);
    EXPECT_EQ(t.info.footer, "Numbers above are lifetime. A letter leaves the drill once its recent accuracy climbs "
                             "back to 97%+ (after at least 2 drill sessions).");

    // Practice takes the result's letters; none: the dash and the threshold.
    ResultsInputs practice;
    practice.result.drilledLetters = {"a", "e", "r"};
    EXPECT_EQ(tile(ResultsTileSlot::progress, practice).spokenValue, "3 drilled letters: a, e, r");
    practice.result.drilledLetters.clear();
    const TileSpec empty = tile(ResultsTileSlot::progress, practice);
    EXPECT_EQ(empty.kind, TileValueKind::noDataDash);
    EXPECT_TRUE(empty.info.variants.isEmpty());
    // With no letters listed there is nothing for the footer's "numbers above" to refer to, so it
    // is left out and the description explains the threshold instead.
    EXPECT_FALSE(empty.info.footer);
    EXPECT_TRUE(empty.info.description.startsWith(
        "Letters mixed back into your sessions when their recent accuracy drops below 93%. Nothing"));
}

// Rounded half up like every percentage shown (the history's figure too).
TEST(ResultsTiles, ConsistencyRoundsAsTheHistoryDoes)
{
    // 99.9 reads "100%", so a full figure does not mean a perfectly even speed.
    const std::pair<double, const char*> cases[] = {{99.9, "100%"}, {69.4, "69%"}, {0, "0%"}, {100, "100%"}};
    for (const auto& [value, text] : cases) {
        ResultsInputs in;
        in.result.consistency = value;
        const TileSpec t = tile(ResultsTileSlot::consistency, in);
        EXPECT_EQ(t.text, text);
        EXPECT_EQ(t.info.footer, "Calculated from how much your per-second WPM varied during the session: the "
                                 "steadier your speed, the higher the figure.");
    }
}

TEST(LettersChipsRow, LabelsAndMarkers)
{
    test::pinKitLook();
    EXPECT_EQ(results::letterListLabel({"a", "e", "r"}, LetterChipKind::drilled), "3 drilled letters: a, e, r");
    EXPECT_EQ(results::letterListLabel({"f"}, LetterChipKind::newLetter), "1 new letter: f");
    EXPECT_EQ(results::letterListLabel({"f", "j"}, LetterChipKind::newLetter), "2 new letters: f, j");

    // The last argument shows the marker beside the chips and the one before it is the scale. The
    // two rows differ in the marker alone, so the comparison of widths measures just that.
    LettersChipsRow plain({"f"}, LetterChipKind::newLetter, 1, false);
    LettersChipsRow marked({"f"}, LetterChipKind::newLetter, 1, true);
    EXPECT_FALSE(plain.showsMarker());
    EXPECT_TRUE(marked.showsMarker());
    EXPECT_GT(marked.sizeHint().width(), plain.sizeHint().width()) << "the marker takes room only when shown";
    EXPECT_EQ(marked.markerSymbol(), "plus.circle.fill");
    EXPECT_EQ(marked.markerColor(), palette().successGreen);
    const QColor blue = marked.borderColor();
    EXPECT_EQ(blue.red(), 107);
    EXPECT_EQ(blue.green(), 166);
    EXPECT_EQ(blue.blue(), 255);
    EXPECT_NEAR(blue.alphaF(), 0.55, 0.01);

    LettersChipsRow drilled({"a", "e", "r"}, LetterChipKind::drilled, 1, true);
    EXPECT_EQ(drilled.markerSymbol(), "target");
    EXPECT_EQ(drilled.markerColor(), palette().textError);
    QColor error = palette().textError;
    // QColor::rgb() leaves the alpha out, so this compares the hue only and says nothing of how
    // transparent the border is.
    EXPECT_EQ(drilled.borderColor().rgb(), error.rgb());

    // Squeezed, it shrinks to 0.6 and no further.
    drilled.resize(drilled.sizeHint().width() / 2, drilled.sizeHint().height());
    EXPECT_DOUBLE_EQ(drilled.fitScale(), 0.6);
    // The scale follows the present size, so going back to the wanted width restores it fully.
    drilled.resize(drilled.sizeHint());
    EXPECT_DOUBLE_EQ(drilled.fitScale(), 1);

    QWidget window;
    // The row has a parent, so the window on the stack deletes it.
    auto* row = new LettersChipsRow({"a", "e", "r"}, LetterChipKind::drilled, 1, false, &window);
    window.show();
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(row);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), "3 drilled letters: a, e, r");
    // The chips are not separate elements to a screen reader. The row is a single one, and its
    // name has to list all the letters.
    EXPECT_EQ(element->childCount(), 0);
}
