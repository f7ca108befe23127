// The progress chart's pointer layer: the point under the pointer, the
// hover delay and fades, the marker, and the card with its rows and header.
#include "StatsTestSupport.h"

#include "kit/KitTestSupport.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "stats/views/ProfileChartGeometry.h"
#include "stats/views/ProfileChartHoverRules.h"
#include "stats/views/ProfileChartTooltip.h"
#include "stats/views/ProfileChartView.h"
#include "support/ManualAnimationDriver.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Fixed so that the expected header texts do not depend on the language of the machine running the
// tests.
const QLocale kHoverLocale{QLocale::English, QLocale::UnitedStates};
constexpr double kHoverMargin = 30;

// `n` daily points from 3 March 2025, medians 40, 41, …
ProfileChartData hoverSeries(int n, ProfileChartMode mode = ProfileChartMode::daily)
{
    // The quartiles lie 4 either side of the median and the smoothed values repeat the medians,
    // one per point. For ten points the values run from 36 to 53, well inside the speed range of
    // 30 to 70.
    ProfileChartData data;
    data.mode = mode;
    for (int i = 0; i < n; ++i) {
        ProfileChartPoint p;
        p.date = test::berlinTime(2025, 3, 3).addDays(i);
        p.medianWpm = 40 + i;
        p.p25 = p.medianWpm - 4;
        p.p75 = p.medianWpm + 4;
        p.sessionCount = 2;
        p.avgAccuracy = 95;
        data.points << p;
        data.emaValues << p.medianWpm;
    }
    data.wpmRange = {30, 60.0 + n};
    return data;
}

ProfileChartPoint hoverPoint(double median, double p25, double p75, qint64 sessions, double accuracy)
{
    // Leaves the date unset, since the card's rows are built without it; headers are tested with
    // dates of their own.
    ProfileChartPoint p;
    p.medianWpm = median;
    p.p25 = p25;
    p.p75 = p75;
    p.sessionCount = sessions;
    p.avgAccuracy = accuracy;
    return p;
}

// A chart of ten points 600 × 240 in a scroll area's content, on a manual
// scheduler and animation clock.
class ProgressChartHoverState : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::pinKitLook();
        scroll.resize(900, 500);
        auto* content = new QWidget;
        content->setFixedSize(880, 600);
        scroll.setWidget(content);
        // The content widget owns the chart and the scroll area owns the content, so the pointer
        // here is not an owning one. The manual scheduler makes the hover delay pass only when a
        // test advances it.
        chart = new ProfileChartView(content, &scheduler);
        chart->setCalendarSource(&test::mondayFirst);
        chart->setChartData(hoverSeries(10));
        // Leaves 120 above the chart and 240 to its right inside the content, room for a card that
        // overhangs the chart's edges.
        chart->setGeometry(40, 120, 600, 240);
        // Needed for the card checks: Qt calls a child visible only while its window is shown.
        scroll.show();
    }

    double xOf(qsizetype i) const
    {
        // Computed from the chart's present size, unit and data, so the positions stay right after
        // a test swaps in a series of another length.
        const auto& data = chart->chartData();
        return ProfileChartGeometry::make(chart->width(), chart->height(),
                                          ProfileChartGeometry::leftMargin(data, chart->speedUnit()),
                                          data->points.size(), data->wpmRange)
            .x(static_cast<double>(i));
    }
    // Calls the hover handler directly, past Qt's event delivery; one test below sends real events
    // instead. Leaving is the same call without a position.
    void moveTo(double x) { chart->handleHover(QPointF(x, 100), QSizeF(chart->size())); }
    void leave() { chart->handleHover(std::nullopt, QSizeF(chart->size())); }
    // No card exists until one is first needed, hence the null test before the visibility.
    bool cardShown() const { return chart->tooltip() && chart->tooltip()->isVisible(); }

    test::ManualAnimationDriver animations;
    ManualClock clock;
    // Members are destroyed from the last to the first, so the scroll area and its chart go before
    // the scheduler the chart points to, and the scheduler before its clock. Keep this order.
    ManualScheduler scheduler{clock};
    QScrollArea scroll;
    ProfileChartView* chart = nullptr;
};

}  // namespace

TEST(ProgressChartHover, PointIndexTable)
{
    // Ten points over W = 600 − 30 − 18 = 552 less two insets of 8: a step
    // of 536 / 9 from 8 into the plot.
    const std::optional<ProfileChartData> ten = hoverSeries(10);
    const std::optional<ProfileChartData> one = hoverSeries(1);
    // The first point lies at 30 + 4 + 8 = 42 and the last at 42 + 536 = 578. With a step of about
    // 59.6, a point is found for x between roughly 12.2 and 607.8, both ends excluded.
    const double left = kHoverMargin + 4 + 8;
    const double step = 536.0 / 9;
    struct Case {
        const char* name;
        double x;
        double width;
        const std::optional<ProfileChartData>* data;
        std::optional<qsizetype> expected;
    };
    // Two kinds of nothing: no data object at all, and one whose list of points is empty. Both
    // must give no index, without a division by a missing step.
    const std::optional<ProfileChartData> none;
    const std::optional<ProfileChartData> empty = ProfileChartData{};
    const Case cases[] = {
        {"first point", left, 600, &ten, 0},
        {"last point", left + 536, 600, &ten, 9},
        {"nearer the second", left + 0.6 * step, 600, &ten, 1},
        {"just inside half a step left", left - 0.49 * step, 600, &ten, 0},
        {"half a step left", left - 0.5 * step, 600, &ten, std::nullopt},
        {"half a step right of the last", left + 9.5 * step, 600, &ten, std::nullopt},
        {"just inside half a step right", left + 9.49 * step, 600, &ten, 9},
        {"one point, far outside", -500, 600, &one, 0},
        {"no room", left, kHoverMargin + 18, &ten, std::nullopt},
        {"no data", left, 600, &none, std::nullopt},
        {"no points", left, 600, &empty, std::nullopt},
    };
    // A single point has no neighbour to measure half a step from, so it is found from any
    // position, even at -500. A width of 30 + 18 leaves a plot of zero width, where nothing is
    // found.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(profilechart::pointIndex(c.x, c.width, *c.data, kHoverMargin), c.expected);
    }
}

TEST_F(ProgressChartHoverState, EnterAndLeaveWithinTheDelayShowsNothing)
{
    moveTo(xOf(3));
    // Two indexes are kept: the hovered one follows the pointer at once, the visible one waits for
    // the delay and governs the card and the marker.
    EXPECT_EQ(chart->hoveredIndex(), 3);
    EXPECT_TRUE(chart->hoverDelayPending());
    scheduler.advance(0.2);
    leave();
    EXPECT_FALSE(chart->hoverDelayPending());
    // Leaving takes the job out of the scheduler rather than letting it run to no effect. The long
    // advance that follows confirms that nothing turns up late.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    scheduler.advance(1);
    EXPECT_EQ(chart->visibleIndex(), std::nullopt);
    EXPECT_FALSE(cardShown());
    EXPECT_FALSE(chart->markerRect());
}

TEST_F(ProgressChartHoverState, TheDelayShowsThePointHoveredWhenItEnds)
{
    moveTo(xOf(3));
    scheduler.advance(0.1);
    moveTo(xOf(7));
    // A move during the delay starts no second one.
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    // Completes 0.25 s counted from the first move: 0.1 before the second move and 0.15 after it.
    // The point is looked up when the delay ends, so 7 is shown and not 3.
    scheduler.advance(0.15);
    EXPECT_EQ(chart->visibleIndex(), 7);
    EXPECT_FALSE(chart->hoverDelayPending());
    ASSERT_TRUE(cardShown());
    // Point 7 is seven days after 3 March.
    EXPECT_EQ(chart->tooltip()->header(), QStringLiteral("Mar 10"));
    // Fading in over 0.15 s, the marker with the card.
    animations.advance(60);
    EXPECT_GT(chart->hoverOpacity(), 0);
    EXPECT_LT(chart->hoverOpacity(), 1);
    animations.advance(200);
    EXPECT_DOUBLE_EQ(chart->hoverOpacity(), 1);
    const std::optional<QRectF> marker = chart->markerRect();
    ASSERT_TRUE(marker);
    // The marker is a hairline centred on the point. At a chart height of 240 it runs from 10 to
    // 214, which leaves 26 free below it.
    EXPECT_DOUBLE_EQ(marker->center().x(), xOf(7));
    EXPECT_EQ(marker->width(), 0.5);
    EXPECT_EQ(marker->top(), 10);
    EXPECT_EQ(marker->height(), chart->height() - 36);

    // The neighbour: at once, no fade running.
    moveTo(xOf(8));
    EXPECT_EQ(chart->visibleIndex(), 8);
    EXPECT_DOUBLE_EQ(chart->hoverOpacity(), 1);
    EXPECT_EQ(chart->tooltip()->header(), QStringLiteral("Mar 11"));

    // Off every point: gone at once, and the next point waits anew.
    moveTo(xOf(9) + 200);
    // The pointer is reported at a position here, but one more than half a step past the last
    // point. That drops the card without a fade, unlike leaving the chart.
    EXPECT_EQ(chart->hoveredIndex(), std::nullopt);
    EXPECT_EQ(chart->visibleIndex(), std::nullopt);
    EXPECT_FALSE(cardShown());
    EXPECT_FALSE(chart->markerRect());
    moveTo(xOf(2));
    EXPECT_EQ(chart->visibleIndex(), std::nullopt);
    // One hundredth short of the delay, to show that the point waits the full 0.25 s again after
    // the card was dropped.
    scheduler.advance(0.24);
    EXPECT_EQ(chart->visibleIndex(), std::nullopt);
    scheduler.advance(0.01);
    EXPECT_EQ(chart->visibleIndex(), 2);
}

TEST_F(ProgressChartHoverState, LeavingFadesOutAndLeavesNothing)
{
    moveTo(xOf(4));
    scheduler.advance(0.25);
    animations.advance(200);
    leave();
    EXPECT_EQ(chart->hoveredIndex(), std::nullopt);
    // The visible index is cleared as soon as the pointer leaves, while the card and marker live
    // on until the fade ends. Code that asks whether something is still drawn cannot go by the
    // index.
    EXPECT_EQ(chart->visibleIndex(), std::nullopt);
    animations.advance(60);
    EXPECT_TRUE(cardShown());
    EXPECT_TRUE(chart->markerRect());  // the last point, fading
    EXPECT_LT(chart->hoverOpacity(), 1);
    animations.advance(200);
    EXPECT_FALSE(cardShown());
    EXPECT_FALSE(chart->markerRect());
}

TEST_F(ProgressChartHoverState, OnePointShowsFromAnywhereAndAShorterSeriesDrawsNoMarker)
{
    chart->setChartData(hoverSeries(1));
    // Two pixels from the right edge, far from any neighbour rule: the only point answers from
    // there too.
    moveTo(chart->width() - 2);
    scheduler.advance(0.25);
    EXPECT_EQ(chart->visibleIndex(), 0);
    EXPECT_TRUE(cardShown());

    chart->setChartData(hoverSeries(10));
    moveTo(xOf(8));
    // No wait is needed because the card was already showing when the series was replaced; new
    // data does not end the hover.
    EXPECT_EQ(chart->visibleIndex(), 8);
    // The index stays; past the new end nothing of it is drawn.
    chart->setChartData(hoverSeries(5));
    // Five points end at index 4, so 8 has no point behind it. Marker and card have to check the
    // index against the current series before drawing.
    EXPECT_EQ(chart->visibleIndex(), 8);
    EXPECT_FALSE(chart->markerRect());
    EXPECT_FALSE(cardShown());
    moveTo(xOf(2));
    // The hover counts as still showing although nothing was drawn, so the next valid point
    // appears without a new delay.
    EXPECT_EQ(chart->visibleIndex(), 2);
    EXPECT_TRUE(chart->markerRect());
    EXPECT_TRUE(cardShown());
}

TEST_F(ProgressChartHoverState, MouseEventsDriveItAndHidingClearsIt)
{
    const QPointF at(xOf(5), 50);
    // With no button pressed, Qt passes a move on only to a widget that has mouse tracking, so
    // this event also depends on the chart having it turned on.
    QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &move);
    EXPECT_EQ(chart->hoveredIndex(), 5);
    scheduler.advance(0.25);
    EXPECT_EQ(chart->visibleIndex(), 5);
    QEvent leaveEvent(QEvent::Leave);
    QApplication::sendEvent(chart, &leaveEvent);
    EXPECT_EQ(chart->hoveredIndex(), std::nullopt);

    moveTo(xOf(5));
    scheduler.advance(0.25);
    // Hiding ends the hover without a fade and leaves no job in the scheduler, which could
    // otherwise bring the card back on a hidden chart.
    chart->hide();
    EXPECT_EQ(chart->visibleIndex(), std::nullopt);
    EXPECT_FALSE(cardShown());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(ProgressChartHoverState, TheCardIsARaisedPassThroughChildOfTheScrollContent)
{
    moveTo(xOf(2));
    scheduler.advance(0.25);
    ProfileChartTooltip* card = chart->tooltip();
    ASSERT_NE(card, nullptr);
    QWidget* content = scroll.widget();
    // As a child of the content the card is not clipped to the chart and scrolls along with it. It
    // lets the mouse through, since a card that took the pointer would make the chart see a leave.
    EXPECT_EQ(card->parentWidget(), content);
    EXPECT_TRUE(card->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Raising a widget moves it to the end of its parent's list of children, so the last place
    // stands for the top of the stack.
    EXPECT_EQ(content->children().last(), card);  // raised
    // The card's rectangle is given in the widget's own coordinates; adding the position turns it
    // into content coordinates. The checks allow one pixel because widgets sit on whole pixels.
    const QRectF cardInContent = card->cardRect().translated(card->pos());
    // Centred 34 below the chart's top and 85 right of the point: it overhangs the top.
    EXPECT_NEAR(cardInContent.center().x(), chart->x() + xOf(2) + 85, 1);
    EXPECT_NEAR(cardInContent.center().y(), chart->y() + 34, 1);
    EXPECT_LT(cardInContent.top(), chart->y());

    // Within 174 of the right edge: on the left.
    moveTo(xOf(9));
    EXPECT_NEAR(card->cardRect().translated(card->pos()).center().x(), chart->x() + xOf(9) - 85, 1);
    // A moved chart takes its card along.
    chart->move(chart->x() + 30, chart->y());
    EXPECT_NEAR(card->cardRect().translated(card->pos()).center().x(), chart->x() + xOf(9) - 85, 1);

    // The card goes with the chart.
    QPointer<ProfileChartTooltip> held(card);
    delete chart;
    chart = nullptr;
    EXPECT_TRUE(held.isNull());
}

TEST(ProgressChartTooltip, CentresRowsAndHeaders)
{
    // The card sits 85 to the right up to x = 600 − 174 = 426, giving 511, and flips to the left
    // from 427, giving 342.
    EXPECT_EQ(profilechart::tooltipCentre(100, 600), QPointF(185, 34));
    EXPECT_EQ(profilechart::tooltipCentre(426, 600), QPointF(511, 34));
    EXPECT_EQ(profilechart::tooltipCentre(427, 600), QPointF(342, 34));

    using R = profilechart::TooltipValueRole;
    using Row = profilechart::TooltipRow;
    // In raw mode the quartiles and the session count are ignored. The speed is converted at five
    // characters a word, 60 × 5 = 300, and 97.46 is rounded to one decimal.
    const QList<Row> raw =
        profilechart::tooltipRows(hoverPoint(60, 0, 0, 1, 97.46), ProfileChartMode::raw, SpeedUnit::cpm);
    EXPECT_EQ(raw, (QList<Row>{{"Speed", "300", R::cursor, 1, QStringLiteral("CPM")},
                               {"Accuracy", "97.5%", R::primary, 0.95, std::nullopt}}));
    // Speeds are cut to whole numbers, not rounded: 45.9 shows as 45 and 52.7 as 52. A count of
    // one takes the singular label, and accuracy has no row in this mode.
    const QList<Row> daily =
        profilechart::tooltipRows(hoverPoint(45.9, 40, 52.7, 1, 90), ProfileChartMode::daily, SpeedUnit::wpm);
    EXPECT_EQ(daily, (QList<Row>{{"Median", "45", R::cursor, 1, QStringLiteral("WPM")},
                                 {"Range", "40–52", R::primary, 0.95, QStringLiteral("WPM")},
                                 {"Session", "1", R::primary, 1, std::nullopt}}));
    EXPECT_EQ(profilechart::tooltipRows(hoverPoint(45, 40, 52, 3, 90), ProfileChartMode::weekly, SpeedUnit::wpm)[2],
              (Row{"Sessions", "3", R::primary, 1, std::nullopt}));

    // The calendar supplies the zone in which a date is read. The last case depends on it: 00:30
    // on 5 March in Berlin is 23:30 on the 4th in UTC.
    const Calendar berlin = test::mondayFirst();
    const auto header = [&](const QDateTime& date, ProfileChartMode mode) {
        return profilechart::tooltipHeader(date, mode, berlin, kHoverLocale);
    };
    EXPECT_EQ(header(test::berlinTime(2025, 3, 5, 14, 7), ProfileChartMode::raw), QStringLiteral("Mar 5, 2:07 PM"));
    // The locale supplies the month's name and the form of the time; the order of month before day
    // stays as it is in English.
    EXPECT_EQ(profilechart::tooltipHeader(test::berlinTime(2025, 3, 5, 14, 7), ProfileChartMode::raw, berlin,
                                          QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("März 5, 14:07"));
    EXPECT_EQ(header(test::berlinTime(2025, 3, 5, 0, 0), ProfileChartMode::daily), QStringLiteral("Mar 5"));
    // The given date is the first day of the week and the last is six days on, 3 + 6 = 9. The
    // month is not repeated while both days share it.
    EXPECT_EQ(header(test::berlinTime(2025, 3, 3, 0, 0), ProfileChartMode::weekly), QStringLiteral("Week of Mar 3–9"));
    // Across the change to summer time (30 March) and across a month end.
    EXPECT_EQ(header(test::berlinTime(2025, 3, 24, 0, 0), ProfileChartMode::weekly),
              QStringLiteral("Week of Mar 24–30"));
    // Six days after 31 March is 6 April, so the second month is named too. The same holds over
    // the year's end below, where no year is added.
    EXPECT_EQ(header(test::berlinTime(2025, 3, 31, 0, 0), ProfileChartMode::weekly),
              QStringLiteral("Week of Mar 31–Apr 6"));
    EXPECT_EQ(header(test::berlinTime(2025, 12, 29, 0, 0), ProfileChartMode::weekly),
              QStringLiteral("Week of Dec 29–Jan 4"));
    // A UTC instant is read in the calendar's zone.
    EXPECT_EQ(header(test::berlinTime(2025, 3, 5, 0, 30).toUTC(), ProfileChartMode::daily), QStringLiteral("Mar 5"));
}

TEST(ProgressChartTooltip, CardKeepsItsIdealSizeAndTakesNoMouse)
{
    test::pinKitLook();
    ProfileChartTooltip card;
    card.setContent(QStringLiteral("Week of Mar 3–9"),
                    profilechart::tooltipRows(hoverPoint(45, 40, 52, 3, 90), ProfileChartMode::weekly, SpeedUnit::wpm));
    // Setting the content must also resize the widget, as no layout does it here: this card has no
    // parent.
    EXPECT_EQ(card.size(), card.sizeHint());
    EXPECT_TRUE(card.testAttribute(Qt::WA_TransparentForMouseEvents));
    const QSizeF ideal = card.cardSize();
    // Padding 12 each side around a label column of at least 68.
    EXPECT_GE(ideal.width(), 24 + 68 + 8);
    // The widget may be larger than the card drawn in it, but the card must fit inside or its edge
    // would be cut off.
    EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(card.size())).contains(card.cardRect()));
    // Places the centre of the drawn card at the point, not that of the widget, so the check goes
    // through the card's rectangle.
    card.centreCardAt(QPointF(200, 34));
    EXPECT_NEAR(card.cardRect().translated(card.pos()).center().x(), 200, 1);
    // Painted: not blank.
    const QImage image = test::renderAt(card, 1);
    EXPECT_GT(image.pixelColor(card.cardRect().center().toPoint()).alpha(), 200);
}
