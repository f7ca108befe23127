// The lesson selector's rules without widgets: what the button shows and
// logs, how the keyboard moves and acts, what the rows and the card get,
// the popover's width and the spoken texts.
#include "learn/views/LessonPickerRules.h"
#include "LearnEngineTestSupport.h"
#include "model/Curriculum.h"

#include <gtest/gtest.h>
#include <limits>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// A track at `current` with `highest` open; stages below `rated` carry
// 4 stars at 40 WPM and 97 %.
LessonPickerSnapshot track(qint64 current, qint64 highest, int rated = 0)
{
    // Fields not set here keep their defaults, so a test switches on the Final Test, graduation or
    // drill lists itself.
    LessonPickerSnapshot s;
    s.current = current;
    s.highest = highest;
    s.language = QStringLiteral("en");
    // Stages count from 0 inside and from 1 in the title: current 7 reads "Stage 8".
    s.currentStageTitle = QStringLiteral("Stage %1").arg(current + 1);
    // Reads s.language, so the language has to be assigned first.
    s.groupLetters = Curriculum::groupLetters(current, s.language);
    for (int i = 0; i < rated; ++i)
        s.bests[i] = {4, 40, 97};
    return s;
}

// The Final Test open: stage 15 reached with 95 % or more at numbers.
LessonPickerSnapshot finalOpen(qint64 current = 15)
{
    // Rates all 16 stages, indexes 0 to 15, so no row is left as an open ring.
    LessonPickerSnapshot s = track(current, 15, 16);
    // Two separate flags: reachable lets the row be picked, canTake means that the test is being
    // offered. Tests switch them off one at a time.
    s.finalTestReachable = true;
    s.canTakeFinalTest = true;
    return s;
}

// One character per row: the icon ('*' current dot, 'v' checkmark, '#' a
// completed number, 'n' a future number, 'o' ring) and, in a second string,
// whether a click picks it ('t') or not ('-').
QString icons(const LessonPickerSnapshot& s, const LessonPickerViewState& view = {})
{
    // The whole list becomes one string, so a failure shows every row at once instead of a single
    // index.
    QString out;
    for (int i = 0; i < LessonPicker::kStageCount; ++i) {
        switch (LessonPicker::stageRowIcon(LessonPicker::stageRow(s, i, view))) {
        case PickerRowIcon::currentDot:
            out += u'*';
            break;
        case PickerRowIcon::checkmark:
            out += u'v';
            break;
        case PickerRowIcon::completedNumber:
            out += u'#';
            break;
        case PickerRowIcon::futureNumber:
            out += u'n';
            break;
        case PickerRowIcon::ring:
            out += u'o';
            break;
        // An icon outside the five shows as '?', which no expected string contains, so it fails
        // the comparison.
        default:
            out += u'?';
            break;
        }
    }
    return out;
}

// Uses an empty view state, so the answer depends on the snapshot alone and not on a highlight or
// a shake. The Final Test row is not part of the string.
QString taps(const LessonPickerSnapshot& s)
{
    QString out;
    for (int i = 0; i < LessonPicker::kStageCount; ++i)
        out += LessonPicker::stageRow(s, i, {}).tappable ? u't' : u'-';
    return out;
}

}  // namespace

TEST(LessonPickerRules, ShowsFinalTestAndTitleInTheFourStates)
{
    struct Case {
        const char* name;
        bool graduating;
        bool canTake;
        bool userSelected;
        bool shows;
        const char* title;
    };
    // An offered test takes over the button until the user picks a stage. Graduating overrides
    // that choice: the last case has userSelected set and still shows "Graduate".
    const Case cases[] = {
        {"a regular stage", false, false, false, false, "Stage 8"},
        {"Final Test offered", false, true, false, true, "Graduate"},
        {"offered, a stage chosen", false, true, true, false, "Stage 8"},
        {"graduating", true, false, true, true, "Graduate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LessonPickerSnapshot s = track(7, 15);
        s.graduating = c.graduating;
        s.canTakeFinalTest = c.canTake;
        s.userSelectedRegularStage = c.userSelected;
        EXPECT_EQ(LessonPicker::showsFinalTest(s), c.shows);
        EXPECT_EQ(LessonPicker::selectorTitle(s), QString::fromUtf8(c.title));
    }
}

TEST(LessonPickerRules, ToolbarDrillLettersTakeOneListLessTheGroupAndLogWhenAListOrTheResultIsEmpty)
{
    struct Case {
        bool session;
        QStringList frozen;
        QStringList live;
        QStringList group;
        QStringList letters;
        const char* line;  // nullptr: no line
    };
    const QStringList none;
    // The session flag selects the list, an empty one is replaced by the other, and then the
    // group's letters are removed in order: "rae" less "a" and "s" leaves "re". The log line gives
    // the lists as they were before the removal.
    const Case cases[] = {
        // Outside a session the live list wins, inside the frozen one.
        {false, {"k"}, {"e", "r"}, {"a"}, {"e", "r"}, nullptr},
        {true, {"k"}, {"e", "r"}, {"a"}, {"k"}, nullptr},
        // Each falls back on the other; one list empty writes the line.
        {false,
         {"k", "e"},
         none,
         {"a"},
         {"k", "e"},
         "[DRILL/toolbar] isSessionActive=false frozen=ke live= group=a \u2192 result=ke"},
        {true,
         none,
         {"r", "a", "e"},
         {"a", "s"},
         {"r", "e"},
         "[DRILL/toolbar] isSessionActive=true frozen= live=rae group=as \u2192 result=re"},
        // Both given but every letter in the group: nothing shown, a line.
        {false,
         {"a"},
         {"s"},
         {"a", "s"},
         none,
         "[DRILL/toolbar] isSessionActive=false frozen=a live=s group=as \u2192 result="},
        // Both empty: nothing, quietly.
        {true, none, none, {"a"}, none, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.frozen.join("") + "/" + c.live.join("") + (c.session ? " session" : "")).toStdString());
        LessonPickerSnapshot s = track(4, 4);
        s.frozenDrill = c.frozen;
        s.liveDrill = c.live;
        s.groupLetters = c.group;
        const LessonPicker::ToolbarDrill drill = LessonPicker::toolbarDrillLetters(s, c.session);
        EXPECT_EQ(drill.letters, c.letters);
        // A case without a line expects no value at all, which differs from an empty line.
        EXPECT_EQ(drill.logLine, c.line ? std::optional<QString>(QString::fromUtf8(c.line)) : std::nullopt);
    }

    // The flip line lists the same inputs but no result. Letters are joined without a separator,
    // so "d" and "u" appear as "du", and an empty list leaves nothing after its equals sign.
    LessonPickerSnapshot s = track(4, 4);
    s.frozenDrill = {"k"};
    s.groupLetters = {"d", "u"};
    EXPECT_EQ(LessonPicker::sessionFlipLine(s, true),
              QStringLiteral("[DRILL/toolbar] isSessionActive flipped \u2192 true. frozen=k live= group=du"));
}

TEST(LessonPickerRules, MoveHighlightSkipsWhatCannotBePickedAndStopsAtBothEnds)
{
    struct Case {
        const char* name;
        LessonPickerSnapshot snapshot;
        std::optional<int> from;
        int delta;
        std::optional<int> to;
    };
    // A move walks in one direction until it meets a row that can be picked, and returns the
    // starting row if there is none. From row 9 with 4 as the highest, Up passes 8 to 5 and lands
    // on 4; Down passes the locked stages and the locked Final Test and stays at 9. Without a
    // highlight it counts from row 0, so Down gives 1.
    const Case cases[] = {
        {"empty progress, Down", track(0, 0), 0, +1, 0},
        {"empty progress, Up", track(0, 0), 0, -1, 0},
        {"nothing highlighted starts from row 0", track(3, 5), std::nullopt, +1, 1},
        {"down to the last open stage, the Final Test locked", track(5, 5), 5, +1, 5},
        {"up from a hovered locked row skips to the last open stage", track(2, 4), 9, -1, 4},
        {"down from a hovered locked row finds nothing", track(2, 4), 9, +1, 9},
        {"the open Final Test follows stage 15", finalOpen(), 15, +1, 16},
        {"no wrap past the Final Test", finalOpen(), 16, +1, 16},
        {"no wrap above row 0", finalOpen(), 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LessonPicker::moveHighlight(c.snapshot, c.from, c.delta), c.to);
    }
}

TEST(LessonPickerRules, ReturnActsOnReachableRowsButNotOnTheCurrentStage)
{
    using Kind = LessonPicker::Activation::Kind;
    // Graduating with current still at 15, so one snapshot can show that the stage number alone
    // does not make a row the current one.
    LessonPickerSnapshot graduating = finalOpen(15);
    graduating.graduating = true;
    struct Case {
        const char* name;
        LessonPickerSnapshot snapshot;
        std::optional<int> highlighted;
        LessonPicker::Activation expected;
    };
    // An empty Activation means that Return does nothing. The current stage is refused here even
    // while the Final Test is offered, although a click on it is accepted then.
    const Case cases[] = {
        {"nothing highlighted", track(4, 6), std::nullopt, {}},
        {"the current stage", track(4, 6), 4, {}},
        {"the current stage while the Final Test is offered", finalOpen(15), 15, {}},
        {"another open stage", track(4, 6), 2, {Kind::jumpToStage, 2}},
        {"a locked stage", track(4, 6), 7, {}},
        {"the open Final Test", finalOpen(), 16, {Kind::startFinalTest, 16}},
        {"the locked Final Test", track(15, 15), 16, {}},
        {"while graduating the current stage is a stage like any", graduating, 15, {Kind::jumpToStage, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LessonPicker::activateHighlighted(c.snapshot, c.highlighted), c.expected);
    }
    EXPECT_EQ(LessonPicker::openingHighlight(track(4, 6)), 4);
    // While graduating the popover opens on the Final Test row, index 16, not on the stored stage
    // 15.
    EXPECT_EQ(LessonPicker::openingHighlight(graduating), 16);
}

TEST(LessonPickerRules, StageRowsIconsClicksFlagsAndShake)
{
    // Current 2 of 4, stages 0 and 1 rated, 3 open and unrated.
    LessonPickerSnapshot s = track(2, 3, 2);
    EXPECT_EQ(icons(s), QStringLiteral("vv*onnnnnnnnnnnn"));
    // The current row takes no click, and neither does anything above the highest stage.
    EXPECT_EQ(taps(s), QStringLiteral("tt-t------------"));
    // The highlight turns a checkmark into its number.
    EXPECT_EQ(icons(s, {1, std::nullopt, 0}), QStringLiteral("v#*onnnnnnnnnnnn"));

    // A rated current stage shows the dot, not the checkmark.
    s.bests[2] = {3, 20, 90};
    EXPECT_EQ(icons(s), QStringLiteral("vv*onnnnnnnnnnnn"));

    // The current stage takes a click only while the Final Test is offered;
    // while graduating no row is current.
    LessonPickerSnapshot offered = finalOpen(15);
    EXPECT_EQ(taps(offered), QStringLiteral("tttttttttttttttt"));
    EXPECT_EQ(icons(offered), QStringLiteral("vvvvvvvvvvvvvvv*"));
    // With the offer gone, a click on the current stage would change nothing, so its row stops
    // taking clicks.
    offered.canTakeFinalTest = false;
    EXPECT_EQ(taps(offered), QStringLiteral("ttttttttttttttt-"));
    offered.graduating = true;
    // Row 15 turns from the dot into a checkmark, because it is no longer current and has a
    // rating.
    EXPECT_EQ(icons(offered), QStringLiteral("vvvvvvvvvvvvvvvv"));
    EXPECT_EQ(taps(offered), QStringLiteral("tttttttttttttttt"));

    // Below-goal flags only on the current stage when it is the highest.
    LessonPickerSnapshot frontier = track(3, 3);
    // Both figures lie below the goals of the stage, so either flag may appear once the row
    // qualifies.
    frontier.bests[3] = {2, 21, 93.5};
    StageRowValues row = LessonPicker::stageRow(frontier, 3, {});
    EXPECT_TRUE(row.wpmBelowThreshold);
    EXPECT_TRUE(row.accBelowThreshold);
    // The figures stay the same and only the highest stage moves, so the flags depend on the
    // position and not just on the numbers.
    frontier.highest = 5;
    row = LessonPicker::stageRow(frontier, 3, {});
    EXPECT_FALSE(row.wpmBelowThreshold);
    EXPECT_FALSE(row.accBelowThreshold);

    // The shaking row's stars get the counter, the others 0.
    const LessonPickerViewState view{std::nullopt, 1, 3};
    // The counter belongs to the row named in the view. Row 0 is rated too and still gets 0, so
    // only one row's stars move.
    EXPECT_EQ(LessonPicker::stageRow(s, 1, view).starShakeAmount, 3);
    EXPECT_EQ(LessonPicker::stageRow(s, 0, view).starShakeAmount, 0);

    // A letter group carries its letters, a phase only its name.
    EXPECT_EQ(LessonPicker::stageRow(s, 1, {}).letters, (QStringList{"a", "h"}));
    EXPECT_EQ(LessonPicker::stageRow(s, 1, {}).detail, QStringLiteral("a h"));
    EXPECT_FALSE(LessonPicker::stageRow(s, 15, {}).letters);
    EXPECT_EQ(LessonPicker::stageRow(s, 15, {}).detail, QStringLiteral("Numbers"));
}

TEST(LessonPickerRules, FinalTestRowOnlyReachabilityDecides)
{
    LessonPickerSnapshot s = finalOpen();
    // The stars come from the test result and not from a stage's bests: with just the first of the
    // three flags set the row shows 3.5.
    s.mission = {true, false, false, 34, 97.6};
    // Highlight and shake both point at row 16, the index that follows the last stage.
    FinalTestRowValues row = LessonPicker::finalTestRow(s, {16, 16, 2});
    EXPECT_TRUE(row.tappable);
    EXPECT_FALSE(row.isLocked);
    EXPECT_TRUE(row.isHighlighted);
    EXPECT_EQ(row.starShakeAmount, 2);
    EXPECT_EQ(row.stars, 3.5);
    // Graduated: no longer offered, still pickable.
    s.canTakeFinalTest = false;
    EXPECT_TRUE(LessonPicker::finalTestRow(s, {}).tappable);
    // Taking away reachability alone both locks the row and stops its clicks, though the result
    // with its stars is still there.
    s.finalTestReachable = false;
    row = LessonPicker::finalTestRow(s, {});
    EXPECT_FALSE(row.tappable);
    EXPECT_TRUE(row.isLocked);
}

TEST(LessonPickerRules, CardValuesForAStageAndWhileGraduating)
{
    LessonPickerSnapshot s = track(6, 6);
    s.bests[6] = {2, 18, 93.2};
    s.groupLetters = {"w", "y"};
    // "w" is also a letter of the group, so the card lists only "k" and "e" as drill letters and
    // shows no letter twice.
    s.liveDrill = {"k", "w", "e"};
    LessonCardValues card = LessonPicker::lessonCard(s, SpeedUnit::cpm);
    EXPECT_EQ(card.stageIndex, 6);
    // The 16 stages and the Final Test.
    EXPECT_EQ(card.totalStages, 17);
    // The speed stays 18 although characters per minute were asked for: the card hands over the
    // stored words per minute together with the unit and converts nothing itself.
    EXPECT_EQ(card.wpm, 18);
    EXPECT_EQ(card.groupLetters, (QStringList{"w", "y"}));
    EXPECT_EQ(card.drillLetters, (QStringList{"k", "e"}));
    EXPECT_FALSE(card.advancedLabel);
    EXPECT_FALSE(card.leftColumnLabel);
    EXPECT_TRUE(card.wpmBelowThreshold);
    EXPECT_TRUE(card.accBelowThreshold);
    EXPECT_EQ(card.speedUnit, SpeedUnit::cpm);
    // Not the highest stage: no flags.
    s.highest = 7;
    // Only the highest stage has changed, so the weak figures of 18 and 93.2 are now shown without
    // flags.
    card = LessonPicker::lessonCard(s, SpeedUnit::wpm);
    EXPECT_FALSE(card.wpmBelowThreshold);
    EXPECT_FALSE(card.accBelowThreshold);
    // A phase names itself.
    EXPECT_EQ(LessonPicker::lessonCard(track(12, 12), SpeedUnit::wpm).advancedLabel, QStringLiteral("Punctuation"));

    // finalOpen rates stage 15 with 4 stars and sets no test result. The card's 0 stars therefore
    // show that the stage's bests are not used while graduating.
    LessonPickerSnapshot graduating = finalOpen();
    graduating.graduating = true;
    graduating.liveDrill = {"q"};
    card = LessonPicker::lessonCard(graduating, SpeedUnit::wpm);
    EXPECT_EQ(card.stageIndex, 16);
    EXPECT_EQ(card.stars, 0);
    EXPECT_TRUE(card.groupLetters.isEmpty());
    // The live list holds "q", yet the card drops it: the Final Test has neither group nor drill
    // letters.
    EXPECT_TRUE(card.drillLetters.isEmpty());
    EXPECT_EQ(card.advancedLabel, QStringLiteral("Final Test"));
    EXPECT_EQ(card.leftColumnLabel, QStringLiteral("LESSON"));
    // A second flag lifts the stars from the 3.5 of a single one to 4.5. Speed and accuracy are
    // taken from the same result.
    graduating.mission = {true, true, false, 52, 98.2};
    card = LessonPicker::lessonCard(graduating, SpeedUnit::wpm);
    EXPECT_EQ(card.stars, 4.5);
    EXPECT_EQ(card.wpm, 52);
    EXPECT_EQ(card.accuracy, 98.2);
    EXPECT_FALSE(card.wpmBelowThreshold);
}

TEST(LessonPickerRules, PopoverWidthFollowsTheLargestGroup)
{
    // Up to four letters fit the base width of 330, and each further letter adds 30: five give
    // 360, six give 390.
    for (const auto& [size, width] : std::initializer_list<std::pair<int, int>>{{3, 330}, {4, 330}, {5, 360}, {6, 390}})
        EXPECT_EQ(LessonPicker::popoverWidth(size), width) << size;
    // Ties the rule to the real course: no English group is large enough to widen the popover.
    EXPECT_EQ(LessonPicker::popoverWidth(Curriculum::maxGroupSize(QStringLiteral("en"))), 330);
}

TEST(LessonPickerRules, TheButtonsSpokenLabelAndHint)
{
    LessonPickerSnapshot s = track(6, 6);
    s.currentStageTitle = QStringLiteral("Stage 7");
    s.groupLetters = {"w", "y"};
    EXPECT_EQ(LessonPicker::pickerAccessibilityLabel(s, {}), QStringLiteral("Stage 7, letters w y"));
    // The drill letters are passed in and not read from the snapshot, so the caller decides which
    // list is spoken. Unlike the log lines, they are separated by commas.
    EXPECT_EQ(LessonPicker::pickerAccessibilityLabel(s, {"k", "e"}),
              QStringLiteral("Stage 7, letters w y. Drill letters: k, e"));
    LessonPickerSnapshot offered = finalOpen();
    // Once the button shows the Final Test, the letters of the stage are left out of the label.
    EXPECT_EQ(LessonPicker::pickerAccessibilityLabel(offered, {}), QStringLiteral("Graduate"));
    offered.graduating = true;
    // Graduating adds its own sentence before the drill letters, while a mere offer, as above, is
    // only named.
    EXPECT_EQ(LessonPicker::pickerAccessibilityLabel(offered, {"q"}),
              QStringLiteral("Graduate. Final Test in progress. Drill letters: q"));
    EXPECT_EQ(LessonPicker::pickerAccessibilityHint(false),
              QStringLiteral("Opens the lesson stage picker and Final Test"));
    EXPECT_EQ(LessonPicker::pickerAccessibilityHint(true),
              QStringLiteral("Lesson picker is disabled during an active session"));
}

TEST(LessonPickerRules, SpokenPercentsRoundHalvesAwayAndSurviveNonNumbers)
{
    // 96.5 tells the roundings apart: rounding halves to even would give 96. 97.5 gives 98 under
    // both rules.
    EXPECT_EQ(LessonPicker::spokenPercent(96.5), 97);
    EXPECT_EQ(LessonPicker::spokenPercent(96.4), 96);
    EXPECT_EQ(LessonPicker::spokenPercent(97.5), 98);
    // Converting a NaN or an infinity to an integer is undefined in C++, so such values must be
    // caught before the conversion; they are spoken as 0.
    EXPECT_EQ(LessonPicker::spokenPercent(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(LessonPicker::spokenPercent(std::numeric_limits<double>::infinity()), 0);
}

using LessonPickerSnapshotRead = LearnEngineFixture;

TEST_F(LessonPickerSnapshotRead, TheEnginesTrackFlagsAndLetters)
{
    make();
    // The bests are stored under phase ids and not under indexes, so the snapshot has to translate
    // them. 95 at numbers is exactly the limit and is enough.
    onTrack(6, 15, [](LanguageLearnProgress& t) {
        t.bestStars[Curriculum::phaseId(2)] = 3.5;
        t.bestWpm[Curriculum::phaseId(2)] = 33;
        t.bestAccuracy[Curriculum::phaseId(2)] = 96.2;
        t.bestAccuracy[Curriculum::phaseId(Curriculum::numbersStage)] = 95;
        t.graduation = GraduationState{};
        t.graduation->finalTest = {true, false, false, 31, 97};
    });
    LessonPickerSnapshot s = readLessonPickerSnapshot(*engine);
    EXPECT_EQ(s.current, 6);
    EXPECT_EQ(s.highest, 15);
    EXPECT_EQ(s.bests[2], (StageBests{3.5, 33, 96.2}));
    // A stage without entries reads as default bests.
    EXPECT_EQ(s.bests[3], StageBests{});
    EXPECT_TRUE(s.finalTestReachable);
    EXPECT_TRUE(s.canTakeFinalTest);
    EXPECT_EQ(s.mission.bestWpm, 31);
    EXPECT_EQ(s.language, QStringLiteral("en"));
    EXPECT_EQ(s.groupLetters, (QStringList{"w", "y"}));
    // The title follows the current stage 6, not the highest stage 15.
    EXPECT_EQ(s.currentStageTitle, QStringLiteral("Stage 7"));

    // 94.9 at numbers keeps the Final Test out of reach.
    onTrack(6, 15, [](LanguageLearnProgress& t) { t.bestAccuracy[Curriculum::phaseId(15)] = 94.9; });
    EXPECT_FALSE(readLessonPickerSnapshot(*engine).finalTestReachable);
    // The snapshot takes graduating from this engine flag. The 94.9 set just before does not
    // prevent it, so a test already running does not depend on reachability.
    engine->setIsGraduationTestActive(true);
    EXPECT_TRUE(readLessonPickerSnapshot(*engine).graduating);
}
