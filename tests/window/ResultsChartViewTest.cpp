/*
 * Checks the results chart by rendering it to an image and reading pixels, and by driving its
 * hover with hand-moved clocks. The drawing tests take positions from the chart's own geometry, so
 * they follow its layout instead of fixed pixels. The hover tests share a fixture in which a
 * scheduler runs the delay before the card appears and a separate driver runs the fades; neither
 * moves unless a test advances it. The remaining tests cover the tooltip card, its key chips and
 * the section that puts a title and legend above the chart. Seconds are indexed from zero, so
 * index 11 is the second shown as 12.
 */
#include "window/results/ResultsChartView.h"
#include "ResultsTestSupport.h"
#include "kit/KitStyle.h"
#include "kit/KitTestSupport.h"
#include "kit/SessionKeyChip.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "settings/ThemeManager.h"
#include "stats/views/SessionKeyChipWithCount.h"
#include "support/ManualAnimationDriver.h"
#include "window/results/ResultsChartSection.h"
#include "window/results/TooltipContent.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Whether two colours are within `tolerance` on every channel.
bool near(QColor a, QColor b, int tolerance = 24)
{
    // Alpha is not compared. The tolerance leaves room for edge pixels blended with what lies
    // beneath them.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// At the default ratio one logical unit covers two image pixels, which is why the tests multiply
// geometry by 2 before reading the image.
QImage render(ResultsChartView& chart, qreal ratio = 2)
{
    return test::renderAt(chart, ratio);
}

}  // namespace

TEST(ResultsChart, TypoCrossCentreIsDrawnInTheErrorColour)
{
    test::pinKitLook();
    const SessionResult result = test::loadResultFixture("session-60s.json");
    ResultsChartView chart(chart::ChartSeries::of(result), SpeedUnit::wpm);
    chart.resize(800, 198);
    const QImage image = render(chart);
    const chart::ChartGeometry g = chart.chartGeometry();
    // Second 12 holds the most typos (3): its cross sits on the scale's 3.
    const QPointF centre(g.x(11), g.yE(3));
    const QColor pixel = image.pixelColor((centre * 2).toPoint());
    EXPECT_TRUE(near(pixel, kit::colors().textError)) << pixel.name().toStdString();
    EXPECT_EQ(chart.accessibleName(), chart::chartSummary(chart.series(), SpeedUnit::wpm));
}

TEST(ResultsChart, TheClipKeepsTheCurveAboveTheBaseline)
{
    test::pinKitLook();
    // The smooth curve from 0, 0 to 60 swings below 0 before it climbs.
    ResultsChartView chart(test::speeds({0, 0, 60}), SpeedUnit::wpm);
    chart.resize(800, 198);
    const QImage image = render(chart);
    const chart::ChartGeometry g = chart.chartGeometry();
    // Rounding up and adding one skips the row the baseline itself may touch: a baseline at 170.25
    // would land on 340.5, so the count would start at row 342.
    const int firstRowBelow = static_cast<int>(std::ceil(g.baseline() * 2)) + 1;
    int inked = 0;
    for (int y = firstRowBelow; y < image.height(); ++y)
        for (int x = static_cast<int>(g.left * 2) + 2; x < static_cast<int>((g.left + g.plotWidth) * 2) - 2; ++x)
            inked += qAlpha(image.pixel(x, y)) > 0;
    EXPECT_EQ(inked, 0);
    // The line is there above it.
    int above = 0;
    // Without this second count an entirely empty image would pass the check above.
    for (int y = 0; y < firstRowBelow - 2; ++y)
        for (int x = static_cast<int>(g.left * 2); x < static_cast<int>((g.left + g.plotWidth) * 2); ++x)
            above += qAlpha(image.pixel(x, y)) > 0;
    EXPECT_GT(above, 0);
}

TEST(ResultsChart, TooLittleDataOrRoomDrawsNothingButKeepsTheLabel)
{
    test::pinKitLook();
    struct Case {
        QList<double> wpm;
        QSize size;
    };
    // In turn: a single point, no points, a chart too narrow for a plot, and one too low for it.
    // The last two have enough data, so only the size can blank them.
    const Case cases[] = {{{42}, {800, 198}}, {{}, {800, 198}}, {{30, 40}, {40, 198}}, {{30, 40}, {800, 20}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        ResultsChartView chart(test::speeds(c.wpm), SpeedUnit::wpm);
        chart.resize(c.size);
        const QImage image = render(chart);
        bool blank = true;
        for (int y = 0; y < image.height() && blank; ++y)
            for (int x = 0; x < image.width() && blank; ++x)
                blank = qAlpha(image.pixel(x, y)) == 0;
        EXPECT_TRUE(blank);
        EXPECT_FALSE(chart.accessibleName().isEmpty());
    }
}

TEST(ResultsChart, TheBaseDrawingIsCachedAndRedrawnForANewTheme)
{
    test::pinKitLook(ThemeId::dracula);
    const SessionResult result = test::loadResultFixture("session-60s.json");
    ResultsChartView chart(chart::ChartSeries::of(result), SpeedUnit::wpm);
    chart.resize(800, 198);
    // The size stays the same across the theme change, so one geometry gives the cross's pixel for
    // both renders.
    const chart::ChartGeometry g = chart.chartGeometry();
    const QPoint cross = (QPointF(g.x(11), g.yE(3)) * 2).toPoint();
    // This render has to come before the switch: it gives the chart a drawing in the old theme
    // that it could wrongly show again.
    const QColor dark = render(chart).pixelColor(cross);
    ThemeManager::shared().setPreviewThemeId(ThemeId::latte);
    const QColor light = render(chart).pixelColor(cross);
    // The colour is looked up after the switch, so it belongs to the new theme.
    EXPECT_TRUE(near(light, kit::colors().textError));
    EXPECT_NE(dark, light);
}

namespace {

// A chart of the 60-second fixture on a page, hovered on a manual clock.
class ResultsChartHoverState : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::pinKitLook();
        page.resize(900, 400);
        chart = new ResultsChartView(chart::ChartSeries::of(test::loadResultFixture("session-60s.json")),
                                     SpeedUnit::wpm, &page, {.scheduler = &scheduler, .tooltipHost = &page});
        // The offset inside the page keeps chart and page coordinates apart, so a test that mixes
        // them up fails.
        chart->setGeometry(50, 100, 800, 198);
    }

    // The pointer's x over second i.
    double xOf(qsizetype i) const { return chart->chartGeometry().x(static_cast<double>(i)); }

    // The page is never shown, so isVisible() would be false throughout; isVisibleTo asks whether
    // the card would show if the page did.
    bool cardShown() const { return chart->tooltip() && chart->tooltip()->isVisibleTo(&page); }

    // The order of these members matters. They are destroyed from the last up, so the page deletes
    // its child chart while the scheduler handed to that chart, and the clock under the scheduler,
    // still exist.
    test::ManualAnimationDriver animations;
    ManualClock clock;
    ManualScheduler scheduler{clock};
    QWidget page;
    ResultsChartView* chart = nullptr;
};

}  // namespace

TEST_F(ResultsChartHoverState, ResultsChartHoverShowsOnlyAfterAQuarterSecond)
{
    // Leaving at 0.2 s must cancel the delay. The empty queue at the end shows that the task is
    // gone, not just that it ran without effect.
    chart->pointerMoved(xOf(3));
    scheduler.advance(0.2);
    EXPECT_EQ(chart->visibleIndex(), std::nullopt);
    chart->pointerLeft();
    scheduler.advance(1);
    EXPECT_EQ(chart->visibleIndex(), std::nullopt);
    EXPECT_FALSE(cardShown());
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    // The delay takes the second under the pointer when it ends.
    chart->pointerMoved(xOf(3));
    // Moving on does not restart the delay: 0.1 s over index 3 plus 0.15 s over index 11 makes the
    // quarter second, though the pointer spent less than that on 11.
    scheduler.advance(0.1);
    chart->pointerMoved(xOf(11));
    EXPECT_EQ(chart->hoveredIndex(), 11);
    scheduler.advance(0.15);
    EXPECT_EQ(chart->visibleIndex(), 11);
    EXPECT_TRUE(cardShown());
    EXPECT_EQ(chart->tooltip()->values().second, 12);
    // Advancing the scheduler does not move the fade, so the animation driver needs its own step
    // before the overlay is fully opaque.
    animations.advance(200);
    EXPECT_DOUBLE_EQ(chart->overlayOpacity(), 1);
}

TEST_F(ResultsChartHoverState, ResultsChartHoverFollowsAtOnceAndTheMarginHidesAtOnce)
{
    chart->pointerMoved(xOf(11));
    scheduler.advance(0.25);
    animations.advance(200);
    // No clock moves between this call and the checks, so a card that is already up must change
    // within the call itself.
    chart->pointerMoved(xOf(12));
    EXPECT_EQ(chart->visibleIndex(), 12);
    EXPECT_EQ(chart->tooltip()->values().second, 13);
    EXPECT_DOUBLE_EQ(chart->overlayOpacity(), 1);

    // An x of 2 is in the margin left of the plot and maps to no second. The card goes without any
    // animation step, unlike on leaving the chart.
    chart->pointerMoved(2);
    EXPECT_EQ(chart->hoveredIndex(), std::nullopt);
    EXPECT_EQ(chart->visibleIndex(), std::nullopt);
    EXPECT_FALSE(cardShown());

    // Hiding in the margin also ends the instant following: coming back starts a new
    // quarter-second wait.
    chart->pointerMoved(xOf(20));
    EXPECT_EQ(chart->visibleIndex(), std::nullopt);
    EXPECT_TRUE(chart->hoverDelayPending());
    scheduler.advance(0.25);
    EXPECT_EQ(chart->visibleIndex(), 20);
}

TEST_F(ResultsChartHoverState, ResultsChartHoverFadesOutOnLeaving)
{
    chart->pointerMoved(xOf(11));
    scheduler.advance(0.25);
    animations.advance(200);
    // The indices clear at once while the card stays up for the fade: it is part transparent after
    // the step of 60 and hidden once the further 200 have run.
    chart->pointerLeft();
    EXPECT_EQ(chart->visibleIndex(), std::nullopt);
    EXPECT_EQ(chart->hoveredIndex(), std::nullopt);
    animations.advance(60);
    EXPECT_TRUE(cardShown());
    EXPECT_GT(chart->overlayOpacity(), 0);
    EXPECT_LT(chart->overlayOpacity(), 1);
    animations.advance(200);
    EXPECT_FALSE(cardShown());
}

TEST_F(ResultsChartHoverState, ResultsChartTooltipSitsAboveTheChartAndLetsMovesThrough)
{
    chart->pointerMoved(xOf(11));
    scheduler.advance(0.25);
    TooltipContent* card = chart->tooltip();
    ASSERT_NE(card, nullptr);
    // The host is the card's parent, not the chart, so the chart's edges do not clip it. It also
    // means that moving cardRect by pos() gives page coordinates.
    EXPECT_EQ(card->parentWidget(), &page);
    const QRectF cardInPage = card->cardRect().translated(card->pos());
    // Centred 14 below the chart's top, so it overhangs that edge.
    EXPECT_NEAR(cardInPage.center().y(), chart->y() + 14, 1);
    EXPECT_LT(cardInPage.top(), chart->y());
    // Second 12 has chips and room at the right: the card is right of the marker.
    EXPECT_GT(cardInPage.left(), chart->x() + xOf(11));

    // A move over the card reaches the chart.
    const QPoint overCard = cardInPage.center().toPoint() + QPoint(0, 20);
    // The card's centre is about 14 below the chart's top, so 20 further down is about 34 into a
    // chart 198 high.
    ASSERT_TRUE(chart->geometry().contains(overCard));
    // childAt passes over widgets that are transparent for the mouse, so getting the chart here
    // shows that the card does not catch the move.
    QWidget* target = page.childAt(overCard);
    ASSERT_EQ(target, chart);
    const QPointF local = chart->mapFrom(&page, QPointF(overCard));
    QMouseEvent move(QEvent::MouseMove, local, chart->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Elsewhere the tests call pointerMoved directly; this sends a real Qt event, so the chart's
    // mouse handling is covered as well.
    QApplication::sendEvent(target, &move);
    EXPECT_EQ(chart->hoveredIndex(), chart::hoverIndex(local.x(), chart->width(), chart->chartGeometry().left, 60));
    EXPECT_EQ(chart->visibleIndex(), chart->hoveredIndex());

    // Near the right edge it opens to the left.
    chart->pointerMoved(xOf(59));
    // The card has moved since cardInPage was taken, so its rectangle is read again.
    const QRectF leftCard = card->cardRect().translated(card->pos());
    EXPECT_LT(leftCard.right(), chart->x() + xOf(59));
}

TEST(ResultsChartTooltip, CardRowsColoursAndChips)
{
    test::pinKitLook();
    const SessionResult result = test::loadResultFixture("session-60s.json");
    TooltipContent card;
    card.setValues(chart::tooltipValues(chart::ChartSeries::of(result), SpeedUnit::wpm, 11));
    const auto rows = card.rows();
    ASSERT_EQ(rows.size(), 4);
    QStringList texts;
    for (const auto& row : rows)
        texts << (row.label + " " + row.value + " " + row.unit).trimmed();
    EXPECT_EQ(texts, QStringList({"Time 12 sec", "Speed 43 wpm", "Raw speed 60 wpm", "Typos 3"}));
    EXPECT_EQ(rows[3].valueColor, kit::colors().textError);
    EXPECT_EQ(rows[1].valueColor, kit::colors().cursor);
    EXPECT_EQ(card.typoHeader(), "MISTYPED KEYS");
    const QSizeF withChips = card.cardSize();

    // Only the error count changes in this copy, so the calmer colour, the missing header and the
    // lower card all follow from that count being zero.
    chart::TooltipValues calm = card.values();
    calm.errors = 0;
    card.setValues(calm);
    EXPECT_EQ(card.rows()[3].valueColor, kit::colors().dashboardPrimary);
    EXPECT_TRUE(card.typoHeader().isEmpty());
    EXPECT_LT(card.cardSize().height(), withChips.height());
}

TEST(ResultsChartTooltip, ChipWithCountShowsTheCountFromTwo)
{
    test::pinKitLook();
    EXPECT_EQ(SessionKeyChipWithCount::countText(1), "");
    EXPECT_EQ(SessionKeyChipWithCount::countText(2), "×2");
    // A count of one adds nothing to the size, whereas from two the chip must grow by more than 3
    // to fit the count text.
    EXPECT_EQ(SessionKeyChipWithCount::sizeFor("e", 1), SessionKeyChip::sizeFor("e", 11));
    EXPECT_GT(SessionKeyChipWithCount::sizeFor("e", 2).width(), SessionKeyChip::sizeFor("e", 11).width() + 3);
}

TEST(ResultsChartSection, TitleLegendAndScale)
{
    test::pinKitLook();
    EXPECT_EQ(ResultsChartSection::titleText(SpeedUnit::cpm), "CPM OVER TIME");
    EXPECT_EQ(ResultsChartSection::legendTexts(SpeedUnit::cpm), QStringList({"cpm", "raw cpm", "typos"}));
    EXPECT_EQ(ResultsChartSection::titleText(SpeedUnit::wpm), "WPM OVER TIME");
    EXPECT_EQ(ResultsChartSection::legendTexts(SpeedUnit::wpm), QStringList({"wpm", "raw wpm", "typos"}));
    // Halves round up to the next whole pixel: 1.5 becomes 2.
    EXPECT_EQ(ResultsChartSection::scaled(1.5, 1), 2);

    const SessionResult result = test::loadResultFixture("session-60s.json");
    ResultsChartSection section(result, SpeedUnit::wpm, 1.3);
    // With this attribute show() lays the section out without putting a window on the screen, so
    // the geometry read below is real.
    section.setAttribute(Qt::WA_DontShowOnScreen);
    section.resize(1000, section.sizeHint().height());
    section.show();
    // The chart is 198 high at scale 1, and 198 × 1.3 = 257.4 rounds to 257.
    EXPECT_EQ(section.chart()->height(), 257);
    EXPECT_EQ(section.chart()->width(), 1000);
    EXPECT_EQ(section.title()->mapTo(&section, QPoint()).x(), 52);
    // QRect::bottom() is the last row inside the header, hence the extra 1: a header on rows 0 to
    // 29 and a chart at 40 leave 40 - 29 - 1 = 10.
    EXPECT_EQ(section.chart()->y() - section.header()->geometry().bottom() - 1, 10);
}

TEST(ResultsChartSection, EmptyHistoriesKeepTheHeaderAndABlankChart)
{
    test::pinKitLook();
    // A default result has no history to plot, yet the section must still build and keep its full
    // height.
    SessionResult empty;
    ResultsChartSection section(empty, SpeedUnit::wpm, 1);
    section.setAttribute(Qt::WA_DontShowOnScreen);
    section.resize(900, section.sizeHint().height());
    section.show();
    EXPECT_GT(section.header()->height(), 0);
    EXPECT_EQ(section.chart()->height(), 198);
    const QImage image = test::renderAt(*section.chart(), 1);
    bool blank = true;
    for (int y = 0; y < image.height() && blank; ++y)
        for (int x = 0; x < image.width() && blank; ++x)
            blank = qAlpha(image.pixel(x, y)) == 0;
    EXPECT_TRUE(blank);
    EXPECT_EQ(section.chart()->accessibleName(), "WPM chart, no data");
}

// A burst of fast keys at the start: the raw-speed curve through two equal
// peaks at the top of the scale must not bulge over them and out of the
// plot (where it was cut off).
TEST(ChartCurveInsidePlot, TheCurvesStayBetweenTheirPointsAndInsideThePlot)
{
    test::pinKitLook();
    chart::ChartSeries series = test::speeds({30, 32, 34, 36, 38, 40, 40, 41, 42, 42, 43, 44});
    // The equal peaks are neighbours, at indices 1 and 2, with steep sides: the shape in which a
    // smooth curve tends to swing above its points.
    series.raw = {60, 100, 100, 55, 50, 48, 46, 45, 44, 44, 45, 46};
    ResultsChartView chart(series, SpeedUnit::wpm);
    chart.resize(800, 198);
    const chart::ChartGeometry g = chart.chartGeometry();
    // The scale has to end exactly at the peaks. With a higher maximum the curve could bulge and
    // still stay inside the plot, and the count below would prove nothing.
    ASSERT_EQ(g.yMax, 100);
    const QImage image = render(chart);
    // Above the plot's top line (and the half width of the thickest line).
    const int lastRowAbove = static_cast<int>(std::floor((chart::ChartGeometry::kTopPad - 1.5) * 2));
    int inked = 0;
    for (int y = 0; y < lastRowAbove; ++y)
        for (int x = static_cast<int>(g.left * 2) + 2; x < static_cast<int>((g.left + g.plotWidth) * 2) - 2; ++x)
            inked += qAlpha(image.pixel(x, y)) > 0;
    EXPECT_EQ(inked, 0);
}
