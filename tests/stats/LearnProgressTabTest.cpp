// The Learn tab: its rules as values, the overview tiles, the course rows
// and the Final Test row, and the tab over the real window model.
#include "StatsTabsTestSupport.h"

#include "kit/CardInfoButton.h"
#include "kit/KitStyle.h"
#include "kit/StarRatingView.h"
#include "kit/StatTile.h"
#include "kit/StatsLabel.h"
#include "learn/LearnEngine.h"
#include "model/Curriculum.h"
#include "stats/LearnCourseRules.h"
#include "stats/models/HistoryStores.h"
#include "stats/views/ChartProgressSectionView.h"
#include "stats/views/CourseStageRowView.h"
#include "stats/views/FinalTestRowView.h"
#include "stats/views/HeatmapSectionHeader.h"
#include "stats/views/LearnOverviewSectionView.h"
#include "stats/views/LearnProgressTab.h"

#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using StageStats = LearnProgressTabViewModel::LearnStageStats;

// Leaves bestStars empty, so a track built here has no rated stage until the caller adds one. The
// two indexes are taken as given, with no check that current stays within highest.
LanguageLearnProgress courseTrack(qint64 current, qint64 highest, std::optional<GraduationState> graduation = {})
{
    LanguageLearnProgress t;
    t.currentGroupIndex = current;
    t.highestUnlockedGroup = highest;
    t.graduation = std::move(graduation);
    return t;
}

// Files the track under a language and layout key. Its "en" part has to agree with the language
// filter the fixture sets, or the model would show no progress.
LearnProgress learnTabProgressOf(const LanguageLearnProgress& track)
{
    LearnProgress p;
    p.languageProgress.insert(QStringLiteral("en|qwerty_en"), track);
    return p;
}

// One accuracy fills both accuracy fields, so tests using this helper cannot tell which of the two
// a row reads.
StageStats learnTabStageStats(qint64 wpm, double accuracy, double stars)
{
    StageStats s;
    s.bestWpm = wpm;
    s.bestAccuracy = accuracy;
    s.bestWpmAccuracy = accuracy;
    s.bestStars = stars;
    return s;
}

// The three flags are set independently and nothing derives one from another. Speed and accuracy
// of 0 stand for no stored figures.
GraduationMission learnTabMission(bool passed, bool honors, bool perfect, qint64 wpm = 0, double accuracy = 0)
{
    GraduationMission m;
    m.passed = passed;
    m.honors = honors;
    m.perfect = perfect;
    m.bestWpm = wpm;
    m.bestAccuracy = accuracy;
    return m;
}

// Learn sessions on stages 1 and 4 and progress at current 4, highest 6;
// the model shows "en".
struct LearnTabFixture : TabsFixture {
    // Sessions are saved first, then the store is sealed, then the model loads. Without progress
    // the plain load() leaves the model with no track at all, which is not the same as a track at
    // stage 0.
    explicit LearnTabFixture(bool withProgress = true, bool withSessions = true)
    {
        QList<SessionResult> sessions;
        if (withSessions)
            sessions = {learnAt(berlinTime(2025, 5, 1), 1, 30, 97), learnAt(berlinTime(2025, 5, 2), 4, 24, 92)};
        for (const SessionResult& r : sessions)
            save(r);
        s.seal();
        if (withProgress) {
            LanguageLearnProgress track = courseTrack(4, 6);
            // Two rated stages, 3.5 and 2, average to the 2.75 stars the overview test expects.
            track.bestStars = {{Curriculum::phaseId(1), 3.5}, {Curriculum::phaseId(4), 2}};
            load(learnTabProgressOf(track));
        } else
            load();
        model->learn().setLearnLanguageFilter(QStringLiteral("en"));
    }

    // The tab is built over the fixture's model and store, so it must be destroyed before the
    // fixture. Declaring it after the fixture in the test ensures that.
    std::unique_ptr<LearnProgressTab> tab(SpeedUnit unit = SpeedUnit::wpm, QSize size = {1100, 700})
    {
        auto view = std::make_unique<LearnProgressTab>(*model, *s.store, onViewSession(), unit);
        showAt(*view, size);
        return view;
    }
};

QPoint learnRowCentre(QWidget& row)
{
    return row.rect().center();
}

}  // namespace

TEST(LearnProgressTabRules, TheEmptyPageNeedsNeitherProgressNorSessions)
{
    EXPECT_TRUE(learnTabShowsEmptyState(false, 0));
    EXPECT_FALSE(learnTabShowsEmptyState(true, 0));
    EXPECT_FALSE(learnTabShowsEmptyState(false, 3));
}

TEST(LearnProgressTabRules, RowModels)
{
    // Stage 1 is rated, stage 2 has an entry with 0 stars, stage 3 has none, and stage 4 is rated
    // but is the current one. Together they cover each reason for a row not to count as completed.
    const LearnProgressTabViewModel::StageStatsMap stats = {
        {1, learnTabStageStats(30, 97, 3)}, {2, learnTabStageStats(20, 90, 0)}, {4, learnTabStageStats(24, 92, 2.5)}};
    const auto track = courseTrack(4, 6);

    // No progress: 0 current, everything above it future, nothing completed.
    const QList<CourseStageRowModel> bare = courseStageRowModels("en", 11, stats, std::nullopt);
    // Stages 0 to 15. Stage 16, the Final Test, has a row class of its own and is not in this
    // list.
    ASSERT_EQ(bare.size(), 16);
    EXPECT_TRUE(bare[0].isCurrent);
    for (int i = 1; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(bare[i].isFuture);
        EXPECT_FALSE(bare[i].isCompleted);
    }

    const QList<CourseStageRowModel> rows = courseStageRowModels("en", 11, stats, track);
    EXPECT_EQ(rows[0].detail, "e t n o");
    EXPECT_TRUE(rows[1].isCompleted);
    EXPECT_EQ(rows[1].bestWpm, 30);
    EXPECT_FALSE(rows[2].isCompleted) << "an entry with 0 stars";
    EXPECT_FALSE(rows[3].isCompleted) << "no entry";
    EXPECT_TRUE(rows[4].isCurrent);
    EXPECT_FALSE(rows[4].isCompleted) << "the current stage, even rated";
    // Future begins above the highest unlocked stage, not above the current one: with current 4
    // and highest 6, stage 6 is open and stage 7 is future.
    EXPECT_FALSE(rows[6].isFuture);
    EXPECT_TRUE(rows[7].isFuture);
    EXPECT_EQ(rows[11].detail, "Capitals");

    // A course of 9 groups: stage 9 and 10 have no letters.
    const QList<CourseStageRowModel> short9 = courseStageRowModels("en", 9, stats, track);
    EXPECT_EQ(short9[9].detail, "");
    EXPECT_EQ(short9[10].detail, "");
    // Capitals and punctuation keep their stage numbers in a shorter course. Stages 9 and 10 stay
    // in the list as blanks and the later ones do not move up.
    EXPECT_EQ(short9[12].detail, "Punctuation");
}

TEST(LearnProgressTabRules, HeatHeaderAndDefaultStage)
{
    struct Case {
        const char* name;
        std::optional<qint64> selected;
        qint64 groups;
        bool layout;
        bool visible;
    };
    // A letter stage must lie below the group count, so stage 9 of 9 groups fails, its letters
    // ending at stage 8. From the capitals stage, 11, on, the count is not asked. A missing layout
    // hides the header in both cases that lack one.
    const QList<Case> cases = {
        {"no selection", std::nullopt, 11, true, false},           {"a letter stage the course has", 3, 11, true, true},
        {"a stage past the group count", 9, 9, true, false},       {"capitals skip the letter test", 11, 9, true, true},
        {"capitals without a layout", 11, 11, false, false},       {"the Final Test", 16, 11, true, true},
        {"the Final Test without a layout", 16, 11, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stageHeatHeaderVisible(c.selected, c.groups, c.layout), c.visible) << c.name;
    // Without a track the first stage is chosen, and without a language filter English is.
    EXPECT_EQ(defaultLearnStage(std::nullopt), 0);
    EXPECT_EQ(defaultLearnStage(courseTrack(4, 6)), 4);
    EXPECT_EQ(learnFilteredLanguage(std::nullopt), "en");
    EXPECT_EQ(learnFilteredLanguage(QStringLiteral("de")), "de");
}

TEST(CourseFinalTestRow, FiguresFallBackAsOnePairAndTheTierTakesTheHigher)
{
    struct Case {
        const char* name;
        GraduationMission stored;
        std::optional<StageStats> live;
        FinalTestRowFigures expected;
    };
    // Speed and accuracy come from one source as a pair. Live figures of 0 and 99 therefore give
    // the stored 42 and 98, not 42 with 99, which no attempt reached. Stars are chosen apart from
    // the pair: a live 4 stays beside the stored figures, and only 0 stars are computed from what
    // is shown.
    const QList<Case> cases = {
        {"nothing", {}, std::nullopt, {0, 0, 0}},
        {"stored figures, stars computed",
         learnTabMission(true, false, false, 42, 98),
         std::nullopt,
         {42, 98, LearnEngine::stars(42, 98)}},
        {"live figures win",
         learnTabMission(true, false, false, 42, 98),
         learnTabStageStats(50, 99, 4.5),
         {50, 99, 4.5}},
        {"live speed 0 takes the stored attempt's speed and accuracy",
         learnTabMission(true, false, false, 42, 98),
         learnTabStageStats(0, 99, 4),
         {42, 98, 4}},
        {"live stars 0 are computed from the shown figures",
         {},
         learnTabStageStats(35, 97.5, 0),
         {35, 97.5, LearnEngine::stars(35, 97.5)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(finalTestRowFigures(c.stored, c.live), c.expected) << c.name;

    using Status = LearnProgressTabViewModel::FinalTestStatus;
    // Either source can raise the tier: stored honors beat a live pass, and each one also counts
    // when the other has nothing.
    EXPECT_EQ(finalTestTier(Status{true, false, false}, learnTabMission(true, true, false)), FinalTestTier::honors);
    EXPECT_EQ(finalTestTier(Status{true, true, true}, std::nullopt), FinalTestTier::perfect);
    EXPECT_EQ(finalTestTier(Status{}, std::nullopt), FinalTestTier::none);
    EXPECT_EQ(finalTestTier(Status{}, learnTabMission(true, true, true)), FinalTestTier::perfect);
}

TEST(CourseFinalTestRow, LockedIgnoresClicksButShowsHoverAndTheTierPicksItsSymbol)
{
    LearnTabFixture f;
    StatsHoverState hover;
    // No graduation state means locked. The live figures are given all the same, to show that a
    // locked row hides them.
    FinalTestRowView row(std::nullopt, learnTabStageStats(50, 99, 4), FinalTestTier::none, *f.model, hover,
                         SpeedUnit::wpm);
    showAt(row, {300, 30});
    EXPECT_TRUE(row.isLocked());
    EXPECT_TRUE(row.cap()->isVisible());
    EXPECT_TRUE(row.lock()->isVisible());
    EXPECT_FALSE(row.figuresLabel()->isVisible());
    EXPECT_FALSE(row.stars()->isVisible());
    // A known selection other than 16, so a click that wrongly selected the Final Test would show.
    f.model->setLearnSelectedStage(3);
    QTest::mouseClick(&row, Qt::LeftButton, {}, learnRowCentre(row));
    EXPECT_EQ(f.model->learnSelectedStage(), 3);
    // Sent straight to the widget, so the result does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&row, &enter);
    EXPECT_EQ(hover.hoveredStage(), 16);
    EXPECT_EQ(row.backgroundColor(), kit::withAlpha(kit::colors().rowActive, 0.4));

    // A graduation state is what unlocks the row. The tier is taken as passed in and not worked
    // out again: the mission here is merely passed, yet the row shows the crown of a perfect one.
    GraduationState state;
    state.finalTest = learnTabMission(true, false, false, 42, 98);
    row.setInputs(state, std::nullopt, FinalTestTier::perfect);
    EXPECT_FALSE(row.lock()->isVisible());
    EXPECT_TRUE(row.figuresLabel()->isVisible());
    EXPECT_EQ(row.statusIcon()->symbolName(), "crown.fill");
    row.setSpeedUnit(SpeedUnit::cpm);
    // Five characters count as one word, so 42 wpm reads as 210 cpm.
    EXPECT_EQ(row.figuresLabel()->pieces().first().text, "210");
    // No leave event was sent, so the row is hovered and selected at once when its colours are
    // checked.
    QTest::mouseClick(&row, Qt::LeftButton, {}, learnRowCentre(row));
    EXPECT_EQ(f.model->learnSelectedStage(), 16);
    EXPECT_EQ(row.outlineColor(), kit::withAlpha(kit::colors().learnAccent, 0.7));
    EXPECT_EQ(row.backgroundColor(), kit::colors().rowActive) << "selected wins over hovered";

    for (const auto& [tier, name] :
         {std::pair{FinalTestTier::honors, "star.fill"}, std::pair{FinalTestTier::passed, "checkmark"},
          std::pair{FinalTestTier::none, "checkmark.seal"}}) {
        // Set on the icon directly, which covers the tiers left over from the crown check without
        // building a row for each.
        row.statusIcon()->setTier(tier);
        EXPECT_EQ(row.statusIcon()->symbolName(), name);
    }
}

TEST(CourseStageRow, ClicksHoverAndLooks)
{
    LearnTabFixture f;
    StatsHoverState hover;
    const auto track = courseTrack(4, 6);
    const LearnProgressTabViewModel::StageStatsMap stats = {{1, learnTabStageStats(30, 97, 3)}};
    // The list index is the stage. With current 4 and highest 6, stage 1 is completed, 4 is
    // current, 5 is unlocked but never rated, and 9 is future.
    const QList<CourseStageRowModel> models = courseStageRowModels("en", 11, stats, track);
    CourseStageRowView completed(models[1], *f.model, hover, SpeedUnit::wpm);
    CourseStageRowView current(models[4], *f.model, hover, SpeedUnit::wpm);
    CourseStageRowView future(models[9], *f.model, hover, SpeedUnit::wpm);
    CourseStageRowView open(models[5], *f.model, hover, SpeedUnit::wpm);
    // Pointers, because widgets cannot be copied into a braced list. The four rows share one hover
    // state and one model, as rows of one list do, so an event on one can change the look of
    // another.
    for (CourseStageRowView* row : {&completed, &current, &future, &open})
        showAt(*row, {300, 30});

    EXPECT_EQ(completed.statusIcon()->look(), StageStatusIcon::Look::checkmark);
    EXPECT_EQ(current.statusIcon()->look(), StageStatusIcon::Look::dot);
    EXPECT_EQ(future.statusIcon()->look(), StageStatusIcon::Look::dimNumber);
    EXPECT_EQ(open.statusIcon()->look(), StageStatusIcon::Look::ring);
    EXPECT_TRUE(future.lock()->isVisible());
    EXPECT_FALSE(future.stars()->isVisible());
    EXPECT_FALSE(completed.lock()->isVisible());
    EXPECT_TRUE(completed.figuresLabel()->isVisible());
    EXPECT_FALSE(open.figuresLabel()->isVisible()) << "no best speed";
    EXPECT_TRUE(completed.label()->label().isChips()) << "a letter stage shows its letters as chips";

    // Hover swaps the checkmark for the number; a late leave of A keeps B.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&completed, &enter);
    EXPECT_EQ(completed.statusIcon()->look(), StageStatusIcon::Look::number);
    QCoreApplication::sendEvent(&future, &enter);
    QEvent leave(QEvent::Leave);
    // A leave clears the shared hover only while it still names the row's own stage. Here it
    // already says 9, so the leave from stage 1 changes nothing, while the later one from stage 9
    // empties it.
    QCoreApplication::sendEvent(&completed, &leave);
    EXPECT_EQ(hover.hoveredStage(), 9) << "the future row keeps its hover";
    EXPECT_EQ(completed.statusIcon()->look(), StageStatusIcon::Look::checkmark);
    EXPECT_EQ(future.backgroundColor(), kit::withAlpha(kit::colors().rowActive, 0.4));
    QCoreApplication::sendEvent(&future, &leave);
    EXPECT_EQ(hover.hoveredStage(), std::nullopt);

    // Clicks select, except on a future row.
    QTest::mouseClick(&completed, Qt::LeftButton, {}, learnRowCentre(completed));
    EXPECT_EQ(f.model->learnSelectedStage(), 1);
    QTest::mouseClick(&future, Qt::LeftButton, {}, learnRowCentre(future));
    // Still 1 from the click before, so the click on the future row was dropped and did not clear
    // the selection.
    EXPECT_EQ(f.model->learnSelectedStage(), 1);
    EXPECT_EQ(completed.outlineColor(), kit::withAlpha(kit::colors().learnAccent, 0.7));
    EXPECT_EQ(current.outlineColor().alpha(), 0);

    // The selected ground and outline as drawn.
    const QImage image = completed.grab().toImage();
    // Compares the single pixel in the middle, which works as long as no text or icon is drawn at
    // the centre of the 300 px row.
    EXPECT_EQ(image.pixelColor(completed.width() / 2, completed.height() / 2).rgb(), kit::colors().rowActive.rgb());

    // The speed shows only for languages whose groups stay below 5 letters.
    ASSERT_GE(Curriculum::maxGroupSize("es"), 5);
    ASSERT_LT(Curriculum::maxGroupSize("en"), 5);
    const QString accuracy = StatsLabel::accuracyText(97);
    EXPECT_EQ(completed.figuresLabel()->pieces().first().text, "30");
    CourseStageRowModel spanish = models[1];
    // Only the language changes and the best speed of 30 stays in the model, so the missing speed
    // can come from nothing but the language rule.
    spanish.language = QStringLiteral("es");
    completed.setModel(spanish);
    ASSERT_EQ(completed.figuresLabel()->pieces().size(), 2) << "the accuracy and its sign";
    EXPECT_EQ(completed.figuresLabel()->pieces().first().text, accuracy);
}

TEST(LearnOverviewSection, TilesAndCards)
{
    struct Case {
        const char* name;
        std::optional<LanguageLearnProgress> progress;
        qint64 best;
        double seconds;
        SpeedUnit unit;
        LearnOverviewTexts expected;
    };
    // The stage text is the index plus one, out of the 17 stages 0 to 16: no progress reads 1/17
    // and index 16 reads 17/17. A best speed of 0 becomes a dash, and 42 wpm becomes 210 cpm. 3660
    // seconds read 1h 1m, while 7200 drop the zero minutes and read 2h.
    const QList<Case> cases = {
        {"nothing", std::nullopt, 0, 0, SpeedUnit::wpm, {"1/17", "—", "BEST WPM", "0", "0m"}},
        {"the Final Test open, cpm",
         courseTrack(16, 16),
         42,
         3660,
         SpeedUnit::cpm,
         {"17/17", "210", "BEST CPM", "0", "1h 1m"}},
        {"whole hours", courseTrack(3, 3), 1, 7200, SpeedUnit::wpm, {"4/17", "1", "BEST WPM", "0", "2h"}},
    };
    // The session count is passed as 0 throughout, hence the "0" in each expected set.
    for (const Case& c : cases)
        EXPECT_EQ(learnOverviewTexts(c.progress, c.best, 0, c.seconds, c.unit), c.expected) << c.name;
    // The threshold in the text is converted with the unit: 50 wpm is 250 cpm.
    EXPECT_TRUE(learnAvgStarsDescription(SpeedUnit::wpm).contains("50+ WPM"));
    EXPECT_TRUE(learnAvgStarsDescription(SpeedUnit::cpm).contains("250+ CPM"));

    LearnTabFixture f;
    LearnOverviewSectionView view(*f.model, SpeedUnit::wpm);
    showAt(view, {1000, 120});
    // Counts from the highest unlocked stage, 6, and not from the current one, 4, which would read
    // 5/17.
    EXPECT_EQ(view.tile(LearnOverviewSectionView::currentStage)->value(), "7/17");
    EXPECT_EQ(view.tile(LearnOverviewSectionView::learnSessions)->value(), "2");
    ASSERT_NE(view.starRow(), nullptr);
    EXPECT_DOUBLE_EQ(view.starRow()->stars(), 2.75);
    // The unit has to reach the tile's label, its info title and the description on the stars
    // tile, not the speed figure alone.
    view.setSpeedUnit(SpeedUnit::cpm);
    EXPECT_EQ(view.tile(LearnOverviewSectionView::bestSpeed)->label(), "BEST CPM");
    EXPECT_EQ(view.tile(LearnOverviewSectionView::bestSpeed)->infoButton()->info().title, "Best CPM");
    EXPECT_TRUE(view.tile(LearnOverviewSectionView::avgStars)->infoButton()->info().description.contains("250+ CPM"));

    // No progress: no rating, so the dim dash in place of the stars.
    LearnTabFixture bare(false, true);
    LearnOverviewSectionView unrated(*bare.model, SpeedUnit::wpm);
    showAt(unrated, {1000, 120});
    EXPECT_EQ(unrated.starRow(), nullptr);
    ASSERT_NE(unrated.tile(LearnOverviewSectionView::avgStars)->valueWidget(), nullptr);
    EXPECT_EQ(unrated.tile(LearnOverviewSectionView::avgStars)->value(), "—");
    EXPECT_EQ(unrated.tile(LearnOverviewSectionView::currentStage)->value(), "1/17");
}

TEST(LearnProgressTab, EmptyPageAndContent)
{
    {
        LearnTabFixture f(false, false);
        auto tab = f.tab();
        EXPECT_FALSE(tab->shell()->isContentShown());
        // The overview is not built at all while the empty page shows, so callers must expect
        // null.
        EXPECT_EQ(tab->overview(), nullptr);
    }
    // Either one alone is enough to bring up the content.
    for (const auto& [progress, sessions] : {std::pair{true, false}, std::pair{false, true}}) {
        LearnTabFixture f(progress, sessions);
        auto tab = f.tab();
        EXPECT_TRUE(tab->shell()->isContentShown()) << progress << sessions;
    }
}

TEST(LearnProgressTab, DefaultStageHeatHeaderAndUnit)
{
    LearnTabFixture f;
    auto tab = f.tab();
    EXPECT_EQ(f.model->learnSelectedStage(), 4) << "the current stage, chosen when the content showed";
    EXPECT_TRUE(tab->heatmapHeader()->isVisible());
    // The stage stays selected; losing the layout alone hides the header, and it does so at once.
    f.model->setLayoutDefinition(std::nullopt);
    EXPECT_FALSE(tab->heatmapHeader()->isVisible());

    // A user's choice survives the content showing again.
    f.model->setLearnSelectedStage(2);
    // Showing the content picks a default stage just when none is selected. Without that rule this
    // toggle would put the selection back to 4.
    tab->shell()->showContent(false);
    tab->shell()->showContent(true);
    EXPECT_EQ(f.model->learnSelectedStage(), 2);

    FinalTestRowView* finalRow = tab->finalTestRow();
    CourseStageRowView* row1 = tab->stageRow(1);
    tab->setSpeedUnit(SpeedUnit::cpm);
    // The same pointers as before: a change of unit updates the rows in place and does not rebuild
    // them.
    EXPECT_EQ(tab->stageRow(1), row1);
    EXPECT_EQ(tab->finalTestRow(), finalRow);
    EXPECT_EQ(row1->speedUnit(), SpeedUnit::cpm);
    EXPECT_EQ(finalRow->speedUnit(), SpeedUnit::cpm);
    EXPECT_EQ(tab->overview()->speedUnit(), SpeedUnit::cpm);

    // Picks a period other than the present one, so the check below cannot pass by chance if the
    // signal goes nowhere.
    const ChartScopePeriod picked =
        f.model->learnChartPeriod() == ChartScopePeriod::month ? ChartScopePeriod::week : ChartScopePeriod::month;
    Q_EMIT tab->chartSection()->periodPicked(picked);
    EXPECT_EQ(f.model->learnChartPeriod(), picked);
}

TEST(LearnProgressTab, TheDetailColumnFollowsTheListAfterOneTurn)
{
    LearnTabFixture f;
    auto tab = f.tab();
    // The list height is first taken over in a turn of the event loop, so the starting values are
    // read after one.
    QCoreApplication::processEvents();
    QWidget* list = tab->courseList();
    QWidget* detail = tab->detailColumn();
    const int start = list->height();
    EXPECT_EQ(tab->courseStageListHeight(), start);
    EXPECT_EQ(detail->height(), start);

    list->setFixedHeight(start + 3);
    // Both calls give a deferred update its chance to run, so an unchanged height means the
    // difference was ignored and not merely late.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(tab->courseStageListHeight(), start) << "3 px is within the tolerance";

    list->setFixedHeight(start + 10);
    // Delivers the layout requests alone. The list is laid out, but the deferred update still
    // waits for the turn below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(tab->courseStageListHeight(), start) << "not before the event loop turns";
    QCoreApplication::processEvents();
    EXPECT_EQ(tab->courseStageListHeight(), start + 10);
    EXPECT_EQ(detail->minimumHeight(), start + 10);

    // The height goes one way, from the list to the detail column. If it also went back, the two
    // could keep raising each other.
    detail->setMinimumHeight(start + 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->height(), start + 10) << "the detail column never feeds back";
}

TEST(LearnProgressTab, ScrollToTopOnlyOnALaterRequest)
{
    LearnTabFixture f;
    // Raised before the tab exists, so the tab starts with a request already on record and must
    // not act on it.
    f.model->setScrollToTopRequest(f.model->scrollToTopRequest() + 1);
    // Just 300 px high, so the content overflows and there is something to scroll.
    auto tab = f.tab(SpeedUnit::wpm, {1100, 300});
    QScrollBar& bar = scrollBarOf(*tab->shell());
    ASSERT_GT(bar.maximum(), 0);
    bar.setValue(bar.maximum());
    // Lets a scroll put off to the event loop happen before the position is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.value(), bar.maximum()) << "the request's value at creation does nothing";
    // The request is a counter and each change of value asks for one jump, so nobody has to reset
    // it. The position is checked without running the event loop, so the jump must happen inside
    // this call.
    f.model->setScrollToTopRequest(f.model->scrollToTopRequest() + 1);
    EXPECT_EQ(bar.value(), 0);
}
