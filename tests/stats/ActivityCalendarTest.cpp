/*
 * Checks the year calendar of practice activity at three depths: the pure grid functions on dates
 * and points, the widget driven by synthetic mouse events, and the widget inside its section with
 * a real model. The small helpers turn grids into strings or date lists and turn a week and row
 * into a pixel, so expectations can be written as calendar positions. The widget tests share one
 * fixture whose clock stands still on 1 June 2025, which decides what counts as the future. A
 * click acts on the day stored by an earlier move, so those tests move the pointer before they
 * click.
 */
#include "StatsTabsTestSupport.h"

#include "kit/KitStyle.h"
#include "kit/KitTestSupport.h"
#include "platform/Clock.h"
#include "stats/ActivityCalendarGrid.h"
#include "stats/models/HistoryStores.h"
#include "stats/views/ActivityCalendarView.h"
#include "stats/views/AllHistoryTab.h"
#include "stats/views/StreaksSectionView.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

using namespace tavlo;
namespace Grid = tavlo::ActivityCalendarGrid;

namespace {

// A column as seven characters, Monday first: '#' present, '.' absent.
std::string calendarColumn(const Grid::Week& week)
{
    std::string s;
    for (const std::optional<QDate>& day : week)
        s += day ? '#' : '.';
    return s;
}

// Keeps just the column indices, so that a whole year's label positions compare against one plain
// list.
QList<int> calendarLabelWeeks(const QList<Grid::MonthPosition>& positions)
{
    QList<int> weeks;
    for (const Grid::MonthPosition& p : positions)
        weeks << p.weekIdx;
    return weeks;
}

// Every present day of a grid, column by column.
QList<QDate> calendarDays(const Grid::Weeks& weeks)
{
    QList<QDate> days;
    for (const Grid::Week& week : weeks)
        for (const std::optional<QDate>& day : week)
            if (day)
                days << *day;
    return days;
}

// Steps through the calendar until the year changes, so leap years need no special case. It takes
// no part in the grid's arithmetic and so serves as an independent expectation.
QList<QDate> everyDayOf(int year)
{
    QList<QDate> days;
    for (QDate d(year, 1, 1); d.year() == year; d = d.addDays(1))
        days << d;
    return days;
}

// "Now" is 1 June 2025, 09:00 in Berlin.
struct CalendarFixture {
    // The views made below receive pointers to this clock and to the hover state, and their
    // callback writes to the list of selected days. The fixture must therefore outlive them; tests
    // declare it first so that it is destroyed last.
    ManualClock now{static_cast<double>(test::berlinTime(2025, 6, 1, 9).toSecsSinceEpoch())};
    CalendarHoverState hover;
    QList<QDateTime> selected;

    // Fixes the theme before a view exists, because the tests compare rendered pixels with theme
    // colours.
    CalendarFixture() { test::pinKitLook(ThemeId::dracula); }

    std::unique_ptr<ActivityCalendarView> make(SessionStore::DailyCounts activity, int year)
    {
        ActivityCalendarView::Dependencies d{};
        d.clock = &now;
        d.calendar = &test::mondayFirst;
        auto view = std::make_unique<ActivityCalendarView>(
            std::move(activity), year, [this](const QDateTime& day) { selected << day; }, &hover, std::move(d));
        // No layout manages this view, so it is given its preferred size by hand. Pixel positions
        // and rendered images in the tests depend on that.
        view->resize(view->sizeHint());
        return view;
    }
};

QDateTime calendarStart(int year, int month, int day)
{
    // Activity entries and hovered days are compared as the first moment of the day in the
    // calendar's zone, so expectations go through the same conversion instead of assuming 00:00.
    return test::mondayFirst().startOfDay(QDate(year, month, day));
}

// The centre of a day's square in the widget.
QPoint calendarSquareCentre(int week, int row)
{
    // Columns and rows repeat every 13 pixels, and 5 more reaches the middle of the square. Week
    // 2, row 1 lies 31 pixels right of the grid's left edge and 18 below its top.
    return {ActivityCalendarView::kGridLeft + 13 * week + 5, ActivityCalendarView::kMonthLabelHeight + 13 * row + 5};
}

void calendarMove(QWidget& widget, QPointF point)
{
    // Delivered straight to the widget and handled before the call returns, so the result can be
    // checked at once and the real cursor has no influence.
    QMouseEvent move(QEvent::MouseMove, point, widget.mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &move);
}

void calendarClick(QWidget& widget, QPointF point)
{
    // Sends a press and a release but no move, so a caller has to set the hovered day first. The
    // held buttons describe the state after each event: left for the press, none for the release.
    QMouseEvent press(QEvent::MouseButtonPress, point, widget.mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, widget.mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
}

void calendarLeave(QWidget& widget)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &leave);
}

void expectCalendarColour(const QImage& image, QPoint at, const QColor& expected)
{
    const QColor got = image.pixelColor(at);
    SCOPED_TRACE(::testing::Message() << "at " << at.x() << "," << at.y() << " got "
                                      << got.name(QColor::HexArgb).toStdString() << " want "
                                      << expected.name(QColor::HexArgb).toStdString());
    EXPECT_NEAR(got.alpha(), expected.alpha(), 2);
    // A nearly transparent pixel has hardly any usable colour, and its channels may be rounded
    // away in the image, so below this limit the alpha alone is compared.
    if (expected.alpha() > 20) {
        EXPECT_NEAR(got.red(), expected.red(), 3);
        EXPECT_NEAR(got.green(), expected.green(), 3);
        EXPECT_NEAR(got.blue(), expected.blue(), 3);
    }
}

}  // namespace

TEST(ActivityCalendarGrid, WeeksAndPaddingOfYears)
{
    struct Case {
        int year;
        int weeks;
        std::string first;  // column 0
        std::string last;   // the last column
    };
    // The column count follows from the padding before 1 January plus the days of the year. For
    // 2025 that is 2 + 365 = 367, or 52 full weeks and 3 days, hence 53 columns with three days in
    // the last. For 2012 it is 6 + 366 = 372, which spills one day into column 54.
    const Case cases[] = {
        {2025, 53, "..#####", "###...."},
        {2024, 53, "#######", "##....."},  // ends on Sunday 5 January 2025
        {2012, 54, "......#", "#......"},  // a leap year that begins on a Sunday
        {2023, 53, "......#", "#######"},  // ends on a Sunday
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        const Grid::Weeks weeks = Grid::buildWeeks(c.year, test::mondayFirst());
        // Stops the test on a wrong count, since taking the first or last column of an empty grid
        // is not allowed.
        ASSERT_EQ(weeks.size(), c.weeks);
        EXPECT_EQ(calendarColumn(weeks.first()), c.first);
        EXPECT_EQ(calendarColumn(weeks.last()), c.last);
        // Every day of the year once, in order, at its weekday's row.
        EXPECT_EQ(calendarDays(weeks), everyDayOf(c.year));
        for (const Grid::Week& week : weeks)
            for (int row = 0; row < 7; ++row)
                if (week[size_t(row)]) {
                    // Qt numbers weekdays from Monday as 1, while rows start at 0.
                    EXPECT_EQ(week[size_t(row)]->dayOfWeek(), row + 1);
                }
    }
    // The locale's first weekday does not move the rows.
    EXPECT_EQ(Grid::buildWeeks(2025, test::sundayFirst()), Grid::buildWeeks(2025, test::mondayFirst()));
    // A year with no 1 January gives no grid.
    EXPECT_TRUE(Grid::buildWeeks(0, test::mondayFirst()).isEmpty());
}

TEST(ActivityCalendarGrid, DaysWhoseMidnightIsSkippedArePresentAndFound)
{
    const QTimeZone saoPaulo(QByteArrayLiteral("America/Sao_Paulo"));
    // The zone comes from the time zone data on the machine; without it the rest of the test would
    // mean nothing.
    ASSERT_TRUE(saoPaulo.isValid());
    const Calendar calendar(saoPaulo, Qt::Sunday);
    const Grid::Weeks weeks = Grid::buildWeeks(2018, calendar);
    EXPECT_EQ(calendarDays(weeks), everyDayOf(2018));

    // 4 November 2018 began at 01:00: the store keys the day by that start.
    const QDate skipped(2018, 11, 4);
    const QDateTime start = skipped.startOfDay(saoPaulo);
    // Confirms the premise that this day really starts at 01:00. A lookup built from midnight
    // would miss the entry stored under that start and return 0 instead of 7.
    ASSERT_EQ(start.time(), QTime(1, 0));
    const SessionStore::DailyCounts activity{{start, 7}, {QDate(2018, 11, 5).startOfDay(saoPaulo), 2}};
    EXPECT_EQ(Grid::countOn(activity, skipped, calendar), 7);
    EXPECT_EQ(Grid::countOn(activity, QDate(2018, 11, 5), calendar), 2);
    // A day without an entry counts as 0.
    EXPECT_EQ(Grid::countOn(activity, QDate(2018, 11, 3), calendar), 0);
}

TEST(ActivityCalendarMonths, LabelsAtTheFirstWeekOfEachMonth)
{
    struct Case {
        int year;
        QList<int> weeks;
    };
    // A label sits on the first column that opens with a day of that month. 1 February 2025 is the
    // Saturday of week 4, but that column opens with 27 January, so February is expected at week
    // 5. 1 September 2025 is a Monday, so its own week, 35, gets the label.
    const Case cases[] = {
        {2025, {0, 5, 9, 14, 18, 22, 27, 31, 35, 40, 44, 48}},
        {2024, {0, 5, 9, 13, 18, 22, 26, 31, 35, 40, 44, 48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        const QList<Grid::MonthPosition> positions =
            Grid::buildMonthPositions(Grid::buildWeeks(c.year, test::mondayFirst()));
        EXPECT_EQ(calendarLabelWeeks(positions), c.weeks);
        QList<int> months;
        for (const Grid::MonthPosition& p : positions)
            months << p.month;
        EXPECT_EQ(months, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    }
    // A first column whose only day is 1 January still labels January at 0;
    // a column without a present day is skipped.
    Grid::Weeks weeks = Grid::buildWeeks(2023, test::mondayFirst());
    // The blank column pushes the real weeks right by one, so January is expected at week 1 here.
    weeks.prepend(Grid::Week{});
    EXPECT_EQ(Grid::buildMonthPositions(weeks).first(), (Grid::MonthPosition{1, 1}));
    EXPECT_TRUE(Grid::buildMonthPositions({}).isEmpty());
}

TEST(ActivityCalendarLevels, CountsUpToTodayAndNothingAfter)
{
    const QDate today(2025, 6, 1);
    // The pairs sit on both sides of each step: 1 to 5 give level 1, 6 to 10 level 2, 11 to 15
    // level 3, and 16 or more level 4.
    const std::pair<qint64, int> cases[] = {{0, 0},  {1, 1},  {5, 1},  {6, 2},  {10, 2},
                                            {11, 3}, {15, 3}, {16, 4}, {400, 4}};
    for (const auto& [count, level] : cases) {
        SCOPED_TRACE(count);
        EXPECT_EQ(Grid::activityLevel(count, today, today), level);
        EXPECT_EQ(Grid::activityLevel(count, today.addDays(-300), today), level);
        // Today itself still counts; from tomorrow on the level is 0 however large the count.
        EXPECT_EQ(Grid::activityLevel(count, today.addDays(1), today), 0);
    }
}

TEST(ActivityCalendarPointer, DayUnderAPoint)
{
    const Grid::Weeks weeks = Grid::buildWeeks(2024, test::mondayFirst());
    const QDate today(2024, 6, 12);  // a Wednesday, week 23 row 2
    struct Case {
        double x, y;
        std::optional<QDate> day;
    };
    // Coordinates are relative to the grid's corner, without the label margins. Negative values
    // need care: dividing -5 by 13 and truncating gives 0, which would wrongly hit the first week
    // or row.
    const Case cases[] = {
        {0, 0, QDate(2024, 1, 1)},
        {12.9, 12.9, QDate(2024, 1, 1)},  // the gaps right and below belong to the day
        {1, 13, QDate(2024, 1, 2)},
        {13, 0, QDate(2024, 1, 8)},
        {-5, 5, std::nullopt},                    // left of the grid, not week 0
        {5, -5, std::nullopt},                    // above it
        {13 * 23 + 1, 13 * 2 + 1, today},         // today
        {13 * 23 + 1, 13 * 3 + 1, std::nullopt},  // tomorrow
        {13 * 52 + 1, 13 * 2 + 1, std::nullopt},  // padding in January 2025
        {13 * 53 + 1, 1, std::nullopt},           // right of the grid
        {1, 13 * 7 + 1, std::nullopt},            // below it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(Grid::dayAt(c.x, c.y, weeks, today), c.day);
    }
    // With today in 2030 the whole of 2024 is past, so the last column can be hit and yields its
    // Monday.
    EXPECT_EQ(Grid::dayAt(13 * 52 + 1, 1, weeks, QDate(2030, 1, 1)), QDate(2024, 12, 30));
}

TEST(ActivityCalendarPointer, HoverIsWrittenOnlyOnAChange)
{
    CalendarFixture f;
    auto view = f.make({}, 2025);
    QSignalSpy changes(&f.hover, &CalendarHoverState::hoveredDayChanged);
    // 2025 starts on a Wednesday: week 0, row 2.
    const QPointF jan1 = calendarSquareCentre(0, 2);
    // Top left corner, centre and last pixel of one 13-pixel cell: three moves over the same day
    // must give a single signal.
    for (const QPointF& p : {jan1 - QPointF(5, 5), jan1, jan1 + QPointF(7, 7)})
        calendarMove(*view, p);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(f.hover.hoveredDay(), calendarStart(2025, 1, 1));

    struct Case {
        const char* what;
        QPointF at;
    };
    // The point left of the grid is level with 1 January's row, so rounding it into week 0 would
    // leave that day hovered and fail the case.
    const Case clearing[] = {
        {"padding", calendarSquareCentre(0, 0)},
        {"a future day", calendarSquareCentre(30, 0)},
        {"left of the grid", QPointF(ActivityCalendarView::kGridLeft - 3, 20 + 13 * 2 + 5)},
        {"above the grid", QPointF(ActivityCalendarView::kGridLeft + 5, 18)},
    };
    for (const Case& c : clearing) {
        SCOPED_TRACE(c.what);
        // Each case starts from a hovered day, and the spy is emptied afterwards so that just the
        // clearing is counted. The second move, one pixel on, finds the state already empty and
        // must stay silent.
        calendarMove(*view, jan1);
        changes.clear();
        calendarMove(*view, c.at);
        calendarMove(*view, c.at + QPointF(1, 1));
        EXPECT_EQ(changes.count(), 1);
        EXPECT_EQ(f.hover.hoveredDay(), std::nullopt);
    }
    calendarMove(*view, jan1);
    changes.clear();
    calendarLeave(*view);
    calendarLeave(*view);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(f.hover.hoveredDay(), std::nullopt);

    // The state outlives the calendar and keeps its day.
    calendarMove(*view, jan1);
    view.reset();
    EXPECT_EQ(f.hover.hoveredDay(), calendarStart(2025, 1, 1));
}

TEST(ActivityCalendarPointer, ClickReportsTheHoveredDayWithSessions)
{
    CalendarFixture f;
    // One day with sessions and one with an explicit 0, to show that an entry alone does not make
    // a day clickable.
    auto view = f.make({{calendarStart(2025, 1, 1), 3}, {calendarStart(2025, 1, 2), 0}}, 2025);
    calendarMove(*view, calendarSquareCentre(0, 2));
    // The release lands elsewhere: the hovered day counts.
    calendarClick(*view, calendarSquareCentre(10, 4));
    EXPECT_EQ(f.selected, (QList<QDateTime>{calendarStart(2025, 1, 1)}));

    f.selected.clear();
    calendarMove(*view, calendarSquareCentre(0, 3));  // 2 January, an entry of 0
    calendarClick(*view, calendarSquareCentre(0, 3));
    calendarMove(*view, calendarSquareCentre(0, 4));  // 3 January, no entry
    calendarClick(*view, calendarSquareCentre(0, 4));
    calendarLeave(*view);
    // The pointer position is over 1 January, which has sessions, but leaving has cleared the
    // hovered day, so nothing is reported.
    calendarClick(*view, calendarSquareCentre(0, 2));
    EXPECT_TRUE(f.selected.isEmpty());
}

TEST(ActivityCalendarWidget, SizesSquaresAndLabels)
{
    CalendarFixture f;
    struct Case {
        int year;
        QSize size;
    };
    // Width is 36 for the left margin plus 13 per column: 36 + 13 * 53 = 725, and 738 for the 54
    // columns of 2012. Height is 20 for the month labels plus 13 * 7 = 111.
    for (const Case& c : {Case{2025, {725, 111}}, Case{2012, {738, 111}}, Case{2024, {725, 111}}}) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(f.make({}, c.year)->sizeHint(), c.size);
    }
    // No grid: the labels and the name remain.
    auto none = f.make({}, 0);
    EXPECT_EQ(none->sizeHint(), QSize(36, 111));
    EXPECT_EQ(none->accessibleItemsName(), QStringLiteral("Activity calendar for 0"));
    // The three weekday labels; month labels need a grid.
    EXPECT_EQ(none->accessibleItemCount(), 3);

    // Week 22 is 2-8 June 2025; "today" is Sunday 1 June (week 21, row 6).
    auto view = f.make({{calendarStart(2025, 5, 26), 1},
                        {calendarStart(2025, 5, 27), 6},
                        {calendarStart(2025, 5, 28), 11},
                        {calendarStart(2025, 5, 29), 16},
                        {calendarStart(2025, 6, 1), 5},
                        {calendarStart(2025, 6, 2), 20}},
                       2025);
    const QImage image = test::renderAt(*view, 1);
    const struct {
        // Level 0 is reached in three ways: 30 May and 1 January have no entry, while 2 June has
        // 20 sessions but lies after today. Today, with 5 sessions, keeps level 1.
        int week, row, level;
    } squares[] = {{21, 0, 1}, {21, 1, 2}, {21, 2, 3}, {21, 3, 4}, {21, 4, 0}, {21, 6, 1}, {22, 0, 0}, {0, 2, 0}};
    for (const auto& s : squares) {
        SCOPED_TRACE(::testing::Message() << "week " << s.week << " row " << s.row);
        expectCalendarColour(image, calendarSquareCentre(s.week, s.row), ActivityCalendarView::levelColor(s.level));
    }
    // Padding and the gaps stay clear.
    expectCalendarColour(image, calendarSquareCentre(0, 0), Qt::transparent);
    // Seven pixels right of the centre is offset 12 in the cell, its last column, which belongs to
    // the gap. It is clear when painted although the pointer still counts it as the day.
    expectCalendarColour(image, calendarSquareCentre(21, 0) + QPoint(7, 0), Qt::transparent);
    const ThemeColors colors = kit::colors();
    EXPECT_EQ(ActivityCalendarView::levelColor(4), colors.learnAccent);
    EXPECT_NEAR(ActivityCalendarView::levelColor(0).alphaF(), colors.menuIconInactive.alphaF() * 0.3, 1e-3);

    QStringList texts;
    for (int i = 0; i < view->accessibleItemCount(); ++i)
        texts << view->accessibleItemText(i);
    EXPECT_EQ(texts, QStringLiteral("Mon Wed Fri Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec").split(u' '));
    // Items list the weekdays first, so item 3 is January at week 0 and item 4 is February at week
    // 5.
    EXPECT_EQ(view->accessibleItemRect(3).topLeft(), QPoint(36, 0));
    EXPECT_EQ(view->accessibleItemRect(4).topLeft(), QPoint(36 + 13 * 5, 0));
    // Qt keeps ownership of the returned interface, so it is not deleted here.
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(view.get());
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Activity calendar for 2025"));
    EXPECT_EQ(a11y->childCount(), 15);
}

TEST(ActivityCalendarWidget, NewYearAndNewActivity)
{
    CalendarFixture f;
    auto view = f.make({}, 2025);
    // A baseline for the build counter, so the checks below count only the rebuilds caused by
    // later calls.
    const int builds = view->weekBuilds();
    // A day with sessions repaints from the same grid.
    view->setActivityData({{calendarStart(2025, 1, 1), 16}});
    EXPECT_EQ(view->weekBuilds(), builds);
    expectCalendarColour(test::renderAt(*view, 1), calendarSquareCentre(0, 2), ActivityCalendarView::levelColor(4));

    view->setSelectedYear(2012);
    EXPECT_EQ(view->sizeHint(), QSize(738, 111));
    // The test does not resize the view after the year changes; the view has to take its new size
    // itself.
    EXPECT_EQ(view->size(), QSize(738, 111));
    EXPECT_EQ(view->weeks(), Grid::buildWeeks(2012, test::mondayFirst()));
    EXPECT_EQ(view->accessibleItemsName(), QStringLiteral("Activity calendar for 2012"));
    view->setSelectedYear(2012);
    // Two calls with the same year add one build, so the repeated call must leave the grid alone.
    EXPECT_EQ(view->weekBuilds(), builds + 1);
    // 2012 starts in the bottom row; its 1 January is in the past, level 0.
    const QImage image = test::renderAt(*view, 1);
    expectCalendarColour(image, calendarSquareCentre(0, 6), ActivityCalendarView::levelColor(0));
    // This square was 1 January in 2025 and is padding in 2012, so a leftover of the old year
    // would show here.
    expectCalendarColour(image, calendarSquareCentre(0, 2), Qt::transparent);

    // A year wholly in the future shows only level 0 and cannot be hovered.
    view->setActivityData({{calendarStart(2027, 3, 3), 20}});
    view->setSelectedYear(2027);
    // Week 9, row 2 is 3 March 2027. Its 20 sessions would give level 4 if the day were not after
    // today.
    expectCalendarColour(test::renderAt(*view, 1), calendarSquareCentre(9, 2), ActivityCalendarView::levelColor(0));
    calendarMove(*view, calendarSquareCentre(9, 2));
    EXPECT_EQ(f.hover.hoveredDay(), std::nullopt);
}

TEST(ActivityCalendarWidget, StreaksSectionFiltersTheHistoryToTheClickedDay)
{
    test::pinKitLook(ThemeId::dracula);
    test::TabsFixture f;
    f.loadHistory({test::practiceAt(test::berlinTime(2025, 3, 4, 10), 50),
                   test::practiceAt(test::berlinTime(2025, 3, 4, 11), 52)});
    CalendarHoverState hover;
    f.app.setCalendarYear(0);
    StreaksSectionView section(*f.model, f.app, 16, &hover);
    ActivityCalendarView* calendar = section.calendar();
    ASSERT_NE(calendar, nullptr);
    // Year 0 in the settings: the current year of the model's clock.
    EXPECT_EQ(calendar->selectedYear(), 2025);
    EXPECT_EQ(calendar->sizeHint().height(), 111);

    // Tuesday 4 March 2025: week 9, row 1.
    const QPoint day = calendarSquareCentre(9, 1);
    // The click below reports the hovered day, so the pointer must reach the square first.
    calendarMove(*calendar, day);
    EXPECT_EQ(hover.hoveredDay(), calendarStart(2025, 3, 4));
    QSignalSpy filterChanges(f.model->filter(), &SessionFilterStore::dateFilterChanged);
    const size_t before = f.tasks.size();
    calendarClick(*calendar, day);
    EXPECT_EQ(filterChanges.count(), 1);
    EXPECT_EQ(f.model->filter()->dateFilter(), calendarStart(2025, 3, 4));
    EXPECT_EQ(f.tasks.size(), before + 1);  // one reload of the history

    f.app.setCalendarYear(2024);
    EXPECT_EQ(calendar->selectedYear(), 2024);
    f.app.setCalendarYear(0);
    EXPECT_EQ(calendar->selectedYear(), 2025);

    // A copy taken before the refresh, so the assertion below can prove that the model's data
    // changed before the picture is judged.
    const SessionStore::DailyCounts before2 = f.model->allHistory().activityData();
    f.addAndRefresh(test::practiceAt(test::berlinTime(2025, 3, 5, 10), 50));
    ASSERT_NE(f.model->allHistory().activityData(), before2);
    // One session on 5 March gives level 1. The test never resets the filter set by the click on 4
    // March, so the calendar must show other days in spite of it.
    expectCalendarColour(test::renderAt(*calendar, 1), calendarSquareCentre(9, 2), ActivityCalendarView::levelColor(1));
}
