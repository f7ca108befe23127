// The Practice tab: its tile texts and tiles, the personal bests column,
// the word-set catalog, which page shows, the sections in order and the
// scroll to top, over the real window model.
#include "StatsTabsTestSupport.h"

#include "kit/Accent.h"
#include "kit/CardInfoButton.h"
#include "kit/KitStyle.h"
#include "kit/StatTile.h"
#include "kit/StatsSection.h"
#include "settings/ThemeColors.h"
#include "stats/StatsValueTexts.h"
#include "stats/WordSetCatalog.h"
#include "stats/views/ChartProgressSectionView.h"
#include "stats/views/HeatmapSectionHeader.h"
#include "stats/views/PersonalBestsColumn.h"
#include "stats/views/PracticeDetailPanelView.h"
#include "stats/views/PracticeSessionHistoryView.h"
#include "stats/views/PracticeStatsTab.h"
#include "stats/views/ProfileChartView.h"
#include "stats/views/WordSetLibraryListView.h"
#include "text/WordListProvider.h"

#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using StatsSession = SessionStore::StatsSession;

// Builds on practiceAt and then sets the two values these tests vary. The target duration decides
// which personal best a session counts for.
SessionResult timed(const QDateTime& at, qint64 wpm, qint64 seconds, double accuracy,
                    const QString& language = QStringLiteral("en"))
{
    SessionResult r = practiceAt(at, wpm, language);
    r.targetDuration = seconds;
    r.accuracy = accuracy;
    return r;
}

// Practice in English: 15 s at 80 and 100 %, 60 s at 50 and 70, 120 s at 44;
// nothing of 30 s.
QList<SessionResult> practiceHistory()
{
    // The tile tests rest on these sums. The speeds average (80 + 50 + 70 + 44) / 4 = 61, and the
    // accuracies 376.66 / 4 = 94.165, shown as 94.2%. Each session weighs the same whatever its
    // length.
    return {timed(berlinTime(2025, 5, 1), 80, 15, 100), timed(berlinTime(2025, 5, 2), 50, 60, 97.46),
            timed(berlinTime(2025, 5, 3), 70, 60, 91.2), timed(berlinTime(2025, 5, 4), 44, 120, 88)};
}

// Gives each best a new id; the cells show nothing but the speed and the accuracy.
StatsSession best(qint64 wpm, double accuracy)
{
    StatsSession s;
    s.id = QUuid::createUuid();
    s.wpm = wpm;
    s.accuracy = accuracy;
    return s;
}

// Uses the same text for language and code, so the filter and the id agree. The case is kept,
// which lets a test tell "de" from "DE".
WordSet wordSet(const QString& language, const QString& variant)
{
    WordSet set;
    set.language = language;
    set.languageCode = language;
    set.variant = variant;
    set.words = {QStringLiteral("word")};
    return set;
}

// Keeps the order of the sets, so comparing the ids checks the sorting as well as the filtering.
QStringList idsOf(const QList<WordSet>& sets)
{
    QStringList ids;
    for (const WordSet& set : sets)
        ids << set.id();
    return ids;
}

// A detail panel tall enough to scroll the tab.
class TallPanel final : public PracticeDetailPanelView {
public:
    // Takes the same arguments as the real panel so that the tab's factory can create it in its
    // place.
    TallPanel(ProfileViewModel& vm, SpeedUnit unit, int card, int header, QColor accent)
        : PracticeDetailPanelView(vm, unit, card, header, accent)
    {
        // The scroll test needs a range of more than 600, and this height provides it whatever the
        // other sections measure.
        setFixedHeight(2000);
    }
};

struct PracticeTabFixture : TabsFixture {
    // Declared before the tab because the tab gets a plain pointer to it. Members are destroyed in
    // reverse order, so the tab goes first.
    WordListProvider words{QStringLiteral("none")};
    std::unique_ptr<PracticeStatsTab> tab;

    // Builds the tab over the fixture's model and shows it. A second call replaces the tab, and
    // references into the earlier one are then no longer valid.
    PracticeStatsTab& build(SpeedUnit unit = SpeedUnit::wpm, PracticeStatsTabFactories factories = {},
                            bool withWords = true)
    {
        // The history should be loaded before this call if the test expects content from the
        // start; without practice sessions the tab opens on its empty state.
        tab = std::make_unique<PracticeStatsTab>(*model, *s.store, withWords ? &words : nullptr, onViewSession(), unit,
                                                 std::move(factories));
        showAt(*tab);
        return *tab;
    }
    PracticeStatsTabViewModel& practice() const { return model->practice(); }
};

}  // namespace

TEST(PracticeOverviewTiles, ValueTexts)
{
    // Stands for an average that could not be computed. The texts must turn it into "0" or a dash
    // and never print it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        qint64 sessions, best;
        double average, accuracy;
        SpeedUnit unit;
        PracticeOverviewTexts texts;
    };
    // An average of 41.99 in cpm is 209.95, cut to 209; cutting first would give 205. Accuracies
    // of zero, below zero or NaN become a dash, while 0.04 is a real value and shows as "0.0%".
    // Anything above 100 is shown as 100%. In the last case the best times five exceeds the range
    // of qint64, so it stops at the largest value instead of wrapping round.
    const Case cases[] = {
        {3, 62, 41.99, 95.26, SpeedUnit::wpm, {"3", "62", "41", "95.3%"}},
        // cpm: the whole best times five, the average times five, then cut.
        {3, 62, 41.99, 95.26, SpeedUnit::cpm, {"3", "310", "209", "95.3%"}},
        {12345, 0, 0, 0, SpeedUnit::wpm, {"12345", "0", "0", "—"}},
        {1, 1, -0.5, -3, SpeedUnit::wpm, {"1", "1", "0", "—"}},
        {1, 1, nan, nan, SpeedUnit::cpm, {"1", "5", "0", "—"}},
        {1, 1, 1, 100, SpeedUnit::wpm, {"1", "1", "1", "100%"}},
        {1, 1, 1, 100.4, SpeedUnit::wpm, {"1", "1", "1", "100%"}},
        // The one-decimal format rounds up to 100.0, not to the bare 100.
        {1, 1, 1, 99.96, SpeedUnit::wpm, {"1", "1", "1", "100.0%"}},
        {1, 1, 1, 0.04, SpeedUnit::wpm, {"1", "1", "1", "0.0%"}},
        {1,
         std::numeric_limits<qint64>::max() / 4,
         1e300,
         50,
         SpeedUnit::cpm,
         {"1", "9223372036854775807", "9223372036854775807", "50.0%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.best << " " << c.average << " " << c.accuracy);
        EXPECT_EQ(practiceOverviewTexts(c.sessions, c.best, c.average, c.accuracy, c.unit), c.texts);
    }
}

TEST(PracticeOverviewTiles, LabelsColoursCardsAndLiveValues)
{
    // Each unit gets its own fixture, because the session added at the end would change the
    // numbers of the next round.
    for (const SpeedUnit unit : SpeedUnits::allCases) {
        SCOPED_TRACE(SpeedUnits::rawValue(unit).toStdString());
        PracticeTabFixture f;
        f.loadHistory(practiceHistory());
        PracticeStatsTab& tab = f.build(unit);
        const bool cpm = unit == SpeedUnit::cpm;
        const ThemeColors colors = kit::colors();
        struct Row {
            PracticeStatsTab::Tile tile;
            QString label, value;
            QColor color;
            QString cardTitle;
        };
        // The cpm values are the wpm ones times five: 80 gives 400 and 61 gives 305. Only the best
        // speed uses the accent colour; the other three values share the primary colour.
        const Row rows[] = {
            {PracticeStatsTab::sessions, "SESSIONS", "4", colors.dashboardPrimary, "Sessions"},
            {PracticeStatsTab::bestSpeed, cpm ? "BEST CPM" : "BEST WPM", cpm ? "400" : "80", practiceAccentColor(),
             "Best WPM"},
            {PracticeStatsTab::averageSpeed, cpm ? "AVG CPM" : "AVG WPM", cpm ? "305" : "61", colors.dashboardPrimary,
             "Average WPM"},
            {PracticeStatsTab::averageAccuracy, "AVG ACCURACY", "94.2%", colors.dashboardPrimary, "Average Accuracy"},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.label.toStdString());
            StatTile& tile = *tab.tile(r.tile);
            EXPECT_EQ(tile.label(), r.label);
            EXPECT_EQ(tile.value(), r.value);
            EXPECT_EQ(tile.valueColor(), r.color);
            EXPECT_EQ(tile.labelColor(), colors.dashboardLabel);
            // The lines below read the card, so a tile without one has to stop the test here.
            ASSERT_TRUE(tile.info().has_value());
            // The cards speak of words per minute in both units.
            EXPECT_EQ(tile.info()->title, r.cardTitle);
            EXPECT_TRUE(tile.info()->variants.isEmpty());
            EXPECT_FALSE(tile.info()->footer || tile.info()->link);
        }
        EXPECT_EQ(practiceAccentColor(), QColor::fromRgbF(107 / 255.0, 166 / 255.0, 1.0));
        EXPECT_EQ(tab.overviewSection()->findChild<StatsHeaderText*>()->text(), QStringLiteral("OVERVIEW"));

        // A new session reaches the tiles in place.
        f.addAndRefresh(timed(berlinTime(2025, 5, 5), 90, 30, 100));
        // The fifth session has 90 wpm and beats the old best of 80, so both the count and the
        // best change. The tile is fetched again from the same tab, which is not rebuilt.
        EXPECT_EQ(tab.tile(PracticeStatsTab::sessions)->value(), "5");
        EXPECT_EQ(tab.tile(PracticeStatsTab::bestSpeed)->value(), cpm ? "450" : "90");
    }
}

TEST(PracticeBestsColumn, CellsOfBestsAndOfMissingOnes)
{
    // There is no entry for 30 seconds, so that cell shows how a missing best looks.
    const PersonalBestMap bests = {{15, best(80, 100)}, {60, best(50, 97.46)}, {120, best(44, 99.96)}};
    const ThemeColors colors = kit::colors();
    const QColor accent = practiceAccentColor();
    struct Case {
        qint64 duration;
        SpeedUnit unit;
        QString headline, length, accuracy;
        bool faint;
    };
    // 44 wpm gives 220 cpm. An accuracy of 97.46 rounds to 97.5%, and 99.96 gives "100.0%" because
    // the short form starts at exactly 100.
    const Case cases[] = {
        {15, SpeedUnit::wpm, "80", "15s", "100%", false},      {15, SpeedUnit::cpm, "400", "15s", "100%", false},
        {30, SpeedUnit::wpm, "—", "30s", "—", true},           {60, SpeedUnit::wpm, "50", "60s", "97.5%", false},
        {120, SpeedUnit::cpm, "220", "120s", "100.0%", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        PersonalBestsColumn column(bests, 12, c.unit, accent);
        // The chart's figures change nothing.
        column.setStats({999, 9, 99, 99});
        PersonalBestCell& cell = *column.cell(c.duration);
        EXPECT_EQ(cell.headlineText(), c.headline);
        EXPECT_EQ(cell.lengthText(), c.length);
        EXPECT_EQ(cell.accuracyText(), c.accuracy);
        // A missing best turns the headline and the accuracy faint, while the length keeps its
        // normal colour so the empty cell can still be read.
        EXPECT_EQ(cell.headlineColor(), c.faint ? colors.dashboardLabelFaint : accent);
        EXPECT_EQ(cell.accuracyColor(), c.faint ? colors.dashboardLabelFaint : colors.dashboardLabelDim);
        EXPECT_EQ(cell.lengthColor(), colors.dashboardPrimary);
        // The card stays with or without a best.
        ASSERT_TRUE(cell.info().has_value());
        EXPECT_EQ(cell.info()->title, QStringLiteral("%1-second Personal Best").arg(c.duration));
        EXPECT_TRUE(cell.info()->description.startsWith(
            QStringLiteral("Your top score on a %1-second practice session.").arg(c.duration)));
    }

    // Two rows of two: 15 and 30 above 60 and 120, 12 apart.
    PersonalBestsColumn column(bests, 12, SpeedUnit::wpm, accent);
    // With a width of 230 and a gap of 12, each cell is (230 - 12) / 2 = 109 wide. The right one
    // starts at 121 and ends at pixel 229.
    column.setFixedWidth(230);
    // The cells need a finished layout before their positions mean anything, so the column is
    // shown first.
    showAt(column, {230, 300});
    EXPECT_EQ(column.cell(15)->y(), column.cell(30)->y());
    EXPECT_EQ(column.cell(60)->y(), column.cell(120)->y());
    // QRect::bottom() is the last row inside the cell, so the extra 1 is taken off to get the real
    // gap. The same holds for right() on the next line.
    EXPECT_EQ(column.cell(60)->y() - column.cell(15)->geometry().bottom() - 1, 12);
    EXPECT_EQ(column.cell(30)->x() - column.cell(15)->geometry().right() - 1, 12);
    EXPECT_EQ(column.cell(15)->width(), column.cell(30)->width());
    EXPECT_EQ(column.cell(30)->geometry().right(), 229);

    // A best that arrives replaces the dashes.
    column.setPersonalBests({{30, best(61, 100)}});
    EXPECT_EQ(column.cell(30)->headlineText(), "61");
    EXPECT_EQ(column.cell(30)->accuracyText(), "100%");
    // The new map replaces the old one as a whole. The best of 80 for 15 seconds is not in it, so
    // that cell falls back to dashes.
    EXPECT_EQ(column.cell(15)->headlineText(), "—");
}

TEST(PracticeBestsColumn, TheTabShowsTheModelsBestsWhateverThePeriod)
{
    PracticeTabFixture f;
    f.loadHistory(practiceHistory());
    PracticeStatsTab& tab = f.build(SpeedUnit::cpm);
    PersonalBestsColumn& column = *tab.personalBestsColumn();
    // The column belongs to the chart section, and the tab's accessor must return that same object
    // and not a second one.
    EXPECT_EQ(tab.chartSection()->rightColumn(), &column);
    EXPECT_EQ(column.width(), 230);
    EXPECT_EQ(column.cell(15)->headlineText(), "400");
    // Of the two 60-second sessions, 50 and 70 wpm, the faster counts: 70 * 5 = 350.
    EXPECT_EQ(column.cell(60)->headlineText(), "350");
    EXPECT_EQ(column.cell(30)->headlineText(), "—");

    // Sends the section's signal directly, as a pick of the period would. The model must take the
    // new period and hand it back to the section.
    Q_EMIT tab.chartSection()->periodPicked(ChartScopePeriod::today);
    EXPECT_EQ(f.model->practiceChartPeriod(), ChartScopePeriod::today);
    EXPECT_EQ(tab.chartSection()->period(), ChartScopePeriod::today);
    EXPECT_EQ(column.cell(15)->headlineText(), "400");

    // The first 30-second session fills the empty cell with 66 * 5 = 330, while the period is
    // still set to today.
    f.addAndRefresh(timed(berlinTime(2025, 5, 31), 66, 30, 98));
    EXPECT_EQ(column.cell(30)->headlineText(), "330");
    EXPECT_EQ(column.cell(30)->accuracyText(), "98.0%");
}

TEST(PracticeCatalogOrder, FilterAndStableOrder)
{
    // The list is out of order on purpose. It holds an unknown variant, two pairs that share a
    // variant in different languages, and a language code in capitals.
    const QList<WordSet> all = {wordSet("en", "x"),          wordSet("en", "10k"),         wordSet("en", "quotes"),
                                wordSet("de", "200"),        wordSet("en", "200"),         wordSet("en", "1k"),
                                wordSet("en", "misspelled"), wordSet("en", "book_quotes"), wordSet("DE", "1k")};
    struct Case {
        std::optional<QString> filter;
        QStringList ids;
    };
    // The variant "x" has no known place and comes first. Among equal variants de_200 stays ahead
    // of en_200 and en_1k ahead of DE_1k, as in the input, so the sort must be stable. The filter
    // compares case, so "de" does not bring in DE_1k.
    const Case cases[] = {
        // The provider's order where the variants sort alike.
        {std::nullopt,
         {"en_x", "de_200", "en_200", "en_1k", "DE_1k", "en_10k", "en_quotes", "en_book_quotes", "en_misspelled"}},
        {QStringLiteral("en"), {"en_x", "en_200", "en_1k", "en_10k", "en_quotes", "en_book_quotes", "en_misspelled"}},
        {QStringLiteral("de"), {"de_200"}},
        {QStringLiteral("fr"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.value_or("none").toStdString());
        EXPECT_EQ(idsOf(wordSetCatalog(all, c.filter)), c.ids);
    }
    // No sets at all, as opposed to an empty list, must also give an empty catalog, with or
    // without a filter.
    EXPECT_TRUE(wordSetCatalog(std::nullopt, std::nullopt).isEmpty());
    EXPECT_TRUE(wordSetCatalog(std::nullopt, QStringLiteral("en")).isEmpty());
}

TEST(PracticeCatalogOrder, TheListGetsANewCatalogWhenTheSetsOrTheFilterChange)
{
    PracticeTabFixture f;
    f.words.setAllWordSets({wordSet("en", "1k"), wordSet("de", "200"), wordSet("en", "200")});
    f.loadHistory({timed(berlinTime(2025, 5, 1), 50, 60, 95), timed(berlinTime(2025, 5, 2), 40, 60, 95, "de")});
    // Clears the filter before the tab is built, so the first catalog holds both languages.
    f.practice().setPracticeLanguageFilter(std::nullopt);
    PracticeStatsTab& tab = f.build();
    WordSetLibraryListView& list = *tab.wordSetList();
    EXPECT_EQ(idsOf(list.catalog()), (QStringList{"de_200", "en_200", "en_1k"}));
    EXPECT_EQ(&list.viewModel(), &f.practice());
    EXPECT_EQ(list.accent(), practiceAccentColor());

    // The same list object is checked after each change, so the tab has to pass it a new catalog
    // instead of making a new list.
    f.practice().setPracticeLanguageFilter(QStringLiteral("en"));
    EXPECT_EQ(idsOf(list.catalog()), (QStringList{"en_200", "en_1k"}));
    f.words.setAllWordSets({wordSet("en", "quotes"), wordSet("en", "200")});
    // The filter for English is still set when the provider's sets change, so both inputs count
    // each time the catalog is made.
    EXPECT_EQ(idsOf(list.catalog()), (QStringList{"en_200", "en_quotes"}));

    // Without a provider the list is empty; the rest of the tab is there.
    PracticeStatsTab& bare = f.build(SpeedUnit::wpm, {}, false);
    // Building again has destroyed the first tab, so the list reference from above must not be
    // used from here on.
    EXPECT_TRUE(bare.wordSetList()->catalog().isEmpty());
    EXPECT_EQ(sectionsOf(*bare.shell()).size(), 4);
}

TEST(PracticeStatsTab, WithoutPracticeOnlyTheEmptyState)
{
    PracticeTabFixture f;
    // Learn sessions count for All history, not here.
    f.loadHistory({learnAt(berlinTime(2025, 5, 1), 0, 30)});
    // Proves that the session was loaded. The empty state below then comes from the kind of
    // session and not from an empty history.
    ASSERT_EQ(f.model->allHistory().totalSessionCount(), 1);
    PracticeStatsTab& tab = f.build();
    EXPECT_FALSE(tab.shell()->isContentShown());
    EXPECT_TRUE(sectionsOf(*tab.shell()).isEmpty());
    // The accessors return null while the content does not exist, so callers must check them
    // before the first practice session.
    EXPECT_EQ(tab.tile(PracticeStatsTab::sessions), nullptr);
    EXPECT_EQ(tab.wordSetList(), nullptr);

    // The first practice session brings the content.
    QSignalSpy appeared(tab.shell(), &StatsTabShell::contentShown);
    // The model refresh alone must switch the page; the tab is not built again.
    f.addAndRefresh(timed(berlinTime(2025, 5, 30), 61, 60, 97));
    EXPECT_TRUE(tab.shell()->isContentShown());
    // One change from empty to content gives exactly one signal.
    EXPECT_EQ(appeared.count(), 1);
    EXPECT_EQ(tab.tile(PracticeStatsTab::sessions)->value(), "1");
}

TEST(PracticeStatsTab, SectionsInOrderWithTheirInputs)
{
    PracticeTabFixture f;
    f.loadHistory(practiceHistory());
    PracticeStatsTab& tab = f.build(SpeedUnit::cpm);
    ASSERT_TRUE(tab.shell()->isContentShown());
    const QList<QWidget*> sections = sectionsOf(*tab.shell());
    // The checks below index into the list, so a wrong number of sections ends the test here.
    ASSERT_EQ(sections.size(), 4);
    EXPECT_EQ(sections.at(0), tab.overviewSection());
    // The chart section sits inside a wrapper that is 8 higher, so the wrapper is the section the
    // shell knows.
    EXPECT_TRUE(sections.at(1)->isAncestorOf(tab.chartSection()));
    EXPECT_EQ(sections.at(1)->height() - tab.chartSection()->height(), 8);
    EXPECT_EQ(sections.at(2), tab.wordSetsSection());
    EXPECT_EQ(sections.at(3), tab.historySection());

    ChartProgressSectionView& chart = *tab.chartSection();
    EXPECT_EQ(chart.chartEntries(), f.practice().practiceChartEntries());
    EXPECT_EQ(chart.speedUnit(), SpeedUnit::cpm);
    // `all` charts the model's own series of those entries.
    ASSERT_EQ(f.model->practiceChartPeriod(), ChartScopePeriod::all);
    ASSERT_TRUE(f.practice().practiceChartData());
    EXPECT_EQ(chart.chartView()->chartData(), f.practice().practiceChartData());

    // WORD SETS: a 22-high row of the 310-wide title frame with its "i",
    // then the heatmap header.
    CardInfoButton& info = *tab.wordSetsInfoButton();
    EXPECT_TRUE(info.isProminent());
    EXPECT_FALSE(info.isOpen());
    EXPECT_EQ(info.info(), PracticeStatsTab::wordSetsInfo());
    // The parent of the info button is the title frame, and the parent of that frame is the whole
    // row. The checks below use both levels, so a widget put in between would break them.
    QWidget* frame = info.parentWidget();
    EXPECT_EQ(frame->width(), 310);
    EXPECT_EQ(frame->parentWidget()->height(), 22);
    EXPECT_EQ(frame->findChild<StatsHeaderText*>()->text(), QStringLiteral("WORD SETS"));
    EXPECT_EQ(frame->findChild<StatsHeaderText*>()->opacity(), 1.0);
    EXPECT_EQ(tab.heatmapHeader()->parentWidget(), frame->parentWidget());
    // The heatmap header has to start to the right of the title frame and must not overlap it.
    EXPECT_GT(tab.heatmapHeader()->x(), frame->geometry().right());

    PracticeDetailPanelView& panel = *tab.detailPanel();
    // The panel takes the whole window model, while the word-set list takes the practice part of
    // it.
    EXPECT_EQ(&panel.viewModel(), f.model.get());
    EXPECT_EQ(panel.cardHeight(), 180);
    EXPECT_EQ(panel.headerHeight(), 22);
    EXPECT_EQ(panel.accent(), practiceAccentColor());
    EXPECT_EQ(panel.speedUnit(), SpeedUnit::cpm);

    PracticeSessionHistoryView& history = *tab.historySection();
    EXPECT_EQ(history.sessionStore(), f.s.store.get());
    EXPECT_EQ(history.speedUnit(), SpeedUnit::cpm);
    SessionResult opened;
    opened.id = QUuid::createUuid();
    // Calls the callback by hand with a new id. The fixture records what it is asked to open,
    // which shows that the tab passed its own callback on to the history.
    history.onViewSession()(opened);
    EXPECT_EQ(f.opened, QList<QUuid>{opened.id});
}

TEST(PracticeStatsTab, TheWordSetsCard)
{
    const CardInfoContent card = PracticeStatsTab::wordSetsInfo();
    EXPECT_EQ(card.title, QStringLiteral("Word Sets"));
    EXPECT_FALSE(card.footer || card.footerTitle || card.link);
    // The variant colours are this theme colour at a set opacity, so they are worked out from it
    // and not written as fixed values.
    const QColor untyped = kit::colors().textUntyped;
    const std::pair<QString, qreal> variants[] = {
        {"BEST WPM", 0.85}, {"AVG ACC", 0.85}, {"SESSIONS", 0.85}, {"GREYED", 0.5}};
    // Guards the loop below, which reads four entries by index.
    ASSERT_EQ(card.variants.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(card.variants.at(i).label, variants[i].first);
        EXPECT_EQ(card.variants.at(i).color, kit::withAlpha(untyped, variants[i].second));
        EXPECT_FALSE(card.variants.at(i).icon);
    }
}

TEST(PracticeStatsTab, ScrollToTopOnlyForAChangeWhileTheContentShows)
{
    PracticeTabFixture f;
    f.loadHistory(practiceHistory());
    // Set before the tab exists, so 7 is the starting value and must not count as a request.
    f.model->setScrollToTopRequest(7);
    PracticeStatsTabFactories factories;
    // Swaps in the tall panel and passes on the arguments the tab gives, so the rest of the tab is
    // built as usual.
    factories.detailPanel = [](ProfileViewModel& vm, SpeedUnit unit, int card, int header, QColor accent) {
        return new TallPanel(vm, unit, card, header, accent);
    };
    PracticeStatsTab& tab = f.build(SpeedUnit::wpm, factories);
    QScrollBar& bar = scrollBarOf(*tab.shell());
    // A scroll bar limits its value to its maximum. With a shorter range the position of 600 could
    // not be set and the checks below would prove nothing.
    ASSERT_GT(bar.maximum(), 600);
    EXPECT_EQ(bar.value(), 0);

    bar.setValue(600);
    // A model change updates in place: the position stays.
    f.addAndRefresh(timed(berlinTime(2025, 5, 31), 45, 60, 90));
    EXPECT_EQ(bar.value(), 600);
    // Setting the number that is already there is no change, so nothing moves; 8 on the next step
    // is one.
    f.model->setScrollToTopRequest(7);
    EXPECT_EQ(bar.value(), 600);
    f.model->setScrollToTopRequest(8);
    EXPECT_EQ(bar.value(), 0);

    // While the empty state shows a request does nothing, and the content
    // coming back is no request.
    bar.setValue(600);
    // The history has no French sessions, so the filter leaves nothing to show and the recompute
    // brings up the empty state.
    f.practice().setPracticeLanguageFilter(QStringLiteral("fr"));
    f.practice().recomputePracticeStats();
    ASSERT_FALSE(tab.shell()->isContentShown());
    // This request arrives while no content shows. It is used up here and is not kept for later.
    f.model->setScrollToTopRequest(9);
    f.practice().setPracticeLanguageFilter(QStringLiteral("en"));
    f.practice().recomputePracticeStats();
    ASSERT_TRUE(tab.shell()->isContentShown());
    // Neither request 9 nor the return of the content has moved the bar, and the old position has
    // survived the time on the empty state.
    EXPECT_EQ(bar.value(), 600);
    // A new number scrolls again, which shows that the skipped request did not leave the tab deaf
    // to later ones.
    f.model->setScrollToTopRequest(10);
    EXPECT_EQ(bar.value(), 0);
}
