// The streaks section of the All history tab: the streak cards (colour
// bands, values, names, the explanations) and the year column (title,
// year, the legend and its hover read-out, the day selection).
#include "StatsTabsTestSupport.h"

#include "kit/KitStyle.h"
#include "kit/KitTestSupport.h"
#include "kit/StatsSection.h"
#include "model/CardInfoContent.h"
#include "platform/Clock.h"
#include "settings/LocalizationManager.h"
#include "stats/StreaksSectionRules.h"
#include "stats/models/AllHistoryTabViewModel.h"
#include "stats/models/HistoryStores.h"
#include "stats/views/ActivityCalendarView.h"
#include "stats/views/CalendarHeaderLegend.h"
#include "stats/views/StatsCardFill.h"
#include "stats/views/StreaksSectionView.h"
#include "stats/views/TrendCardParts.h"
#include "support/ManualAnimationDriver.h"

#include <QAccessible>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavlo;
using Kind = StreakCard::Kind;

namespace {

// A section over the window model of TabsFixture ("now" is 1 June 2025 in
// Berlin), with the tab's hover state.
struct StreaksFixture : test::TabsFixture {
    test::ManualAnimationDriver animations;
    CalendarHoverState hover;
    // Declared last and so destroyed first: the view holds a pointer to hover, which must outlive
    // it.
    std::unique_ptr<StreaksSectionView> section;

    StreaksFixture() { test::pinKitLook(ThemeId::dracula); }

    // The default width is the content column of a 1150 px window, 1150 - 2 * 34 = 1082. A second
    // call replaces the section, and references to the earlier one are then no longer valid.
    StreaksSectionView& build(int width = 1082)
    {
        section = std::make_unique<StreaksSectionView>(*model, app, 12, &hover);
        test::showAt(*section, {width, 260});
        return *section;
    }
    AllHistoryTabViewModel& history() const { return model->allHistory(); }
    QString valueText(Kind kind) const
    {
        const TrendRuns& runs = section->card(kind)->valueView()->runs();
        // A card that has drawn no value gives an empty text, which cannot be confused with the
        // "0" of a card without sessions.
        return runs.isEmpty() ? QString() : runs.first().text;
    }
};

// Activity is keyed by the start of a day in the calendar's time zone. Keys made in another way
// would not match the days the calendar looks up.
QDateTime streaksDayStart(int year, int month, int day)
{
    return test::mondayFirst().startOfDay(QDate(year, month, day));
}

}  // namespace

TEST(StreaksSection, StreakColourBands)
{
    // Both sides of each limit are listed: 2 and 3 for the first, 13 and 14 for the second.
    // Shifting a limit by one day breaks at least one row.
    const std::pair<qint64, TrendColorRole> bands[] = {
        {0, TrendColorRole::dashboardPrimary}, {2, TrendColorRole::dashboardPrimary}, {3, TrendColorRole::accentActive},
        {13, TrendColorRole::accentActive},    {14, TrendColorRole::learnAccent},     {20, TrendColorRole::learnAccent},
    };
    for (const auto& [days, role] : bands) {
        SCOPED_TRACE(days);
        EXPECT_EQ(streaks::streakColor(days), role);
    }
}

TEST(StreaksSection, CardsShowTheFiguresInTheirColoursAndFollowTheModel)
{
    StreaksFixture f;
    StreaksSectionView& section = f.build();
    const ThemeColors c = kit::colors();
    // No sessions: four zeros, the streaks in dashboardPrimary.
    for (const Kind kind : {Kind::dayStreak, Kind::bestStreak, Kind::activeDays, Kind::bestDay}) {
        EXPECT_EQ(f.valueText(kind), "0");
        EXPECT_EQ(section.card(kind)->valueColor(), c.dashboardPrimary);
    }
    EXPECT_EQ(section.card(Kind::dayStreak)->label(), "DAY STREAK");
    EXPECT_EQ(section.card(Kind::bestDay)->label(), "BEST DAY");

    // Each streak by its own value; the counts stay in dashboardPrimary.
    StreakCard* day = section.card(Kind::dayStreak);
    // The model changes after the section was built, and the cards have to follow without being
    // replaced; the pointer taken above is compared to prove it. A streak of 1 stays in the lowest
    // band while one of 20 reaches the highest.
    f.history().setCurrentStreak(1);
    f.history().setLongestStreak(20);
    f.history().setActivityData(
        {{streaksDayStart(2025, 5, 30), 3}, {streaksDayStart(2025, 5, 31), 17}, {streaksDayStart(2025, 6, 1), 1}});
    EXPECT_EQ(section.card(Kind::dayStreak), day);
    EXPECT_EQ(f.valueText(Kind::dayStreak), "1");
    EXPECT_EQ(day->valueColor(), c.dashboardPrimary);
    EXPECT_EQ(f.valueText(Kind::bestStreak), "20");
    EXPECT_EQ(section.card(Kind::bestStreak)->valueColor(), c.learnAccent);
    EXPECT_EQ(f.valueText(Kind::activeDays), "3");
    EXPECT_EQ(f.valueText(Kind::bestDay), "17");
    // 17 sessions would fall into the highest band if they were a streak. The colour must not
    // change, because the bands apply to streak lengths and not to counts.
    EXPECT_EQ(section.card(Kind::bestDay)->valueColor(), c.dashboardPrimary);
    // A big number is grouped nowhere and shrinks before it is cut.
    f.history().setLongestStreak(123456789012);
    EXPECT_EQ(f.valueText(Kind::bestStreak), "123456789012");
    EXPECT_TRUE(section.card(Kind::bestStreak)->valueView()->drawnScale() < 1);

    // Recoloured at paint by the theme in force.
    test::pinKitLook(ThemeId::latte);
    EXPECT_EQ(section.card(Kind::bestStreak)->valueColor(), kit::colors().learnAccent);
    // The look is shared by the whole process, so it is put back for the tests that run after this
    // one.
    test::pinKitLook(ThemeId::dracula);
}

TEST(StreaksSection, TheStreaksColumnKeepsItsWidthTheCalendarColumnGrows)
{
    QList<int> calendarWidths;
    for (const int window : {1150, 1600}) {
        SCOPED_TRACE(window);
        StreaksFixture f;
        // The tab's content column: the window less its 34 px margins.
        StreaksSectionView& section = f.build(window - 68);
        EXPECT_EQ(section.streaksColumn()->width(), 230);
        EXPECT_EQ(section.streaksColumn()->geometry().right(), section.width() - 1);
        // The calendar takes what the gap and the fixed streaks column leave: 1082 - 12 - 230 =
        // 840 for the narrow window and 1532 - 12 - 230 = 1290 for the wide one. The difference of
        // 450 is exactly the difference between the windows.
        EXPECT_EQ(section.calendarColumn()->width(), window - 68 - 12 - 230);
        calendarWidths << section.calendarColumn()->width();
        // Two cards a row share it, blockGap apart.
        EXPECT_EQ(section.card(Kind::dayStreak)->width(), (230 - 12) / 2);
        // QRect::right() is the last pixel inside the rectangle, one less than x plus width, hence
        // the extra 1 when a gap is measured. Two cards of 109 px and the 12 px between them fill
        // the 230 px.
        EXPECT_EQ(section.card(Kind::bestStreak)->x() - section.card(Kind::dayStreak)->geometry().right() - 1, 12);
        // The header at the column's trailing edge, the panel the column's
        // width with the calendar at its padding.
        EXPECT_EQ(section.streaksHeader()->geometry().right(), 229);
        EXPECT_EQ(section.calendarPanel()->width(), section.calendarColumn()->width());
        EXPECT_EQ(section.calendar()->pos(), QPoint(8, 16));
        // The calendar sits 16 px below the panel's top and has 28 px under it, so the panel's
        // height follows the calendar's.
        EXPECT_EQ(section.calendarPanel()->height(), 16 + section.calendar()->height() + 28);
    }
    EXPECT_EQ(calendarWidths[1] - calendarWidths[0], 450);
}

TEST(StreaksSection, OnlyTheStreakCardsAreNamedAsOneElement)
{
    StreaksFixture f;
    StreaksSectionView& section = f.build();
    f.history().setCurrentStreak(5);
    f.history().setLongestStreak(1);
    const auto element = [&](Kind kind) { return QAccessible::queryAccessibleInterface(section.card(kind)); };
    EXPECT_EQ(element(Kind::dayStreak)->text(QAccessible::Name), "DAY STREAK: 5 days");
    // Without children a screen reader meets the card as one element and reads its name in one go.
    // The count cards below do keep their children.
    EXPECT_EQ(element(Kind::dayStreak)->childCount(), 0);
    // No singular.
    EXPECT_EQ(element(Kind::bestStreak)->text(QAccessible::Name), "BEST STREAK: 1 days");
    // The count cards keep the card's own name and parts.
    EXPECT_EQ(element(Kind::activeDays)->text(QAccessible::Name), "Active Days");
    EXPECT_GT(element(Kind::activeDays)->childCount(), 0);
    EXPECT_EQ(element(Kind::bestDay)->text(QAccessible::Name), "Best Day");
}

TEST(StreaksSection, ExplanationsFromTheirTables)
{
    const ThemeColors c = kit::colors();
    using V = CardInfoContent::Variant;
    // Fields the helper does not set keep their defaults. As whole objects are compared, an
    // explanation that fills in anything more fails as well.
    auto card = [](QString title, QString description, QList<V> variants = {}) {
        CardInfoContent info;
        info.title = std::move(title);
        info.description = std::move(description);
        info.variants = std::move(variants);
        return info;
    };
    // The ranges written in the day streak's variants have to agree with the limits of
    // streakColor: up to 2, 3 to 13, and from 14 on. Changing one means changing the other.
    const std::pair<CardInfoContent, CardInfoContent> cases[] = {
        {CardInfoContent::dayStreakInfo(),
         card(QStringLiteral("Day Streak"),
              QStringLiteral("How many days in a row you've practiced, including today. Miss a day and it resets to "
                             "zero."),
              {V{QStringLiteral("0\u20132 days"), c.dashboardPrimary, QStringLiteral("just started"), {}},
               V{QStringLiteral("3\u201313 days"), c.accentActive, QStringLiteral("building a habit"), {}},
               V{QStringLiteral("14+ days"), c.learnAccent, QStringLiteral("amazing streak!"), {}}})},
        {CardInfoContent::bestStreakInfo(),
         card(QStringLiteral("Best Streak"),
              QStringLiteral("Your longest run of consecutive practice days. Keep at it daily to set a new record!"))},
        {CardInfoContent::activeDaysInfo(),
         card(QStringLiteral("Active Days"),
              QStringLiteral("The total number of days you\u2019ve practiced at least once. It shows how steadily "
                             "you keep at it."))},
        {CardInfoContent::bestDayInfo(),
         card(QStringLiteral("Best Day"),
              QStringLiteral("The most sessions you\u2019ve finished in a single day \u2014 your daily practice "
                             "record."))},
    };
    for (const auto& [got, want] : cases) {
        SCOPED_TRACE(want.title.toStdString());
        EXPECT_EQ(got, want);
    }
    // The cards carry them.
    StreaksFixture f;
    StreaksSectionView& section = f.build();
    EXPECT_EQ(section.card(Kind::dayStreak)->info(), CardInfoContent::dayStreakInfo());
    EXPECT_EQ(section.card(Kind::bestDay)->info(), CardInfoContent::bestDayInfo());
}

TEST(CalendarColumn, TitleYearAndReadOutTexts)
{
    // A chosen year of 0 stands for all time in the title. The calendar cannot show that, so
    // displayYear turns the 0 into the current year.
    EXPECT_EQ(streaks::calendarTitle(0, 1234), "1234 SESSIONS ALL TIME");
    EXPECT_EQ(streaks::calendarTitle(2024, 3), "3 SESSIONS IN 2024");
    EXPECT_EQ(streaks::calendarTitle(2024, 0), "0 SESSIONS IN 2024");

    const Calendar berlin = test::mondayFirst();
    struct YearCase {
        int chosen;
        QDateTime now;
        int shown;
    };
    const YearCase years[] = {
        {0, test::berlinTime(2025, 6, 1, 9), 2025},
        {2023, test::berlinTime(2025, 6, 1, 9), 2023},
        // New Year in Berlin while it is still the old year in UTC.
        {0, test::berlinTime(2025, 1, 1, 0, 30), 2025},
    };
    for (const YearCase& y : years) {
        SCOPED_TRACE(y.now.toString(Qt::ISODate).toStdString());
        // The clock is passed in UTC on purpose. Half past midnight on 1 January 2025 in Berlin is
        // 23:30 on 31 December 2024 in UTC, so taking the year before converting would show 2024.
        EXPECT_EQ(streaks::displayYear(y.chosen, y.now.toUTC(), berlin), y.shown);
    }

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(streaks::hoverDateText(berlin.startOfDay(QDate(2025, 3, 5)), english, berlin), "Mar 5, 2025");
    // The day's start in Berlin is the evening before in UTC.
    EXPECT_EQ(streaks::hoverDateText(berlin.startOfDay(QDate(2025, 12, 31)).toUTC(), english, berlin), "Dec 31, 2025");
    const std::pair<qint64, const char*> counts[] = {{0, "No sessions"}, {1, "1 session"}, {2, "2 sessions"}};
    for (const auto& [count, text] : counts)
        EXPECT_EQ(streaks::hoverCountText(count), text);
}

// Translations word the count so that the English plural ending never lands
// on their nouns ("Sitzungs", "сессий: 3s").
TEST(StreaksRules, CountTextsCarryNoEnglishEndingInOtherLanguages)
{
    struct Case {
        const char* language;
        qint64 count;
        const char* text;
    };
    const Case cases[] = {
        {"de", 1, "Sitzungen: 1"}, {"de", 3, "Sitzungen: 3"}, {"es", 3, "sesiones: 3"},
        {"ru", 3, "сессий: 3"},    {"uk", 1, "сесій: 1"},
    };
    for (const Case& c : cases) {
        LocalizationManager::shared().setAppLanguage(QString::fromLatin1(c.language));
        EXPECT_EQ(streaks::hoverCountText(c.count), QString::fromUtf8(c.text)) << c.language;
    }
    // The manager is shared by the process. Left in Ukrainian, it would break the English texts
    // that other tests expect.
    LocalizationManager::shared().setAppLanguage(QStringLiteral("en"));
}

TEST(CalendarColumn, TitleAndCalendarFollowTheYearAndTheActivity)
{
    StreaksFixture f;
    f.history().setActivityData({{streaksDayStart(2024, 3, 1), 2}, {streaksDayStart(2025, 5, 1), 3}});
    // Sets all time explicitly. The title then adds up both years, 2 + 3 = 5, while the calendar
    // still needs one year and takes 2025 from the fixture's clock.
    f.app.setCalendarYear(0);
    StreaksSectionView& section = f.build();
    // All time in the title, the clock's year in the calendar.
    EXPECT_EQ(section.calendarTitle()->text(), "5 SESSIONS ALL TIME");
    EXPECT_EQ(section.calendar()->selectedYear(), 2025);
    f.app.setCalendarYear(2024);
    EXPECT_EQ(section.calendarTitle()->text(), "2 SESSIONS IN 2024");
    EXPECT_EQ(section.calendar()->selectedYear(), 2024);
    f.history().setActivityData({{streaksDayStart(2024, 3, 1), 7}});
    EXPECT_EQ(section.calendarTitle()->text(), "7 SESSIONS IN 2024");
    f.app.setCalendarYear(2019);
    EXPECT_EQ(section.calendarTitle()->text(), "0 SESSIONS IN 2019");
    EXPECT_EQ(section.calendar()->selectedYear(), 2019);
}

TEST(CalendarColumn, AHoveredDayReplacesTheLegendWithoutMovingTheHeader)
{
    StreaksFixture f;
    f.history().setActivityData({{streaksDayStart(2025, 3, 4), 2}, {streaksDayStart(2025, 3, 6), 1}});
    StreaksSectionView& section = f.build();
    CalendarHeaderLegend& legend = *section.legend();
    CalendarLegendRow& row = *legend.legendRow();
    // The geometry is recorded before any hover, as the measure for the checks that nothing moved
    // once the read-out has taken the legend's place.
    const QRect header = section.headerLine()->geometry();
    const QRect panel = section.calendarPanel()->geometry();
    EXPECT_EQ(legend.height(), 16);
    EXPECT_EQ(row.opacity(), 1);
    EXPECT_FALSE(legend.hoverLabel()->isVisibleTo(&legend));

    // The squares are the calendar's colours, level 0 first.
    const QImage image = test::renderAt(row, 1);
    const QList<QRectF> squares = row.squareRects();
    ASSERT_EQ(squares.size(), 5);
    for (int level = 0; level < 5; ++level) {
        SCOPED_TRACE(level);
        const QColor got = image.pixelColor(squares[level].center().toPoint());
        const QColor want = ActivityCalendarView::levelColor(level);
        // Compares how opaque each square is drawn, with a tolerance of 2 for rounding when the
        // row is rendered.
        EXPECT_NEAR(got.alpha(), want.alpha(), 2);
    }
    EXPECT_LE(squares.last().right(), row.width());

    const auto readOut = [&] { return legend.hoverLabel()->dateText() + " " + legend.hoverLabel()->countText(); };
    // The label formats dates for the system's locale, so the expected text is made by the same
    // rule. A fixed English string would fail on a machine set to another language.
    const QString march4 = streaks::hoverDateText(streaksDayStart(2025, 3, 4), QLocale::system(), test::mondayFirst());
    f.hover.setHoveredDay(streaksDayStart(2025, 3, 4));
    EXPECT_TRUE(legend.hoverLabel()->isVisibleTo(&legend));
    EXPECT_EQ(readOut(), march4 + " 2 sessions");
    f.animations.advance(120);
    EXPECT_EQ(row.opacity(), 0);
    // The faded row is transparent but not hidden. A hidden widget would normally give up its
    // place in a layout, and the header could then change its size.
    EXPECT_TRUE(row.isVisibleTo(&legend));
    f.hover.setHoveredDay(streaksDayStart(2025, 3, 6));
    EXPECT_TRUE(readOut().endsWith(" 1 session"));
    // A day without sessions still gets a read-out. Going from one day to the next must not bring
    // the row back in between, so its opacity stays at 0.
    f.hover.setHoveredDay(streaksDayStart(2025, 3, 5));
    EXPECT_TRUE(readOut().endsWith(" No sessions"));
    EXPECT_EQ(row.opacity(), 0);
    // Layout requests are posted events. Delivering them first makes sure that a shift caused by
    // the read-out would already show in the geometry compared next.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(section.headerLine()->geometry().height(), header.height());
    EXPECT_EQ(section.calendarPanel()->geometry(), panel);

    // Off the calendar: the read-out goes at once, the row fades back.
    f.hover.setHoveredDay(std::nullopt);
    EXPECT_FALSE(legend.hoverLabel()->isVisibleTo(&legend));
    // Half of the 120 ms fade. The wide bounds check that the row is on its way without tying the
    // test to one easing curve.
    f.animations.advance(60);
    EXPECT_GT(row.opacity(), 0.2);
    EXPECT_LT(row.opacity(), 0.8);
    f.animations.advance(60);
    EXPECT_EQ(row.opacity(), 1);
    EXPECT_EQ(section.calendarPanel()->geometry(), panel);
}

TEST(CalendarColumn, SelectDayFiltersTheHistoryAndReloadsOnce)
{
    StreaksFixture f;
    f.loadHistory({test::practiceAt(test::berlinTime(2025, 3, 4, 10), 50)});
    StreaksSectionView& section = f.build();
    QSignalSpy filterChanges(f.model->filter(), &SessionFilterStore::dateFilterChanged);
    const qint64 version = f.model->filter()->filterVersion();
    // The counts are taken after the section is built, so that jobs or filter changes from loading
    // and building do not enter the comparison.
    const size_t before = f.tasks.size();
    section.selectDay(streaksDayStart(2025, 3, 4));
    EXPECT_EQ(filterChanges.count(), 1);
    EXPECT_EQ(f.model->filter()->dateFilter(), streaksDayStart(2025, 3, 4));
    // Choosing a day must queue exactly one job and raise the filter version once. Two of either
    // would mean that a single choice is handled as two changes and reloads the history twice.
    EXPECT_EQ(f.tasks.size(), before + 1);
    EXPECT_EQ(f.model->filter()->filterVersion(), version + 1);
}
