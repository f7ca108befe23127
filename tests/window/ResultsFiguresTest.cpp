/*
 * Checks the texts, colours, markers and spoken labels that the results functions derive from a
 * ResultsInputs, without building any widget. Each test fills in a session result, adds a practice
 * or learn context with its changes, and compares the specs that come back. The inputs are plain
 * values changed in place between calls, so a later expectation in a test rests on everything set
 * before it. Learn data takes precedence over practice data, but bests fall back one by one while
 * the set of changes is replaced as a whole.
 */
#include "window/results/ResultsFigures.h"
#include "kit/KitTestSupport.h"
#include "settings/ThemeManager.h"

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// The accuracy is set on its own and not worked out from the counts: the defaults give 246 of 250,
// which would be 98.4, beside an accuracy of 96.4. Tests can therefore vary one without the other.
ResultsInputs practiceInputs(qint64 wpm = 64, double accuracy = 96.4, qint64 correct = 246, qint64 incorrect = 4)
{
    ResultsInputs in;
    in.result.wpm = wpm;
    in.result.cpm = wpm * 5;
    in.result.accuracy = accuracy;
    in.result.correctChars = correct;
    in.result.incorrectChars = incorrect;
    return in;
}

// Three stars are above 0, so a context from here also switches the accuracy colour to the star
// colour unless a test resets them.
LearnResultsContext learnWith(LearnSessionDelta delta)
{
    LearnResultsContext learn;
    learn.delta = delta;
    learn.sessionStars = 3;
    return learn;
}

}  // namespace

TEST(ResultsFigures, AccuracyTextAndChangeText)
{
    // From 100 up the text is a bare "100". Below it there is one decimal, even where rounding
    // reaches the top: 99.96 reads "100.0".
    EXPECT_EQ(results::accuracyText(100), "100");
    EXPECT_EQ(results::accuracyText(100.4), "100");
    EXPECT_EQ(results::accuracyText(99.96), "100.0");
    EXPECT_EQ(results::accuracyText(96.44), "96.4");

    struct Case {
        double accuracy;
        std::optional<double> change;
        std::optional<QString> text;
    };
    // The earlier accuracy is the present one less the change, so 96.4 with −1.2 came from 97.6. A
    // text is expected only where the two would read differently, and it carries no sign, as the
    // arrow shows the direction.
    const Case cases[] = {
        {97.5, std::nullopt, std::nullopt},   {97.5, 0.04, std::nullopt},          // below 0.05
        {97.5, 0.5, QStringLiteral("0.5%")},                                       // 97.0 → 97.5
        {97.04, 0.05, std::nullopt},                                               // 96.99 and 97.04 both read 97.0
        {96.4, -1.2, QStringLiteral("1.2%")}, {100, 0.2, QStringLiteral("0.2%")},  // "100" against "99.8"
    };
    for (const Case& c : cases)
        EXPECT_EQ(results::accuracyChangeText(c.accuracy, c.change), c.text) << c.accuracy;
}

TEST(ResultsFigures, HeadlineFiguresTheirMarkersAndSpokenLabels)
{
    ResultsInputs in = practiceInputs(64, 96.4, 246, 2);
    LearnSessionDelta delta;
    delta.wpm = 3;
    delta.accuracy = -1.2;
    delta.typos = -3;
    in.practice.delta = delta;
    // The second argument turns on the shape symbols, which have their own test below.
    auto f = results::figures(in, false);
    EXPECT_EQ(f[0].value, "64");
    EXPECT_EQ(f[0].caption, "WPM");
    EXPECT_EQ(f[0].spokenLabel, "64 WPM, up 3");
    ASSERT_TRUE(f[0].marker);
    EXPECT_TRUE(f[0].marker->arrowUp);
    EXPECT_EQ(f[0].marker->color, ResultsColor::success);
    EXPECT_EQ(f[1].value, "96.4");
    EXPECT_EQ(f[1].unit, "%");
    // A change for the worse adds "(regression)" to the spoken label, so the meaning does not hang
    // on the marker's colour.
    EXPECT_EQ(f[1].spokenLabel, "96.4% ACCURACY, down 1.2% (regression)");
    EXPECT_EQ(f[1].marker->color, ResultsColor::error);
    EXPECT_EQ(f[2].value, "2");
    // The figure's colour and its marker's colour are independent: 2 typos are still shown as an
    // error, while 3 fewer than before counts as a success with the arrow down.
    EXPECT_EQ(f[2].color, ResultsColor::error);
    EXPECT_EQ(f[2].spokenLabel, "2 TYPOS, down 3");
    EXPECT_FALSE(f[2].marker->arrowUp);
    EXPECT_EQ(f[2].marker->color, ResultsColor::success);

    // In CPM the figure shows the result's cpm and the change × 5.
    in.speedUnit = SpeedUnit::cpm;
    // 331 is deliberately not 64 × 5 = 320, so the expectation fails if the figure is converted
    // from WPM. The change has no CPM field of its own and is converted: 3 × 5 = 15.
    in.result.cpm = 331;
    f = results::figures(in, false);
    EXPECT_EQ(f[0].value, "331");
    EXPECT_EQ(f[0].marker->text, "15");
    EXPECT_EQ(f[0].spokenLabel, "331 CPM, up 15");

    // No change, or a zero one, leaves the label bare.
    in.practice.delta = std::nullopt;
    f = results::figures(in, false);
    EXPECT_FALSE(f[0].marker);
    EXPECT_EQ(f[2].spokenLabel, "2 TYPOS");
}

TEST(ResultsFigures, ShapeMarkersOnlyWithDifferentiateWithoutColor)
{
    struct Case {
        double accuracy;
        qint64 typos;
        bool differentiate;
        std::optional<QString> accuracySymbol;
        std::optional<QString> typosSymbol;
        ResultsColor typosColor;
    };
    // Accuracy has three symbols with lower ends at 95 and 85: 84.9 already gets the triangle.
    // Typos have one symbol, and none at 0. The last row has the same kind of figures with the
    // setting off: the symbols go, the error colour stays.
    const Case cases[] = {
        {95.0, 0, true, QStringLiteral("checkmark.seal.fill"), std::nullopt, ResultsColor::primary},
        {85.0, 3, true, QStringLiteral("minus.circle.fill"), QStringLiteral("exclamationmark.triangle.fill"),
         ResultsColor::error},
        {84.9, 3, true, QStringLiteral("exclamationmark.triangle.fill"),
         QStringLiteral("exclamationmark.triangle.fill"), ResultsColor::error},
        {95.0, 3, false, std::nullopt, std::nullopt, ResultsColor::error},
    };
    for (const Case& c : cases) {
        const auto f = results::figures(practiceInputs(50, c.accuracy, 100, c.typos), c.differentiate);
        EXPECT_EQ(f[1].shapeSymbol, c.accuracySymbol) << c.accuracy;
        EXPECT_EQ(f[2].shapeSymbol, c.typosSymbol) << c.typos;
        EXPECT_EQ(f[2].color, c.typosColor) << c.typos;
        EXPECT_EQ(f[2].value, QString::number(c.typos));
    }
}

TEST(ResultsFigures, AccuracyColourIsTheBandAboveNinetyFiveUnlessLearnStarsApply)
{
    // The look is pinned before the palette is read, since the colours are compared by value with
    // that copy.
    test::pinKitLook();
    const ThemeColors palette = ThemeManager::shared().effectiveThemeId().colors();
    ResultsInputs in = practiceInputs(50, 95.0);
    // 95.0 is not above 95: medium, while its symbol is the check seal.
    EXPECT_EQ(results::color(ResultsColor::accuracy, palette, in), palette.accuracyMedium);
    in.result.accuracy = 95.1;
    EXPECT_EQ(results::color(ResultsColor::accuracy, palette, in), palette.accuracyGood);
    // Practice stars do not colour it; learn stars above 0 do.
    in.practice.stars = 1;
    EXPECT_EQ(results::color(ResultsColor::accuracy, palette, in), palette.accuracyGood);
    // The context carries 3 stars, which take over from the band although the accuracy is still
    // 95.1. The check is only that the colour is no longer the band's.
    in.learn = learnWith({});
    EXPECT_NE(results::color(ResultsColor::accuracy, palette, in), palette.accuracyGood);
    // With 0 learn stars the accuracy band applies again. The practice stars are cleared too, so
    // nothing but the accuracy is left to decide.
    in.learn->sessionStars = 0;
    in.practice.stars = std::nullopt;
    EXPECT_EQ(results::color(ResultsColor::accuracy, palette, in), palette.accuracyGood);
}

TEST(ResultsFigures, ThisSessionRowsAndTheirSpokenLabels)
{
    // The typed count is the sum of the two others: 246 + 4 = 250.
    ResultsInputs in = practiceInputs(50, 98, 246, 4);
    LearnSessionDelta delta;
    delta.typed = 12;
    delta.correct = -3;
    delta.incorrect = 2;
    in.practice.delta = delta;
    const auto rows = results::thisSessionRows(in);
    EXPECT_EQ(rows[0].value, "250");
    // The first row's label opens with the column's title, the others do not. More keys typed is
    // no regression, whereas fewer correct or more incorrect ones are.
    EXPECT_EQ(rows[0].spokenLabel, "This Session, 250 typed, up 12");
    EXPECT_EQ(rows[1].spokenLabel, "246 correct, down 3 (regression)");
    EXPECT_EQ(rows[2].spokenLabel, "4 incorrect, up 2 (regression)");
    EXPECT_EQ(rows[2].color, ResultsColor::error);
    EXPECT_EQ(rows[2].marker->color, ResultsColor::error);
    EXPECT_TRUE(rows[2].marker->arrowUp);
    EXPECT_EQ(rows[1].marker->text, "3");

    in.practice.delta = std::nullopt;
    in.result.incorrectChars = 0;
    const auto bare = results::thisSessionRows(in);
    EXPECT_EQ(bare[2].spokenLabel, "0 incorrect");
    // The count of incorrect keys takes the error colour only above 0.
    EXPECT_EQ(bare[2].color, ResultsColor::primary);
    EXPECT_FALSE(bare[0].marker);
    EXPECT_EQ(results::capitalizedWords(QStringLiteral("PERSONAL BEST")), "Personal Best");
}

TEST(ResultsPersonalBest, SpokenExamplesAndMarkers)
{
    // The session's own figures stay at their defaults. The rows are built from the bests and the
    // changes to them, which are separate fields from the session's changes.
    ResultsInputs in = practiceInputs();
    in.practice.pbWpm = 68;
    in.practice.pbAccuracy = 97.5;
    in.practice.pbTypos = 1;
    LearnSessionDelta delta;
    delta.pbWpm = 3;
    delta.pbAcc = -0.8;
    delta.pbTypos = -2;
    in.practice.delta = delta;
    // True means ready: the record marks are wanted. The result is optional, hence the ASSERT
    // before it is dereferenced.
    const auto rows = results::personalBestRows(in, true);
    ASSERT_TRUE(rows);
    EXPECT_EQ((*rows)[0].spokenLabel, "Personal Best, wpm 68, up 3, new record");
    EXPECT_EQ((*rows)[1].spokenLabel, "accuracy 97.5, down 0.8% (regression)");
    // For typos a lower number is the better one, so a change of −2 is the record.
    EXPECT_EQ((*rows)[2].spokenLabel, "typos 1, down 2, new record");
    EXPECT_EQ((*rows)[1].marker->text, "0.8%");
    // A best that was missed is marked in the dim label colour, unlike the headline figures, where
    // a worse value takes the error colour.
    EXPECT_EQ((*rows)[1].marker->color, ResultsColor::labelDim);
    EXPECT_FALSE((*rows)[1].marker->arrowUp);
    EXPECT_EQ((*rows)[0].marker->color, ResultsColor::success);
    EXPECT_EQ((*rows)[2].marker->color, ResultsColor::success);
    EXPECT_EQ((*rows)[2].color, ResultsColor::error);
    // The identity holds the row's name and its change, so it differs when the change does. The
    // second dash in "pb-typos--2" is the minus sign.
    EXPECT_EQ((*rows)[0].identity, "pb-wpm-3");
    EXPECT_EQ((*rows)[2].identity, "pb-typos--2");
    EXPECT_EQ((*rows)[0].chime, 0);
    EXPECT_DOUBLE_EQ((*rows)[2].burstDelay, 0.65);

    // Not ready yet: the same rows without the marks.
    const auto early = results::personalBestRows(in, false);
    EXPECT_EQ((*early)[0].spokenLabel, "Personal Best, wpm 68, up 3");
    EXPECT_FALSE((*early)[2].newRecord);
}

TEST(ResultsPersonalBest, MarkerThresholdsAndRecords)
{
    struct Case {
        std::optional<qint64> pbWpm;
        std::optional<double> pbAcc;
        std::optional<qint64> pbTypos;
        bool speedMarker, accuracyMarker, typosMarker;
        bool speedRecord, accuracyRecord, typosRecord;
    };
    // A record needs a speed or accuracy change above 0, or a typos change below 0. Markers follow
    // another rule: any whole change other than 0 shows one, but accuracy needs enough to be
    // visible, so 0.01 and 0.04 are records without a marker and −0.8 has a marker without a
    // record.
    const Case cases[] = {
        {1, 0.01, -1, true, false, true, true, true, true},  // the smallest records
        {0, 0.0, 0, false, false, false, false, false, false},
        {-2, 0.04, 1, true, false, true, false, true, false},  // 0.04: record, no marker
        {std::nullopt, -0.8, std::nullopt, false, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        ResultsInputs in = practiceInputs();
        // Without a best speed there would be no rows at all, and the dereference below relies on
        // having them.
        in.practice.pbWpm = 60;
        LearnSessionDelta delta;
        delta.pbWpm = c.pbWpm;
        delta.pbAcc = c.pbAcc;
        delta.pbTypos = c.pbTypos;
        in.practice.delta = delta;
        const auto rows = *results::personalBestRows(in, true);
        // 99 stands for an absent change in the failure message.
        const QString at = QStringLiteral("case %1/%2").arg(c.pbWpm.value_or(99)).arg(c.pbAcc.value_or(99));
        EXPECT_EQ(rows[0].marker.has_value(), c.speedMarker) << at.toStdString();
        EXPECT_EQ(rows[1].marker.has_value(), c.accuracyMarker) << at.toStdString();
        EXPECT_EQ(rows[2].marker.has_value(), c.typosMarker) << at.toStdString();
        EXPECT_EQ(rows[0].newRecord, c.speedRecord) << at.toStdString();
        EXPECT_EQ(rows[1].newRecord, c.accuracyRecord) << at.toStdString();
        EXPECT_EQ(rows[2].newRecord, c.typosRecord) << at.toStdString();
    }
    ResultsInputs in = practiceInputs();
    in.practice.pbWpm = 60;
    LearnSessionDelta delta;
    delta.pbWpm = -2;
    in.practice.delta = delta;
    const auto rows = *results::personalBestRows(in, true);
    EXPECT_EQ(rows[0].marker->text, "2");
    EXPECT_EQ(rows[0].marker->color, ResultsColor::labelDim);
    EXPECT_EQ(rows[0].spokenLabel, "Personal Best, wpm 60, down 2 (regression)");
    // No accuracy change was given here, and the identity then reads as a change of 0.0.
    EXPECT_EQ(rows[1].identity, "pb-acc-0.0");
}

TEST(ResultsPersonalBest, BestsFallBackAndAbsentOnesShowADash)
{
    ResultsInputs in = practiceInputs();
    EXPECT_FALSE(results::personalBestRows(in, true)) << "no best speed: no column";

    // A learn context without a best speed takes the practice one, and each
    // best separately.
    in.practice.pbWpm = 68;
    in.practice.pbAccuracy = 99.2;
    // The empty learn context has no bests, so the speed of 68 comes from practice and is shown as
    // 68 × 5 = 340, beside the context's own 2 typos.
    in.learn = learnWith({});
    in.learn->pbTypos = 2;
    in.speedUnit = SpeedUnit::cpm;
    auto rows = *results::personalBestRows(in, false);
    EXPECT_EQ(rows[0].value, "340");
    EXPECT_EQ(rows[0].caption, "CPM");
    EXPECT_EQ(rows[1].value, "99.2");
    EXPECT_EQ(rows[2].value, "2");
    // Once the learn context has a best speed it wins over the practice one: 70 × 5 = 350.
    in.learn->pbWpm = 70;
    EXPECT_EQ((*results::personalBestRows(in, false))[0].value, "350");

    // Neither has a best accuracy nor fewest typos: both read "–"; a
    // missing fewest-typos record is no perfect 0.
    in.practice.pbAccuracy = std::nullopt;
    in.learn->pbTypos = std::nullopt;
    LearnSessionDelta delta;
    delta.pbTypos = -1;
    delta.pbWpm = 2;
    // The changes go on the learn context, because practice changes are not looked at while one is
    // set.
    in.learn->delta = delta;
    rows = *results::personalBestRows(in, true);
    EXPECT_EQ(rows[1].value, "\u2013");
    EXPECT_EQ(rows[2].value, "\u2013");
    EXPECT_EQ(rows[2].color, ResultsColor::primary);
    // The change is read apart from the best itself, so a row can show a dash and still carry its
    // marker and record.
    EXPECT_TRUE(rows[2].newRecord);
    EXPECT_EQ(rows[2].spokenLabel, "typos \u2013, down 1, new record");
    EXPECT_EQ(rows[0].marker->text, "10");  // CPM: × 5
    EXPECT_EQ(rows[1].spokenLabel, "accuracy \u2013");
    EXPECT_EQ(rows[1].identity, "pb-acc-0.0");
}

TEST(ResultsFigures, EffectiveDeltaStarsAndBestSpeed)
{
    ResultsInputs in = practiceInputs();
    // The stars are looked up in the order learn, practice, history, and 0 if none is there. Each
    // step below adds a source of higher rank and expects it to win.
    EXPECT_DOUBLE_EQ(in.starValue(), 0);
    in.historicalStars = 2.5;
    EXPECT_DOUBLE_EQ(in.starValue(), 2.5);
    in.practice.stars = 3;
    EXPECT_DOUBLE_EQ(in.starValue(), 3);
    LearnSessionDelta practice;
    practice.wpm = 4;
    in.practice.delta = practice;
    EXPECT_EQ(in.effectiveDelta().wpm, 4);
    in.learn = learnWith({});
    in.learn->sessionStars = 4.5;
    EXPECT_DOUBLE_EQ(in.starValue(), 4.5);
    // The practice change of 4 is still set, but it does not fill the gap in the learn one.
    EXPECT_FALSE(in.effectiveDelta().wpm) << "the learn delta, even when empty";
    LearnSessionDelta record;
    record.pbAcc = 0.01;
    EXPECT_TRUE(setsPersonalBest(record));
    // The changes are now present but zero. Equalling a best is not a new one.
    record.pbAcc = 0;
    record.pbWpm = 0;
    record.pbTypos = 0;
    EXPECT_FALSE(setsPersonalBest(record));
}
