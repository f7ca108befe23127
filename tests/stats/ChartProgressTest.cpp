// The chart progress section: its period pill, the scope's figures and the
// cache that keeps them, the progress tiles column and the layout.
#include "StatsTestSupport.h"

#include "kit/KitStyle.h"
#include "kit/KitTestSupport.h"
#include "kit/StatTile.h"
#include "kit/StatsSection.h"
#include "kit/UiFont.h"
#include "platform/Clock.h"
#include "settings/LocalizationManager.h"
#include "settings/ThemeManager.h"
#include "stats/ChartScopeStats.h"
#include "stats/models/ChartScopeFilter.h"
#include "stats/models/ProfileViewModel.h"
#include "stats/views/ChartPeriodPill.h"
#include "stats/views/ChartProgressSectionView.h"
#include "stats/views/LearnProgressTilesColumn.h"
#include "stats/views/ProfileChartView.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// "Now" in these tests: 1 June 2025, 09:00 in Berlin.
QDateTime progressNow()
{
    return test::berlinTime(2025, 6, 1, 9);
}

ChartEntry progressEntry(const QDateTime& date, double wpm, double accuracy = 95)
{
    return {date, wpm, accuracy};
}

// One entry a day at noon, `days` days up to and including the day before
// "now", speeds rising from 40.
ChartEntryList dailyEntries(int days)
{
    // The list runs oldest first. For `days` = 3 the entries are 29, 30 and 31 May with speeds 40,
    // 41, 42 and accuracies 93, 92, 91. "Now" is 1 June, so no entry ever falls on today.
    ChartEntryList entries;
    for (int i = days; i >= 1; --i)
        entries << progressEntry(test::berlinTime(2025, 6, 1).addDays(-i), 40 + (days - i), 90 + (i % 10));
    return entries;
}

// A right column that records what the section hands it.
class RecordingColumn final : public ScopeStatsColumn {
public:
    // Each handover counts, even one with figures equal to the last, so a test can tell "handed
    // over once" from "ended up right".
    void setStats(const ChartScopeStats& stats) override
    {
        last = stats;
        ++calls;
    }
    ChartScopeStats last;
    int calls = 0;
};

// A section over a fixed clock, with its right column kept at hand. `clock` is declared before
// `section`, so it is destroyed after the section that holds its address. `column` is handed to
// the section on construction and the fixture never deletes it.
struct SectionFixture {
    ManualClock clock{static_cast<double>(progressNow().toSecsSinceEpoch())};
    RecordingColumn* column = new RecordingColumn;
    std::unique_ptr<ChartProgressSectionView> section;

    explicit SectionFixture(ChartEntryList entries, ChartScopePeriod period = ChartScopePeriod::all,
                            ChartProgressSectionView::OwnerSeries series = std::nullopt)
    {
        test::pinKitLook();
        // 12 is the gap between the blocks and 230 the right column's width; the layout test at
        // the end measures both. The connection made below has the section as its receiver, so the
        // raw pointer its lambda captures is never used once the section is gone.
        section = std::make_unique<ChartProgressSectionView>(std::move(entries), std::move(series), 12, SpeedUnit::wpm,
                                                             period, 230, column,
                                                             ChartProgressSectionOptions{&clock, &test::mondayFirst});
        // Like an owner: the pick goes to the model, and the model's period comes back.
        QObject::connect(section.get(), &ChartProgressSectionView::periodPicked, section.get(),
                         [s = section.get()](ChartScopePeriod p) { s->setPeriod(p); });
        section->resize(900, 300);
    }
    // Showing is a separate step because the section computes its scope at the first showing, not
    // in the constructor. Tests look at `f.section` to see the state before that.
    ChartProgressSectionView& shown()
    {
        section->show();
        return *section;
    }
    // `isVisibleTo` asks whether the text would show once the section does, so the answer does not
    // depend on the section being on screen.
    bool emptyTextShows() const { return section->emptyText()->isVisibleTo(section.get()); }
};

// Reads the checked state the way a screen reader gets it. A segment without an accessible
// interface counts as unchecked.
bool segmentChecked(ChartPeriodSegment* segment)
{
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(segment);
    return a11y && a11y->state().checked;
}

// The widths as laid out, not the size hints, so a layout that squeezes or stretches a segment is
// noticed.
QList<int> segmentWidths(const ChartPeriodPill& pill)
{
    QList<int> widths;
    for (ChartPeriodSegment* s : pill.segments())
        widths << s->width();
    return widths;
}

}  // namespace

TEST(ChartPeriodPill, OneCheckedSegmentAndWidthsThatNeverMove)
{
    test::pinKitLook();
    ChartPeriodPill pill(ChartScopePeriod::today);
    pill.show();
    ASSERT_EQ(pill.segments().size(), 4);
    QStringList titles;
    for (ChartPeriodSegment* s : pill.segments())
        titles << s->title();
    EXPECT_EQ(titles, (QStringList{"Today", "7d", "30d", "All"}));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&pill)->text(QAccessible::Name),
              QStringLiteral("Chart time scope"));

    // Taken after `show()`, when the segments have been laid out; every later selection is
    // compared with these sizes.
    const QSize pillBefore = pill.sizeHint();
    const QList<int> before = segmentWidths(pill);
    for (const ChartScopePeriod period : ChartScopePeriod::allCases()) {
        SCOPED_TRACE(period.rawValue().toStdString());
        pill.setSelection(period);
        // A changed size hint reaches the layout through a posted event. Without this step the
        // widths below would be the old ones even if the selection had moved them.
        QCoreApplication::processEvents();
        // The count is needed beside the check of each segment: if no segment carried the period
        // and none were checked, every single comparison would still pass.
        int checked = 0;
        for (ChartPeriodSegment* s : pill.segments()) {
            checked += segmentChecked(s) ? 1 : 0;
            EXPECT_EQ(segmentChecked(s), s->period() == period);
        }
        EXPECT_EQ(checked, 1);
        EXPECT_EQ(segmentWidths(pill), before);
        EXPECT_EQ(pill.sizeHint(), pillBefore);
    }
    // The reserved width is the semibold title's, padded 7 on each side.
    const QFontMetricsF semibold(UiFont::system(10, QFont::DemiBold));
    // The advance is rounded up before the padding is added: 12.3 would give 13 + 14 = 27. The
    // hint uses the semibold font whether or not the segment is selected, which is why the widths
    // can stay put.
    EXPECT_EQ(pill.segment(ChartScopePeriod::week)->sizeHint().width(),
              static_cast<int>(std::ceil(semibold.horizontalAdvance(QStringLiteral("7d")))) + 14);
    EXPECT_EQ(pill.sizeHint().width(), before[0] + before[1] + before[2] + before[3] + 4);
}

TEST(ChartPeriodPill, ClicksEmitTheirPeriodAndTheSelectedOneChangesNoModel)
{
    test::pinKitLook();
    ProfileViewModel model;
    ChartPeriodPill pill(model.allHistoryChartPeriod());
    // The pill and the model form a loop: a click emits `selectionPicked`, the model takes the
    // period, and its change signal sets the pill's selection. An equal period ends the loop at
    // the model, which then stays silent.
    QObject::connect(&pill, &ChartPeriodPill::selectionPicked, &model, &ProfileViewModel::setAllHistoryChartPeriod);
    QObject::connect(&model, &ProfileViewModel::allHistoryChartPeriodChanged, &pill,
                     [&] { pill.setSelection(model.allHistoryChartPeriod()); });
    pill.show();
    QList<ChartScopePeriod> picked;
    QObject::connect(&pill, &ChartPeriodPill::selectionPicked, &pill, [&](ChartScopePeriod p) { picked << p; });
    QSignalSpy changed(&model, &ProfileViewModel::allHistoryChartPeriodChanged);
    const ChartScopePeriod start = model.allHistoryChartPeriod();
    // The target must differ from the model's starting period, or the first click would change
    // nothing and the count of one change below would fail. Week is used unless the model already
    // starts there.
    const ChartScopePeriod other = start == ChartScopePeriod::week ? ChartScopePeriod::month : ChartScopePeriod::week;

    // The padded rectangle's corner takes the click too.
    QTest::mouseClick(pill.segment(other), Qt::LeftButton, {}, QPoint(1, 1));
    // An assertion rather than an expectation, because the next line reads the first element.
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.at(0), other);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(pill.selection(), other);

    // The second click on the same segment is still reported by the pill, so `picked` grows to 2,
    // while the model's signal stays at 1.
    QTest::mouseClick(pill.segment(other), Qt::LeftButton);
    EXPECT_EQ(picked.size(), 2);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(model.allHistoryChartPeriod(), other);
    // A click on the selected segment does not toggle it off.
    EXPECT_TRUE(segmentChecked(pill.segment(other)));
}

TEST(ChartPeriodPill, GermanTitlesAreMeasuredAfterALanguageChange)
{
    test::pinKitLook();
    ChartPeriodPill pill(ChartScopePeriod::all);
    pill.show();
    // Measured while the titles are still English, to compare with after the switch.
    const int englishWidth = pill.segment(ChartScopePeriod::week)->sizeHint().width();
    LocalizationManager::shared().setAppLanguage(QStringLiteral("de"));
    // Pending events run here, so the laid out width has had its chance to follow the new title
    // before it is compared with the hint.
    QCoreApplication::processEvents();
    ChartPeriodSegment& week = *pill.segment(ChartScopePeriod::week);
    EXPECT_EQ(week.title(), QStringLiteral("7 T"));
    const QFontMetricsF semibold(UiFont::system(10, QFont::DemiBold));
    EXPECT_EQ(week.sizeHint().width(), static_cast<int>(std::ceil(semibold.horizontalAdvance(week.title()))) + 14);
    // Shows that the width really moved; otherwise the comparison of width and hint below could
    // hold with the English layout still in place.
    EXPECT_NE(week.sizeHint().width(), englishWidth);
    EXPECT_EQ(week.width(), week.sizeHint().width());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&pill)->text(QAccessible::Name),
              QStringLiteral("Zeitraum des Diagramms"));
    // The manager is shared by the whole process, so the language is put back for the tests that
    // follow. The checks above are expectations and do not leave the test early, so this line is
    // reached even when one fails.
    LocalizationManager::shared().setAppLanguage(std::nullopt);
}

TEST(ChartScopeStats, FiguresOfAList)
{
    struct Case {
        const char* name;
        QList<std::pair<double, double>> speedsAndAccuracies;
        ChartScopeStats expected;
    };
    // One date serves all entries, since the figures depend on speeds and accuracies alone. In the
    // second case the best, 61.9, is cut to 61, while the mean keeps its fraction: 157.4 / 3,
    // about 52.47.
    const QDateTime t = progressNow().addDays(-1);
    const Case cases[] = {
        {"empty", {}, {}},
        {"best cut, plain means", {{40, 90}, {61.9, 95}, {55.5, 100}}, {61, 3, (40 + 61.9 + 55.5) / 3, 95}},
        {"zero speeds never raise the best", {{0, 80}, {0, 100}}, {0, 2, 0, 90}},
        {"a zero among speeds counts in the means", {{0, 90}, {30, 100}}, {30, 2, 15, 95}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartEntryList entries;
        for (const auto& [wpm, accuracy] : c.speedsAndAccuracies)
            entries << progressEntry(t, wpm, accuracy);
        const ChartScopeStats stats = computeScopeStats(entries);
        // Compared field by field, so a failure names the figure and the two means get the
        // tolerance for floating-point rounding that a plain comparison lacks.
        EXPECT_EQ(stats.bestWpm, c.expected.bestWpm);
        EXPECT_EQ(stats.sessionCount, c.expected.sessionCount);
        EXPECT_DOUBLE_EQ(stats.avgWpm, c.expected.avgWpm);
        EXPECT_DOUBLE_EQ(stats.avgAccuracy, c.expected.avgAccuracy);
    }
}

TEST(ChartScopeCache, KeyOfTheUnfilteredList)
{
    const ChartEntryList entries = dailyEntries(3);
    const ChartScopeCacheKey empty = ChartScopeCacheKey::of({}, ChartScopePeriod::week);
    // An empty list still has a key: the period, a count of 0 and no dates. It differs from having
    // no key at all, which is the section's state before its first showing.
    EXPECT_EQ(empty, (ChartScopeCacheKey{ChartScopePeriod::week, 0, std::nullopt, std::nullopt}));
    const ChartScopeCacheKey full = ChartScopeCacheKey::of(entries, ChartScopePeriod::week);
    EXPECT_EQ(full.count, 3);
    EXPECT_EQ(full.firstDate, entries.first().date);
    EXPECT_EQ(full.lastDate, entries.last().date);
    ChartScopeCacheKey oneDateMissing = full;
    // A missing date is not equal to a present one, even with the period, the count and the last
    // date unchanged.
    oneDateMissing.firstDate.reset();
    EXPECT_NE(oneDateMissing, full);
    // The same list under another period is another key, so switching periods cannot return the
    // previous period's figures.
    EXPECT_NE(full, ChartScopeCacheKey::of(entries, ChartScopePeriod::all));
}

TEST(ChartScopeCache, ScopesOfThePeriods)
{
    const Calendar calendar = test::mondayFirst();
    const ChartEntryList entries = dailyEntries(5);
    const ChartScope all = computeChartScope(entries, progressNow(), calendar, ChartScopePeriod::all);
    // The chart data is optional and is dereferenced on the next line.
    ASSERT_TRUE(all.data);
    EXPECT_EQ(*all.data, *ProfileChartData::build(entries, entries.size(), calendar));
    EXPECT_EQ(all.stats, computeScopeStats(entries));
    // Fewer than 7 active days: the week is everything.
    EXPECT_EQ(computeChartScope(entries, progressNow(), calendar, ChartScopePeriod::week), all);
    // None of them is today.
    EXPECT_EQ(computeChartScope(entries, progressNow(), calendar, ChartScopePeriod::today), ChartScope{});

    // The owner's series is taken as it is for `all` only.
    ProfileChartData owners;
    // A mode and a range that mark this series as the owner's: the entries' speeds run from 40 to
    // 44, far from a range of 1 to 2.
    owners.mode = ProfileChartMode::weekly;
    owners.wpmRange = {1, 2};
    const std::optional<ProfileChartData> series = owners;
    const ChartScope taken = computeChartScope(entries, progressNow(), calendar, ChartScopePeriod::all, &series);
    EXPECT_EQ(taken.data, series);
    // Only the chart comes from the owner; the figures are still computed from the entries.
    EXPECT_EQ(taken.stats, all.stats);
    // The week covers the same five entries here, yet the owner's series is ignored: the result
    // equals `all`, which was built without it.
    EXPECT_EQ(computeChartScope(entries, progressNow(), calendar, ChartScopePeriod::week, &series), all);
}

TEST(ChartScopeCache, NoEntriesGiveTheEmptyScope)
{
    SectionFixture f({}, ChartScopePeriod::month);
    EXPECT_FALSE(f.section->cachedKey());
    ChartProgressSectionView& section = f.shown();
    // The computation for an empty list leaves a key behind, so "computed, nothing to show" can be
    // told from "not computed yet".
    ASSERT_TRUE(section.cachedKey());
    EXPECT_EQ(*section.cachedKey(), (ChartScopeCacheKey{ChartScopePeriod::month, 0, std::nullopt, std::nullopt}));
    EXPECT_FALSE(section.cachedData());
    EXPECT_FALSE(section.chartView()->chartData());
    EXPECT_TRUE(f.emptyTextShows());
    EXPECT_EQ(section.emptyText()->text(), QStringLiteral("No sessions in the last 30 active days"));
    // The column hears about the empty scope too, exactly once, rather than being left without
    // figures.
    EXPECT_EQ(f.column->calls, 1);
    EXPECT_EQ(f.column->last, ChartScopeStats{});
}

TEST(ChartScopeCache, TodayWithoutSessionsTodayThenAllShowsTheChart)
{
    // The four entries end on 31 May, so the list has sessions but today has none.
    SectionFixture f(dailyEntries(4), ChartScopePeriod::today);
    ChartProgressSectionView& section = f.shown();
    EXPECT_TRUE(f.emptyTextShows());
    EXPECT_EQ(section.emptyText()->text(), QStringLiteral("No sessions today"));
    EXPECT_EQ(f.column->last, ChartScopeStats{});

    section.setPeriod(ChartScopePeriod::all);
    EXPECT_FALSE(f.emptyTextShows());
    ASSERT_TRUE(section.chartView()->chartData());
    // The chart shows the cached series itself, so view and cache cannot disagree after the
    // switch.
    EXPECT_EQ(section.chartView()->chartData(), section.cachedData());
    EXPECT_EQ(f.column->last.sessionCount, 4);
    // The pill follows a period set from outside, without a click.
    EXPECT_EQ(section.pill()->selection(), ChartScopePeriod::all);
}

TEST(ChartScopeCache, OneComputationPerKey)
{
    // Ten days, 22 to 31 May, at speeds 40 to 49. The week takes the last seven active days,
    // indices 3 to 9.
    ChartEntryList entries = dailyEntries(10);
    SectionFixture f(entries, ChartScopePeriod::week);
    EXPECT_EQ(f.section->scopeComputations(), 0);  // nothing before the first showing
    ChartProgressSectionView& section = f.shown();
    EXPECT_EQ(section.scopeComputations(), 1);
    const ChartScopeStats week = f.column->last;
    EXPECT_EQ(week.sessionCount, 7);

    // A changed speed in the middle keeps the key, so the cache stays.
    entries[5].wpm = 500;
    // Index 5 is 27 May, inside the week, so the new speed would alter the figures if they were
    // computed again. The key looks only at the period, the count and the first and last dates, so
    // the old figures stay.
    section.setEntries(entries);
    EXPECT_EQ(section.scopeComputations(), 1);
    EXPECT_EQ(section.cachedStats(), week);

    // An appended session moves the count and the last date.
    entries << progressEntry(progressNow().addSecs(-60), 70);
    section.setEntries(entries);
    // The added session is at 08:59 today, which makes today the seventh active day and moves the
    // week to indices 4 to 10. The speed of 500 changed earlier is still inside and now becomes
    // the best.
    EXPECT_EQ(section.scopeComputations(), 2);
    EXPECT_EQ(f.column->last.bestWpm, 500);
    EXPECT_EQ(*section.cachedKey(), ChartScopeCacheKey::of(entries, ChartScopePeriod::week));

    // A click on another period computes once; on the selected one not at all.
    QTest::mouseClick(section.pill()->segment(ChartScopePeriod::all), Qt::LeftButton);
    EXPECT_EQ(section.scopeComputations(), 3);
    // All ten daily entries and the one added today.
    EXPECT_EQ(f.column->last.sessionCount, 11);
    QTest::mouseClick(section.pill()->segment(ChartScopePeriod::all), Qt::LeftButton);
    EXPECT_EQ(section.scopeComputations(), 3);
    // Showing again is no new computation.
    section.hide();
    section.show();
    EXPECT_EQ(section.scopeComputations(), 3);
}

TEST(ChartScopeCache, TheOwnersSeriesIsTheChartOfAll)
{
    const ChartEntryList entries = dailyEntries(6);
    ProfileChartData owners = *ProfileChartData::build(entries, entries.size(), test::mondayFirst());
    owners.wpmRange = {0, 1000};  // told apart from a series the section would build
    SectionFixture f(entries, ChartScopePeriod::all, OptionalChartData(owners));
    ChartProgressSectionView& section = f.shown();
    EXPECT_EQ(section.chartView()->chartData(), OptionalChartData(owners));

    // The owner announces a new series of the same entries before the
    // entries: it is taken over without a computation.
    owners.wpmRange = {0, 2000};
    section.setEntries(entries, OptionalChartData(owners));
    // The entries and the period are unchanged, so the key is too, and the count stays at the
    // first showing's 1. The owner's series is not part of the key and has to be replaced apart
    // from it.
    EXPECT_EQ(section.scopeComputations(), 1);
    EXPECT_EQ(section.chartView()->chartData(), OptionalChartData(owners));

    // Without a series of the owner, `all` builds its own.
    SectionFixture built(entries, ChartScopePeriod::all);
    built.shown();
    EXPECT_EQ(built.section->chartView()->chartData(),
              ProfileChartData::build(entries, entries.size(), test::mondayFirst()));
}

TEST(ProgressTilesColumn, ValueTexts)
{
    struct Case {
        const char* name;
        ChartScopeStats stats;
        SpeedUnit unit;
        ProgressTileTexts expected;
    };
    const QString dash = QStringLiteral("—");
    // Zero and NaN become a dash, except for the session count, which is always a number. A
    // positive average that cuts to 0 is still shown as "0". Exactly 100 loses its decimal, while
    // 99.96 rounds to "100.0%".
    const Case cases[] = {
        {"zeros", {}, SpeedUnit::wpm, {dash, "0", dash, dash}},
        {"best 1 wpm", {1, 1, 1, 50}, SpeedUnit::wpm, {"1", "1", "1", "50.0%"}},
        {"best 1 cpm", {1, 1, 1, 50}, SpeedUnit::cpm, {"5", "1", "5", "50.0%"}},
        {"average 0.4", {3, 2, 0.4, 100}, SpeedUnit::wpm, {"3", "2", "0", "100%"}},
        {"average 0.4 cpm", {3, 2, 0.4, 100}, SpeedUnit::cpm, {"15", "2", "2", "100%"}},
        {"99.96", {61, 12345, 61.9, 99.96}, SpeedUnit::cpm, {"305", "12345", "309", "100.0%"}},
        {"99.94", {61, 3, 61.9, 99.94}, SpeedUnit::wpm, {"61", "3", "61", "99.9%"}},
        {"NaN average", {0, 1, std::nan(""), std::nan("")}, SpeedUnit::wpm, {dash, "1", dash, dash}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One wpm is five cpm, and the cut comes after the multiplication: an average of 61.9
        // gives 309.5, shown as 309, where cutting first would give 305. The best is a whole
        // number already, so 61 gives 305.
        EXPECT_EQ(progressTileTexts(c.stats, c.unit), c.expected);
    }
}

TEST(ProgressTilesColumn, HeaderTilesUnitAndTheme)
{
    test::pinKitLook(ThemeId::dracula);
    LearnProgressTilesColumn column({}, ChartScopePeriod::week, 12, SpeedUnit::wpm);
    column.setFixedWidth(230);
    column.show();
    EXPECT_EQ(column.header()->text(), QStringLiteral("PROGRESS · 7 DAYS"));
    column.setPeriod(ChartScopePeriod::all);
    EXPECT_EQ(column.header()->text(), QStringLiteral("PROGRESS · ALL TIME"));
    // Trailing: the header ends at the column's right edge.
    EXPECT_EQ(column.header()->geometry().right(), column.rect().right());

    using T = LearnProgressTilesColumn;
    // The tiles are read anew at each call, so the same lambda serves before and after every
    // change.
    const auto values = [&] {
        return QStringList{column.tile(T::best)->value(), column.tile(T::sessions)->value(),
                           column.tile(T::average)->value(), column.tile(T::accuracy)->value()};
    };
    const auto labels = [&] {
        return QStringList{column.tile(T::best)->label(), column.tile(T::sessions)->label(),
                           column.tile(T::average)->label(), column.tile(T::accuracy)->label()};
    };
    EXPECT_EQ(values(), (QStringList{"—", "0", "—", "—"}));
    column.setStats({61, 4, 50.5, 96.44});
    EXPECT_EQ(values(), (QStringList{"61", "4", "50", "96.4%"}));
    EXPECT_EQ(labels(), (QStringList{"BEST WPM", "SESSIONS", "AVG WPM", "AVG ACC"}));
    // Only the unit is set; the column keeps its figures and writes them again. The average of
    // 50.5 becomes 252.5 and is cut to 252, not derived from the 50 shown before.
    column.setSpeedUnit(SpeedUnit::cpm);
    EXPECT_EQ(values(), (QStringList{"305", "4", "252", "96.4%"}));
    EXPECT_EQ(labels(), (QStringList{"BEST CPM", "SESSIONS", "AVG CPM", "AVG ACC"}));
    // The two rows, blockGap apart each way.
    EXPECT_EQ(column.tile(T::sessions)->x() - column.tile(T::best)->geometry().right() - 1, 12);
    // `bottom()` and `right()` name the last pixel inside a rectangle, hence the extra 1 when
    // measuring a gap.
    EXPECT_EQ(column.tile(T::average)->y() - column.tile(T::best)->geometry().bottom() - 1, 12);
    // The column is in cpm by now; the labels follow the unit, while this title reads "Best WPM".
    EXPECT_EQ(column.tile(T::best)->info()->title, QStringLiteral("Best WPM"));

    EXPECT_EQ(column.tile(T::best)->valueColor(), kit::colors().cursor);
    EXPECT_EQ(column.tile(T::sessions)->valueColor(), kit::colors().dashboardPrimary);
    ThemeManager::shared().setPreviewThemeId(ThemeId::latte);
    const ThemeColors latte = kit::colors();
    // If both themes had the same cursor colour, the next check would pass even with the tile left
    // in the old one.
    ASSERT_NE(latte.cursor, ThemeId(ThemeId::dracula).colors().cursor);
    EXPECT_EQ(column.tile(T::best)->valueColor(), latte.cursor);
    EXPECT_EQ(column.tile(T::accuracy)->valueColor(), latte.dashboardPrimary);
    EXPECT_EQ(column.tile(T::accuracy)->labelColor(), latte.dashboardPrimary);
}

TEST(ChartProgressLayout, ChartColumnCardAndRightColumn)
{
    test::pinKitLook();
    ManualClock clock{static_cast<double>(progressNow().toSecsSinceEpoch())};
    // A real tiles column this time rather than the recording one, since its place and width are
    // measured.
    auto* tiles = new LearnProgressTilesColumn({}, ChartScopePeriod::today, 12, SpeedUnit::wpm);
    ChartProgressSectionView section({}, std::nullopt, 12, SpeedUnit::wpm, ChartScopePeriod::today, 230, tiles,
                                     {&clock, &test::mondayFirst});
    section.resize(900, 200);
    section.show();
    // Lets the layout settle before any geometry is read.
    QCoreApplication::processEvents();

    EXPECT_EQ(tiles->width(), 230);
    EXPECT_EQ(tiles->geometry().right(), section.rect().right());
    EXPECT_EQ(tiles->y(), 0);
    QWidget& card = *section.chartCard();
    EXPECT_GE(card.height(), 175);
    // With the section 900 wide, the column of 230 starts at x = 670, so the card's last pixel is
    // at 657 and the 12 from 658 to 669 stay free.
    EXPECT_EQ(tiles->x() - card.geometry().right() - 1, 12);
    // The title, the pill 10 to its right, the legend at the far end.
    EXPECT_EQ(section.title()->text(), QStringLiteral("WPM OVER TIME"));
    EXPECT_EQ(section.pill()->x() - section.title()->geometry().right() - 1, 10);
    EXPECT_EQ(section.legend()->geometry().right(), card.geometry().right());
    EXPECT_EQ(card.y() - section.pill()->geometry().bottom() - 1, 8);
    // The empty text lies over the whole card (so centred) with the chart below it.
    EXPECT_EQ(section.emptyText()->geometry(), card.rect());
    // Both are compared with the card's `rect()`, which starts at 0, 0, and not with its place in
    // the section: text and chart are positioned in the card's own coordinates.
    EXPECT_EQ(section.chartView()->geometry(), card.rect());
    EXPECT_TRUE(section.emptyText()->isVisible());
    EXPECT_EQ(section.emptyText()->text(), QStringLiteral("No sessions today"));
    EXPECT_EQ(tiles->stats(), ChartScopeStats{});

    // One call on the section has to reach the title, the legend and the chart; the title writes
    // the unit in capitals, the legend in small letters.
    section.setSpeedUnit(SpeedUnit::cpm);
    EXPECT_EQ(section.title()->text(), QStringLiteral("CPM OVER TIME"));
    EXPECT_EQ(section.legend()->texts(), (QStringList{"cpm", "trend"}));
    EXPECT_EQ(section.chartView()->speedUnit(), SpeedUnit::cpm);
}
