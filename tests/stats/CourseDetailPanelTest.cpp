// The Learn tab's detail column: what it shows for a selection, the phase
// characters, the progress block and the Final Test card, over the real
// window model.
#include "StatsTabsTestSupport.h"

#include "kit/CardInfoButton.h"
#include "kit/KitStyle.h"
#include "kit/StarRatingView.h"
#include "model/Curriculum.h"
#include "platform/Localized.h"
#include "stats/CourseDetailRules.h"
#include "stats/views/CourseDetailPanelView.h"
#include "stats/views/FinalTestSummaryCard.h"
#include "stats/views/KeyboardHeatmapView.h"
#include "stats/views/StageDetailView.h"
#include "stats/views/StageProgressBlockView.h"
#include "stats/views/StatsFigureCell.h"

#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using DetailStageStats = LearnProgressTabViewModel::LearnStageStats;

// Without a mission `graduation` is left unset, which differs from storing one whose flags are
// false.
LearnProgress detailProgress(std::optional<GraduationMission> stored)
{
    LanguageLearnProgress track;
    track.currentGroupIndex = 3;
    track.highestUnlockedGroup = 5;
    if (stored) {
        GraduationState state;
        state.finalTest = *stored;
        track.graduation = state;
    }
    LearnProgress p;
    p.languageProgress.insert(QStringLiteral("en|qwerty_en"), track);
    return p;
}

// The three flags are set independently and none is derived from another, so a caller wanting a
// consistent tier passes the lower ones as well.
GraduationMission storedMission(bool passed, bool honors, bool perfect)
{
    GraduationMission m;
    m.passed = passed;
    m.honors = honors;
    m.perfect = perfect;
    return m;
}

// Learn sessions on stage 3 (twice) and, when asked, a passing Final Test.
struct DetailFixture : TabsFixture {
    explicit DetailFixture(std::optional<GraduationMission> stored = std::nullopt, bool finalPass = false)
    {
        SessionResult typos0 = learnAt(berlinTime(2025, 5, 1), 3, 60, 96.54, 0);
        // The second session is slower, less accurate and has more typos, so each best figure for
        // stage 3 comes from the first: 60 wpm, 96.54 % and 0 typos.
        QList<SessionResult> sessions = {typos0, learnAt(berlinTime(2025, 5, 2), 3, 40, 90, 4)};
        // 32 wpm at 97.5 % clears the pass threshold of 30 and 97 but misses honors at 40 and 98.
        // Any higher tier must therefore come from the stored mission.
        if (finalPass)
            sessions << learnAt(berlinTime(2025, 5, 3), 16, 32, 97.5, 3);
        for (const SessionResult& r : sessions)
            save(r);
        s.seal();
        load(detailProgress(stored));
        model->learn().setLearnLanguageFilter(QStringLiteral("en"));
    }
};

// Stage 3's sessions and letter statistics on two English tracks: "e" is
// weak on QWERTY and strong on Dvorak.
struct MasteryPanelFixture : TabsFixture {
    // The same letter has 1 of 4 correct on QWERTY, 25 %, and 4 of 4 on Dvorak, 100 %, so the
    // accuracy shown tells which track was read. `detailProgress` supplies just the QWERTY track;
    // the Dvorak one is created by the indexing below.
    MasteryPanelFixture()
    {
        save(learnAt(berlinTime(2025, 5, 1), 3, 60, 96.54, 0));
        s.seal();
        LearnProgress p = detailProgress(std::nullopt);
        LetterMastery weak;
        weak.correct = 1;
        weak.total = 4;
        LetterMastery strong;
        strong.correct = 4;
        strong.total = 4;
        p.languageProgress["en|qwerty_en"].letterStats.insert("e", weak);
        p.languageProgress["en|dvorak_en"].letterStats.insert("e", strong);
        load(p);
        model->learn().setLearnLanguageFilter(QStringLiteral("en"));
    }
};

// Replaces just the progress block's labels and passes the English default through for other keys,
// so the rest of the view keeps its normal text.
QString longDetailLookup(const QString& key, const QString& englishDefault)
{
    if (key.startsWith(QLatin1String("profile.progressBlock.")))
        return QStringLiteral("A LABEL FAR TOO LONG FOR ANY CELL OF THIS GRID %@");
    return englishDefault;
}

}  // namespace

TEST(CourseDetailPanel, ContentChoiceAndPhaseCharacters)
{
    struct Case {
        const char* name;
        std::optional<qint64> selected;
        qint64 groups;
        CourseDetailContent expected;
    };
    // Letter stages count from 0, so a language with 9 groups has stages 0 to 8 and stage 9 gives
    // the prompt. Stages 11 to 15 do not depend on the group count, and from 16 upwards the Final
    // Test is shown.
    const QList<Case> cases = {
        {"nothing selected", std::nullopt, 11, CourseDetailContent::prompt},
        {"a letter stage", 3, 11, CourseDetailContent::stage},
        {"stage 10 of 11 groups", 10, 11, CourseDetailContent::stage},
        {"a letter stage the language lacks", 9, 9, CourseDetailContent::prompt},
        {"capitals skip the letter test", 11, 9, CourseDetailContent::stage},
        {"the Final Test", 16, 11, CourseDetailContent::finalTest},
        {"past the Final Test", 17, 11, CourseDetailContent::finalTest},
    };
    for (const Case& c : cases)
        EXPECT_EQ(courseDetailContent(c.selected, c.groups), c.expected) << c.name;

    // The expected capitals are built from the letter groups, so both their order and their number
    // are checked.
    QStringList upper;
    for (const QStringList& group : Curriculum::letterGroups("en"))
        for (const QString& letter : group)
            upper << letter.toUpper();
    EXPECT_EQ(phaseCharacters(11, "en"), upper);
    // One entry can be longer than one character, so code that walks these lists must treat them
    // as strings.
    EXPECT_TRUE(phaseCharacters(11, "de").contains("SS")) << "ß takes the full upper-case mapping";
    const QStringList spanish = phaseCharacters(12, "es");
    EXPECT_EQ(spanish, (QStringList{".", ",", "!", "?", "¡", "¿"}));
    EXPECT_EQ(phaseCharacters(12, "en"), (QStringList{".", ",", "!", "?"}));
    EXPECT_EQ(phaseCharacters(13, "en"), (QStringList{"'", "\""}));
    // The hyphen belongs to stage 13 in German and to stage 14 in English, so each language
    // practises it in one of the two stages.
    EXPECT_EQ(phaseCharacters(13, "de"), (QStringList{"\"", "-"}));
    EXPECT_EQ(phaseCharacters(14, "en"), (QStringList{";", ":", "(", ")", "-"}));
    EXPECT_EQ(phaseCharacters(14, "de"), (QStringList{";", ":", "(", ")"}));
    EXPECT_EQ(phaseCharacters(15, "en"), (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    // The stages on either side of 11 to 15 have no phase characters: 10 is still a letter stage
    // and 16 is the Final Test.
    EXPECT_TRUE(phaseCharacters(10, "en").isEmpty());
    EXPECT_TRUE(phaseCharacters(16, "en").isEmpty());
}

TEST(CourseDetailPanel, PromptStageAndFinalTestOverTheSameChildren)
{
    DetailFixture f;
    CourseDetailPanelView panel(*f.model, std::nullopt, "en", SpeedUnit::wpm, 140, 22);
    showAt(panel, {760, 560});
    EXPECT_TRUE(panel.showsPrompt());

    panel.setSelectedStage(3);
    EXPECT_FALSE(panel.showsPrompt());
    ASSERT_NE(panel.heatmap(), nullptr);
    // The address is kept so that the later checks can tell a reused widget from one that was
    // rebuilt.
    KeyboardHeatmapView* heatmap = panel.heatmap();
    EXPECT_TRUE(panel.heatmapCard()->isVisible());
    EXPECT_TRUE(panel.letterMasteryColumn()->isVisible());
    EXPECT_FALSE(panel.finalTestCard()->isVisible());
    // Compares just whether both sets are empty, not which keys they hold.
    EXPECT_EQ(heatmap->focusedKeyCodes().isEmpty(), f.model->learn().stageFocusKeys(3, "en").isEmpty());
    EXPECT_EQ(panel.progressBlock()->stageIndex(), 3);

    panel.setSelectedStage(16);
    EXPECT_EQ(panel.heatmap(), heatmap) << "the heatmap is kept across a stage change";
    EXPECT_FALSE(panel.letterMasteryColumn()->isVisible());
    EXPECT_TRUE(panel.finalTestCard()->isVisible());
    EXPECT_EQ(panel.progressBlock()->stageIndex(), 16);

    // The new session is for stage 3 while stage 16 is selected, so the refresh reaches the panel
    // without a change of selection.
    f.addAndRefresh(learnAt(berlinTime(2025, 5, 20), 3, 70, 99));
    EXPECT_EQ(panel.heatmap(), heatmap) << "and across a refresh of the model";

    const CardInfoContent info = CourseDetailPanelView::letterMasteryInfo();
    EXPECT_EQ(info.variants.size(), 4);
    for (const CardInfoContent::Variant& v : info.variants)
        EXPECT_EQ(v.color, kit::withAlpha(kit::colors().textUntyped, 0.85));
    EXPECT_FALSE(info.footer.has_value());
}

TEST(CourseDetailPanel, WithoutAnyLayoutTheCardsMoveUp)
{
    DetailFixture f;
    // A layout can come from the window model, from the Learn model's own definition or from its
    // provider. The test clears each of them so that none can supply a keyboard.
    f.model->setLayoutDefinition(std::nullopt);
    f.model->learn().setLayoutDefinition(std::nullopt);
    f.model->learn().setLayoutProvider(nullptr);
    CourseDetailPanelView panel(*f.model, 3, "en", SpeedUnit::wpm, 140, 22);
    showAt(panel, {760, 560});
    ASSERT_FALSE(panel.showsPrompt());
    EXPECT_FALSE(panel.heatmapCard()->isVisible());
    // Mapped into the panel's coordinates, the block must sit at the very top; a hidden heat map
    // that still took up space would push it down.
    EXPECT_EQ(panel.progressBlock()->mapTo(&panel, QPoint(0, 0)).y(), 0);
}

TEST(StageProgressBlock, CellsFollowTheStageAndTheUnit)
{
    DetailFixture f;
    // Stage 7 has no sessions in the fixture, so its figures are dashes. Moving the same block to
    // stage 3 then shows that the cells are refilled in place.
    StageProgressBlockView block(7, *f.model, SpeedUnit::wpm, 140, 22);
    showAt(block, {240, 220});
    EXPECT_EQ(block.cell(StageProgressBlockView::bestSpeed)->value(), "—");
    EXPECT_EQ(block.cell(StageProgressBlockView::stageBest)->value(), "—");
    EXPECT_EQ(block.cell(StageProgressBlockView::bestTypos)->value(), "—");
    EXPECT_DOUBLE_EQ(block.starRow()->stars(), 0);

    block.setStageIndex(3);
    EXPECT_EQ(block.cell(StageProgressBlockView::bestSpeed)->value(), "60");
    EXPECT_EQ(block.cell(StageProgressBlockView::stageBest)->value(), "96.5%");
    EXPECT_EQ(block.cell(StageProgressBlockView::bestTypos)->value(), "0") << "0 typos is a figure";
    EXPECT_EQ(block.cell(StageProgressBlockView::bestSpeed)->valueColor(), kit::colors().learnAccent);
    // One word counts as five characters, so 60 wpm becomes 300 cpm, and the label changes along
    // with the value.
    block.setSpeedUnit(SpeedUnit::cpm);
    EXPECT_EQ(block.cell(StageProgressBlockView::bestSpeed)->value(), "300");
    EXPECT_EQ(block.cell(StageProgressBlockView::bestSpeed)->label(), "BEST CPM");

    struct Case {
        double accuracy;
        const char* text;
    };
    // Exactly 100 drops its decimal, while 99.96 rounds to "100.0%" and so still looks different
    // from a perfect score. An accuracy of 0 is shown as no figure, unlike 0 typos.
    for (const Case& c : {Case{100, "100%"}, Case{96.54, "96.5%"}, Case{99.96, "100.0%"}, Case{0, "—"}}) {
        DetailStageStats s;
        s.bestAccuracy = c.accuracy;
        EXPECT_EQ(stageProgressTexts(s, SpeedUnit::wpm).stageBest, c.text) << c.accuracy;
    }
}

TEST(StageProgressBlock, TheGridKeepsItsWidthUnderALongLanguage)
{
    DetailFixture f;
    // The lookup is set through a free function and outlives this block, so it is installed before
    // the labels are made and cleared before the checks. Left in place, it would change the texts
    // seen by later tests.
    setLocalizedLookup(&longDetailLookup);
    StageProgressBlockView block(3, *f.model, SpeedUnit::wpm, 140, 22);
    showAt(block, {600, 220});
    setLocalizedLookup(nullptr);
    EXPECT_EQ(block.grid()->width(), StageProgressBlockView::kGridWidth);
    // The label has to end in an ellipsis (U+2026), so the text is shortened to fit its cell and
    // the grid does not widen, even in a window of 600 pixels.
    EXPECT_TRUE(block.cell(StageProgressBlockView::stageBest)->drawnLabel().endsWith(QChar(0x2026)));
}

TEST(FinalTestSummaryCard, StatusTiersAndInfo)
{
    {
        DetailFixture f;
        FinalTestSummaryCard card(*f.model, SpeedUnit::wpm, 140, 22);
        // The fixture's sessions are on stage 3 and no mission is stored, so neither source
        // reports a pass.
        EXPECT_EQ(card.statusText(), "Not passed");
        EXPECT_EQ(card.statusColor(), kit::withAlpha(kit::colors().dashboardLabel, 0.55));
        EXPECT_EQ(card.thresholdTexts(),
                  (QStringList{"30+ wpm · 97%+ accuracy", "40+ wpm · 98%+ accuracy", "40+ wpm · 100%+ accuracy"}));
        card.setSpeedUnit(SpeedUnit::cpm);
        // The speeds are the wpm thresholds times five, 30 to 150 and 40 to 200, and the accuracy
        // part stays the same.
        EXPECT_EQ(card.thresholdTexts(),
                  (QStringList{"150+ cpm · 97%+ accuracy", "200+ cpm · 98%+ accuracy", "200+ cpm · 100%+ accuracy"}));
        const CardInfoContent info = FinalTestSummaryCard::finalTestInfo();
        EXPECT_TRUE(info.variants.isEmpty());
        EXPECT_TRUE(info.footer.has_value());
        EXPECT_FALSE(info.link.has_value());

        // A tall card keeps its content at the top: the box grows, nothing
        // moves down.
        FinalTestSummaryCard tall(*f.model, SpeedUnit::wpm, 400, 22);
        showAt(tall, {300, 500});
        EXPECT_GE(tall.box()->height(), 400);
    }
    {
        // No Final Test session is saved here, so the tier can come just from the stored mission.
        DetailFixture f(storedMission(true, true, true));
        FinalTestSummaryCard card(*f.model, SpeedUnit::wpm, 140, 22);
        EXPECT_EQ(card.statusText(), "Perfect") << "a stored perfect alone";
        EXPECT_EQ(card.statusColor(), kit::withAlpha(kit::colors().textError, 0.9));
    }
    {
        // The saved session alone would earn a plain pass, so "Honors" shows that the stored tier
        // is combined with the history and the higher one is displayed.
        DetailFixture f(storedMission(true, true, false), true);
        FinalTestSummaryCard card(*f.model, SpeedUnit::wpm, 140, 22);
        EXPECT_TRUE(f.model->learn().finalTestStatus().passed);
        EXPECT_EQ(card.statusText(), "Honors") << "a history pass with a stored honors";
        EXPECT_EQ(card.statusColor(), kit::colors().learnAccent);
    }
}

TEST(CourseDetailPanel, TheTableFollowsStagePhaseLanguageAndLayoutFilter)
{
    MasteryPanelFixture f;
    CourseDetailPanelView panel(*f.model, 0, "en", SpeedUnit::wpm, 140, 22);
    showAt(panel, {760, 560});
    StageDetailView* table = panel.letterMasteryTable();
    ASSERT_NE(table, nullptr);
    // The table has to live inside the viewport for the scroll area to move and clip it.
    EXPECT_EQ(table->parentWidget(), panel.letterMasteryScrollArea()->viewport());

    const QStringList group = Curriculum::letterGroups("en")[0];
    ASSERT_TRUE(group.contains("e"));
    ASSERT_FALSE(table->rows().isEmpty());
    // Letters without data get a row too, so the row count is the size of the group and not the
    // number of letters practised.
    EXPECT_EQ(table->rows().size(), group.size());
    EXPECT_EQ(table->rows()[0].character, "e") << "the only letter with data, and a weak one";
    EXPECT_EQ(table->rows()[0].accuracyText, "25.0%");

    // The filter is changed on the model and not on the panel, so the table has to pick up the new
    // layout by itself. Clearing the filter brings back the QWERTY track.
    f.model->learn().setLearnLayoutFilter(QStringLiteral("dvorak_en"));
    EXPECT_EQ(table->inputs().layoutId, "dvorak_en");
    ASSERT_FALSE(table->rows().isEmpty());
    EXPECT_EQ(table->rows()[0].accuracyText, "100%") << "the Dvorak track's figures";
    f.model->learn().setLearnLayoutFilter(std::nullopt);
    EXPECT_EQ(table->inputs().layoutId, "qwerty_en");

    panel.setSelectedStage(11);
    // Phase stages have no letter group of their own, so the panel hands their characters to the
    // table as an override.
    EXPECT_EQ(table->inputs().overrideLetters, phaseCharacters(11, "en"));
    EXPECT_EQ(table->rows().size(), phaseCharacters(11, "en").size());

    panel.setFilteredLanguage("es");
    panel.setSelectedStage(12);
    EXPECT_EQ(panel.letterMasteryTable(), table) << "one table for every stage";
    // Stage 12 in Spanish has six marks, the four shared ones plus "¡" and "¿". With the English
    // list there would be four rows, so this also checks the language change.
    ASSERT_EQ(table->rows().size(), 6);
    for (const LetterMasteryRow& row : table->rows())
        EXPECT_EQ(row.keyChips, QStringList{row.character}) << "one chip per mark";
    EXPECT_TRUE(panel.letterMasteryColumn()->isVisible());
}

TEST(CourseDetailPanel, HeaderColumnsStayOverTheRowColumns)
{
    MasteryPanelFixture f;
    CourseDetailPanelView panel(*f.model, 3, "en", SpeedUnit::wpm, 140, 22);
    // The accessor's type does not offer `cellRects`, so the header is cast to its concrete class;
    // a different widget gives null and stops the test here.
    auto* header = dynamic_cast<LetterMasteryHeaderView*>(panel.letterMasteryHeader());
    ASSERT_NE(header, nullptr);
    StageDetailView* table = panel.letterMasteryTable();
    // Stage 3 fits its card; the 26 capitals need the scroll bar.
    for (qint64 stage : {3, 11}) {
        panel.setSelectedStage(stage);
        // Two widths make the flexible space differ, so columns that line up at one size by chance
        // are still caught.
        for (int width : {760, 1000}) {
            SCOPED_TRACE(QStringLiteral("stage %1 at %2").arg(stage).arg(width).toStdString());
            showAt(panel, {width, 420});
            // A visible scroll bar takes width from the rows but not from a header outside the
            // scroll area, so the header must allow for it. Stage 11 covers that case and stage 3
            // the one without a bar.
            const bool scrolls = panel.letterMasteryScrollArea()->verticalScrollBar()->isVisible();
            EXPECT_EQ(scrolls, stage == 11);
            ASSERT_FALSE(table->rows().isEmpty());
            const std::array<QRectF, 5> top = header->cellRects();
            const std::array<QRectF, 5> row = table->cellRects(0);
            for (size_t i = 0; i < 5; ++i) {
                // The two widgets have different origins, so both left edges are mapped into the
                // panel before comparing. They are rounded to whole pixels and must match exactly,
                // while widths are compared unrounded within 0.01.
                const qreal headerLeft = header->mapTo(&panel, top[i].topLeft().toPoint()).x();
                const qreal rowLeft = table->mapTo(&panel, row[i].topLeft().toPoint()).x();
                EXPECT_EQ(headerLeft, rowLeft) << i;
                EXPECT_NEAR(top[i].width(), row[i].width(), 0.01) << i;
            }
        }
    }
}
