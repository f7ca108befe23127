/*
 * Drives the real heatmap widgets: it renders them to images and reads pixels, sends them mouse
 * events and inspects the tooltip card, and asks Qt's accessibility interface what is spoken.
 * Figures go in by character, the view turns them into heat by key code, and painting, hovering
 * and speech are all checked against that one map. The card is a child of the page around the
 * heatmap, so its position, its lifetime and its reaction to scrolling have tests of their own.
 * Theme and motion settings are shared by the whole process and are therefore set before each
 * fixture test.
 */
#include "HeatmapTestSupport.h"
#include "keyboard/views/UnlockKeyboardRules.h"
#include "kit/KitStyle.h"
#include "kit/KitTestSupport.h"
#include "kit/StatsSection.h"
#include "platform/AccessibilityPrefs.h"
#include "settings/ThemeColors.h"
#include "settings/ThemeManager.h"
#include "stats/HeatRamp.h"
#include "stats/views/HeatmapLegendView.h"
#include "stats/views/HeatmapSectionHeader.h"
#include "stats/views/HeatmapTooltipView.h"
#include "stats/views/KeyboardHeatmapView.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace tavlo;
using tavlo::test::heatKey;
using tavlo::test::heatLabel;
using tavlo::test::heatmapFixtureLayout;

namespace {

using HeatTipLine = HeatmapTooltipView::Line;

// Builds a parentless accuracy heatmap that the caller owns, with no lifetime figures. It is
// already sized, so keyRect() and keyScale() can be used at once.
std::unique_ptr<KeyboardHeatmapView> makeHeatmap(const QHash<QString, double>& heat,
                                                 std::optional<QHash<QString, qint64>> counts = std::nullopt,
                                                 QSet<QString> focus = {},
                                                 const KeyboardLayoutDefinition& layout = heatmapFixtureLayout())
{
    // The constructor takes the stage counts after the lifetime values, whereas buildKeyHeatMap
    // takes them directly after the heat. Mixing up the two orders puts figures in the wrong
    // place.
    auto view = std::make_unique<KeyboardHeatmapView>(layout, heat, std::nullopt, std::move(counts), std::nullopt,
                                                      HeatmapMode::accuracy, std::move(focus));
    view->resize(600, KeyboardHeatmapView::kBoxHeight);
    return view;
}

QColor pixelAt(const QImage& image, QPointF point)
{
    // The images are rendered at scale 1, so widget coordinates serve as pixel coordinates.
    // toPoint() rounds to the nearest pixel, so 12.6 reads pixel 13; sample points need some
    // margin to an edge.
    return image.pixelColor(point.toPoint());
}

bool near(const QColor& a, const QColor& b, int tolerance)
{
    // Each 8-bit channel may differ by the tolerance on its own. Alpha is not compared.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

void moveMouse(QWidget& widget, QPointF point)
{
    // The event goes straight to the widget and is handled before sendEvent() returns, so a test
    // can look at the card on its next line. The real pointer plays no part.
    QMouseEvent move(QEvent::MouseMove, point, widget.mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &move);
}

void leaveWidget(QWidget& widget)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &leave);
}

// Where the card's top-left corner lies, in the heatmap's coordinates.
// Widgets sit on whole pixels, so the card lands within a pixel of its place.
QPointF cardOrigin(const KeyboardHeatmapView& view)
{
    // The card's pos() is relative to its own parent, not to the heatmap, and the card is drawn
    // inset within its widget; both offsets go in before mapping back. mapFrom() needs that parent
    // to be an ancestor of the view. Callers must have made sure that a card is shown.
    HeatmapTooltipView* card = view.tooltip();
    const QPointF inHost = QPointF(card->pos()) + card->cardRect().topLeft();
    return view.mapFrom(card->parentWidget(), inHost);
}

// The aliases below give each group of tests its own suite name while sharing this setup.
class HeatmapViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::pinKitLook(ThemeId::dracula);
        // With reduced motion the tests can expect a card to be there, or gone, right after the
        // event.
        AccessibilityPrefs::shared().setReduceMotion(true);
    }
};

using HeatmapKeyCells = HeatmapViewFixture;
using HeatmapHover = HeatmapViewFixture;
using HeatmapCaches = HeatmapViewFixture;
using HeatmapHeaderRow = HeatmapViewFixture;
using HeatmapTooltip = HeatmapViewFixture;

}  // namespace

TEST_F(HeatmapKeyCells, HeatFillIsSeventyPercentOverTheKey)
{
    const auto view = makeHeatmap({{heatKey("q"), 0.97}});
    const QImage image = test::renderAt(*view, 1);
    const ThemeColors colors = kit::colors();
    const QColor heat = HeatRamp::fromTheme(colors).color(HeatmapModes::rampPosition(HeatmapMode::accuracy, 0.97));
    const QColor back = colors.keyBackground;
    // The mix is worked out here channel by channel: a heat channel of 200 over a key channel of
    // 40 gives 140 + 12 = 152.
    const QColor expected =
        QColor::fromRgbF(0.7f * heat.redF() + 0.3f * back.redF(), 0.7f * heat.greenF() + 0.3f * back.greenF(),
                         0.7f * heat.blueF() + 0.3f * back.blueF());
    const QRectF q = view->keyRect(12);
    // The sample lies towards the upper left, away from the middle of the key and inside its edge.
    // The tolerance of 2 below covers rounding in the blend.
    const QPointF inner(q.left() + q.width() * 0.18, q.top() + q.height() * 0.3);
    EXPECT_TRUE(near(pixelAt(image, inner), expected, 2))
        << pixelAt(image, inner).name().toStdString() << " " << expected.name().toStdString();
    // A key without heat keeps the plain key colour.
    const QRectF f = view->keyRect(3);
    EXPECT_TRUE(near(pixelAt(image, QPointF(f.left() + f.width() * 0.18, f.top() + f.height() * 0.3)), back, 2));
    // keyFill() reports the heat colour at full strength. The 70 % is applied when painting, so
    // the two are checked separately.
    EXPECT_EQ(view->keyFill(12), heat);
    EXPECT_EQ(view->keyFill(3), back);
}

TEST_F(HeatmapKeyCells, FocusOutlinesBumpsAndGeometry)
{
    const auto view = makeHeatmap({}, std::nullopt, {heatKey("A")});
    // A capital needs its own key and a Shift, so focusing "A" marks key 21 and both shift keys. A
    // focused "a" marks its key alone.
    EXPECT_EQ(view->focusedKeyCodes(), (QSet<quint16>{21, 56, 60}));
    const QImage image = test::renderAt(*view, 1);
    const auto topEdge = [&](quint16 code) {
        const QRectF r = view->keyRect(code);
        // The 2 px pen straddles the edge: the pixel row at floor(top) is fully covered.
        return image.pixelColor(int(r.center().x()), int(std::floor(r.top())));
    };
    // The outline is told from the plain key by lightness. The same threshold is applied to
    // unfocused keys, so a theme whose keys are bright themselves could not pass unnoticed.
    for (const quint16 code : {21, 56, 60})
        EXPECT_GT(topEdge(code).lightnessF(), 0.85) << code;
    for (const quint16 code : {12, 19, 3})
        EXPECT_LT(topEdge(code).lightnessF(), 0.85) << code;

    const double s = view->keyScale();
    const QColor back = kit::colors().keyBackground;
    for (const quint16 code : {3, 38}) {
        // Keys without a bump give nullopt, hence the assertion before it is dereferenced.
        const std::optional<QRectF> bump = UnlockKeyboard::homeBump(code, view->keyRect(code), s);
        ASSERT_TRUE(bump);
        EXPECT_FALSE(near(pixelAt(image, bump->center()), back, 6)) << code;
        // A point 4 units above the bump must already be plain key again, which keeps the bump
        // small and low on the key.
        EXPECT_TRUE(near(pixelAt(image, bump->center() - QPointF(0, 4 * s)), back, 2)) << code;
    }

    // The hidden key is neither drawn nor given room.
    EXPECT_TRUE(view->keyRect(20).isEmpty());
    // One ordinary gap of 4 units separates the neighbours of the hidden key. Had it been given
    // room, its width and a second gap would be added here.
    EXPECT_NEAR(view->keyRect(21).left() - view->keyRect(19).right(), 4 * s, 1e-9);
    // The lone half-height key stands at the bottom of its full-height slot.
    EXPECT_NEAR(view->keyRect(123).height(), 23 * s, 1e-9);
    // The space bar's bottom edge serves as the measure for the row.
    EXPECT_NEAR(view->keyRect(123).bottom(), view->keyRect(49).bottom(), 1e-9);
    // The panel starts 8 px down and is padded by 16s.
    EXPECT_NEAR(view->panelRect().top(), 8, 1e-9);
    // The 8 px above the panel are fixed while the padding scales: at a scale of 0.8 the first row
    // starts at 8 + 12.8 = 20.8.
    EXPECT_NEAR(view->keyRect(18).top(), 8 + 16 * s, 1e-9);
}

TEST_F(HeatmapKeyCells, ScaleStepsAndTheFixedBox)
{
    const auto view = makeHeatmap({{heatKey("q"), 0.9}});
    // The unscaled width of a row plus 16 units of padding on either side. The scale follows from
    // the view's width, less 8 px, divided by this.
    const double room = heatmapFixtureLayout().rowPixelWidth() + 32;
    // The scale moves in steps of 0.025 and goes to the nearest one. 0.41 is nearer to 0.4; 0.4125
    // is the midpoint and goes up to 0.425. Rounding the widths down and up keeps each case on its
    // own side of that midpoint.
    const struct {
        int width;
        double scale;
    } cases[] = {{2000, 0.8},
                 {int(std::floor(0.41 * room + 8)), 0.4},
                 {int(std::ceil(0.4125 * room + 8)), 0.425},
                 {7, 0},
                 {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        view->resize(c.width, KeyboardHeatmapView::kBoxHeight);
        // Read before rendering, so the scale has to follow the resize itself and not the next
        // paint.
        EXPECT_DOUBLE_EQ(view->keyScale(), c.scale);
        EXPECT_EQ(view->height(), KeyboardHeatmapView::kBoxHeight);
        // At scale 0 no key is drawn, so none may be offered to a screen reader either.
        EXPECT_EQ(view->accessibleItemCount() == 0, c.scale == 0);
        test::renderAt(*view, 1);  // draws nothing below 8 px, and does not crash
    }
    EXPECT_EQ(view->sizeHint().height(), KeyboardHeatmapView::kBoxHeight);
    // A larger height is asked for on purpose: the box keeps its own.
    view->resize(2000, 500);
    EXPECT_EQ(view->height(), KeyboardHeatmapView::kBoxHeight);
}

TEST_F(HeatmapHover, CardAnchorsAtEntryAndHidesOverGapsAndBareKeys)
{
    QWidget window;
    window.resize(700, 320);
    auto* view = new KeyboardHeatmapView(heatmapFixtureLayout(), {{heatKey("1"), 0.9}, {heatKey("?"), 0.95}},
                                         std::nullopt, std::nullopt, std::nullopt, HeatmapMode::accuracy, {}, &window);
    // The offset of 30 makes the coordinates of view and window differ, so a card placed without
    // mapping between them would be found in the wrong spot.
    view->setGeometry(0, 30, 600, KeyboardHeatmapView::kBoxHeight);
    window.show();

    const QRectF one = view->keyRect(18);
    // Entering close to the corner keeps this point well apart from the key's centre, which is
    // used next.
    const QPointF entry = one.topLeft() + QPointF(3, 3);
    moveMouse(*view, entry);
    ASSERT_TRUE(view->tooltip());
    EXPECT_EQ(view->tooltip()->parentWidget(), &window);
    // Were the card to take mouse events, it could take the pointer from the key beneath it, and
    // the view would see a leave while the pointer had not left.
    EXPECT_TRUE(view->tooltip()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_LE((cardOrigin(*view) - (entry + QPointF(14, 14))).manhattanLength(), 1.0);
    EXPECT_EQ(view->tooltipText(entry), heatKey("90.0% accuracy"));

    HeatmapTooltipView* first = view->tooltip();
    moveMouse(*view, one.center());
    // Moving within a key keeps the same card object at the point of entry; it does not follow the
    // pointer.
    EXPECT_EQ(view->tooltip(), first);
    EXPECT_LE((cardOrigin(*view) - (entry + QPointF(14, 14))).manhattanLength(), 1.0);

    // The gap between two keys hides it; the next key shows its own card
    // where the pointer entered it.
    moveMouse(*view, QPointF(one.right() + view->keyScale(), one.center().y()));
    EXPECT_FALSE(view->tooltip());
    const QPointF next = view->keyRect(19).center();
    moveMouse(*view, next);
    ASSERT_TRUE(view->tooltip());
    EXPECT_LE((cardOrigin(*view) - (next + QPointF(14, 14))).manhattanLength(), 1.0);

    moveMouse(*view, view->keyRect(12).center());  // no data
    EXPECT_FALSE(view->tooltip());
    // The card has to be back before the leave event, or its absence afterwards would prove
    // nothing.
    moveMouse(*view, one.center());
    ASSERT_TRUE(view->tooltip());
    leaveWidget(*view);
    EXPECT_FALSE(view->tooltip());
}

TEST_F(HeatmapHover, CardFlipsAtTheRightAndBottomEdges)
{
    QWidget window;
    window.resize(700, 320);
    // The space bar needs a label here: without one it gets no heat and there would be no card on
    // the bottom row.
    auto* view = new KeyboardHeatmapView(heatmapFixtureLayout({{49, heatLabel("space")}}),
                                         {{heatKey("return"), 0.93}, {heatKey(" "), 0.8}, {heatKey("1"), 0.99}},
                                         std::nullopt, std::nullopt, std::nullopt, HeatmapMode::accuracy, {}, &window);
    view->setGeometry(0, 0, 600, KeyboardHeatmapView::kBoxHeight);
    window.show();

    // Works out the placement rule on its own. The card goes 14 px right of and below the pointer
    // and flips on an axis where it would cross the edge, but never to less than 4. In a box 600
    // wide, a card 120 wide at x = 480 would reach 614, so it goes to 480 - 14 - 120 = 346.
    const auto expectPlaced = [&](QPointF p, bool flipsLeft, bool flipsUp) {
        moveMouse(*view, p);
        ASSERT_TRUE(view->tooltip());
        const QSizeF size = view->tooltip()->cardSize();
        const double W = view->width();
        const double H = KeyboardHeatmapView::kBoxHeight;
        // These two checks confirm that the point really calls for the flip the caller named, so
        // that a change of card size cannot quietly turn the case into another one.
        EXPECT_EQ(p.x() + 14 + size.width() > W, flipsLeft);
        EXPECT_EQ(p.y() + 14 + size.height() > H, flipsUp);
        const double left = flipsLeft ? std::max(p.x() - 14 - size.width(), 4.0) : p.x() + 14;
        const double top = flipsUp ? std::max(p.y() - 14 - size.height(), 4.0) : p.y() + 14;
        EXPECT_NEAR(cardOrigin(*view).x(), left, 1);
        EXPECT_NEAR(cardOrigin(*view).y(), top, 1);
        // Ends the hover so that the next call enters its key afresh; a move within the same key
        // would keep the old anchor.
        leaveWidget(*view);
    };
    view->resize(600, KeyboardHeatmapView::kBoxHeight);
    const QRectF ret = view->keyRect(36);
    // Near the right edge of a narrow box: to the left of the pointer.
    view->resize(int(std::ceil(ret.right())) + 20, KeyboardHeatmapView::kBoxHeight);
    // The rectangle is fetched again because the narrower view may have scaled its keys down since
    // ret was measured.
    expectPlaced(view->keyRect(36).center(), true, false);
    // The bottom row opens upwards.
    view->resize(600, KeyboardHeatmapView::kBoxHeight);
    expectPlaced(view->keyRect(49).center(), false, true);
    // So narrow that the left side has no room either: never nearer than 4.
    view->resize(160, KeyboardHeatmapView::kBoxHeight);
    // At scale 0 there would be no key to hover, and the clamp would not be tested at all.
    ASSERT_GT(view->keyScale(), 0);
    const QPointF one = view->keyRect(18).center();
    moveMouse(*view, one);
    ASSERT_TRUE(view->tooltip());
    EXPECT_NEAR(cardOrigin(*view).x(), 4, 1);
}

TEST_F(HeatmapHover, CardLivesInTheScrollContentAndDiesWithTheHeatmap)
{
    QScrollArea scroll;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* view = new KeyboardHeatmapView(heatmapFixtureLayout(), {{heatKey("1"), 0.9}}, std::nullopt, std::nullopt,
                                         std::nullopt, HeatmapMode::accuracy, {});
    column->addWidget(view);
    scroll.setWidget(content);
    scroll.setWidgetResizable(true);
    scroll.resize(640, 400);
    scroll.show();
    moveMouse(*view, view->keyRect(18).center());
    ASSERT_TRUE(view->tooltip());
    // A QPointer becomes null when its object is destroyed, so it can be read safely after the
    // deletion.
    QPointer<HeatmapTooltipView> card = view->tooltip();
    // As a child of the scrolled content the card can reach beyond the heatmap and still moves
    // with the page.
    EXPECT_EQ(card->parentWidget(), content);
    // The card belongs to content, so Qt's parent ownership would leave it behind. The view has to
    // delete it itself, and at once, since no events are processed before the check.
    delete view;
    EXPECT_FALSE(card);
}

// The page scrolls under a still pointer (a wheel over another part, keys):
// no pointer event comes, and the card must not stay behind, cut at the
// viewport's edge. The next move shows it again.
TEST_F(HeatmapHover, CardGoesWhenThePageScrollsUnderAStillPointer)
{
    QScrollArea scroll;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* view = new KeyboardHeatmapView(heatmapFixtureLayout(), {{heatKey("1"), 0.9}}, std::nullopt, std::nullopt,
                                         std::nullopt, HeatmapMode::accuracy, {});
    // The space above and below makes the page taller than the viewport, so that the scroll bar
    // has somewhere to go.
    column->addSpacing(200);
    column->addWidget(view);
    column->addSpacing(900);
    scroll.setWidget(content);
    scroll.setWidgetResizable(true);
    scroll.resize(640, 400);
    scroll.show();
    // Lets the layout settle first; if it moved the view later, that alone could hide the card.
    QCoreApplication::processEvents();
    const QPointF key = view->keyRect(18).center();
    moveMouse(*view, key);
    ASSERT_TRUE(view->tooltip());

    scroll.verticalScrollBar()->setValue(120);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->tooltip());

    // The point is in the view's own coordinates and so stays on the same key after scrolling.
    moveMouse(*view, key);
    EXPECT_TRUE(view->tooltip());
    // A new parent is watched as well.
    auto* frame = new QWidget(content);
    auto* inner = new QVBoxLayout(frame);
    // The frame takes the place after the top spacing, and adding the view to its layout gives the
    // view a new parent.
    column->insertWidget(1, frame);
    inner->addWidget(view);
    QCoreApplication::processEvents();
    moveMouse(*view, key);
    ASSERT_TRUE(view->tooltip());
    // The view keeps its position inside the frame and gets no move event of its own. The card can
    // go only if the new parent is watched, and it has to go during move(), as no events are
    // processed afterwards.
    frame->move(frame->pos() + QPoint(0, 10));
    EXPECT_FALSE(view->tooltip());
}

TEST_F(HeatmapHover, KeyTypedOnlyWronglyIsFilledHoverableAndSpoken)
{
    const auto view = makeHeatmap({{heatKey("q"), 0.0}}, QHash<QString, qint64>{{heatKey("q"), 3}});
    view->show();
    // An accuracy of 0 lies far below 80 %, so the ramp position is held at 1 and the fill is the
    // low colour.
    EXPECT_EQ(RGB(view->keyFill(12)), RGB(kit::colors().accuracyLow));
    moveMouse(*view, view->keyRect(12).center());
    ASSERT_TRUE(view->tooltip());
    EXPECT_EQ(view->tooltipText(view->keyRect(12).center()), heatKey("0.0% accuracy"));
    // Without a count the same zero is no data.
    const auto bare = makeHeatmap({{heatKey("q"), 0.0}});
    EXPECT_EQ(bare->keyFill(12), kit::colors().keyBackground);
    EXPECT_EQ(bare->tooltipText(bare->keyRect(12).center()), QString());
}

TEST_F(HeatmapTooltip, ScopeRowsOnlyWithoutLifetimeFigures)
{
    // The four counts are one, zero, none and a negative number. Just the positive one leads to a
    // "typed" text; the other rows remain, without it.
    const QList<KeyHeat::Entry> entries{{heatKey("1"), 0.9, 1, std::nullopt, std::nullopt},
                                        {heatKey("!"), 0.6, 0, std::nullopt, std::nullopt},
                                        {heatKey("?"), 0.5, std::nullopt, std::nullopt, std::nullopt},
                                        {heatKey("x"), 0.4, -2, std::nullopt, std::nullopt}};
    // Turns the value into the red channel, so each row's colour shows which entry's value it was
    // made from.
    const auto colourOf = [](double v) { return QColor::fromRgbF(float(v), 0, 0); };
    HeatmapTooltipView tip(
        entries, [](const QString& l) { return heatEntryDisplayLabel(l); },
        [](double v) { return HeatmapModes::formatValue(HeatmapMode::accuracy, v); }, colourOf);
    const QList<HeatTipLine> lines = tip.lines();
    // Four entries give exactly four lines: with no lifetime figure there is neither heading nor
    // divider.
    ASSERT_EQ(lines.size(), 4);
    const char* counts[] = {"· 1 typed", "", "", ""};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].kind, HeatTipLine::Kind::value);
        EXPECT_EQ(lines[i].chip, entries[i].label);
        EXPECT_EQ(lines[i].count, heatKey(counts[i]));
        EXPECT_EQ(lines[i].color, colourOf(entries[i].value));
        if (i > 0) {
            EXPECT_DOUBLE_EQ(lines[i].rect.top() - lines[i - 1].rect.bottom(), 5);
        }
    }
    EXPECT_EQ(lines[0].text, heatKey("90.0% accuracy"));
    // The card's padding is 8 above and 12 to the left.
    EXPECT_DOUBLE_EQ(lines[0].rect.top(), 8);
    EXPECT_DOUBLE_EQ(lines[0].rect.left(), 12);
}

TEST_F(HeatmapTooltip, LifetimeBlockWithDashesForMissingValues)
{
    // One entry with lifetime figures is enough to bring up both blocks for all three entries.
    const QList<KeyHeat::Entry> entries{{heatKey("a"), 0.9, 4, std::nullopt, std::nullopt},
                                        {heatKey("A"), 0.8, 2, 0.95, 120},
                                        {heatKey(" "), 0.7, 1, std::nullopt, std::nullopt}};
    HeatmapTooltipView tip(
        entries, [](const QString& l) { return heatEntryDisplayLabel(l); },
        [](double v) { return HeatmapModes::formatValue(HeatmapMode::accuracy, v); },
        [](double) { return QColor(Qt::red); });
    QStringList shape;
    // Flattens the lines to text, so kind, order and content are compared in one go. The space
    // before the count is added even if the count is empty, which is why the expected dash rows
    // end in one.
    for (const HeatTipLine& line : tip.lines()) {
        switch (line.kind) {
        case HeatTipLine::Kind::heading:
            shape << line.text;
            break;
        case HeatTipLine::Kind::divider:
            shape << QStringLiteral("---");
            break;
        default:
            shape << line.chip + QStringLiteral(": ") + line.text + QLatin1Char(' ') + line.count;
        }
    }
    EXPECT_EQ(shape, (QStringList{"THIS STAGE", "a: 90.0% accuracy · 4 typed", "A: 80.0% accuracy · 2 typed",
                                  "Space: 70.0% accuracy · 1 typed", "---", "LIFETIME", "a: — ",
                                  "A: 95.0% accuracy · 120 typed", "Space: — "}));
    const QList<HeatTipLine> lines = tip.lines();
    // The first row stands 6 below its heading, one more than the 5 between rows.
    EXPECT_DOUBLE_EQ(lines[1].rect.top() - lines[0].rect.bottom(), 6);
    EXPECT_DOUBLE_EQ(lines[4].rect.height(), 3);
}

TEST_F(HeatmapTooltip, IdealSizeGrowsWithItsRowsAndAnEmptyCard)
{
    const QList<KeyHeat::Entry> one{{heatKey("a"), 0.9, std::nullopt, std::nullopt, std::nullopt}};
    const auto format = [](double v) { return HeatmapModes::formatValue(HeatmapMode::accuracy, v); };
    const auto colour = [](double) { return QColor(Qt::red); };
    HeatmapTooltipView shortTip(
        one, [](const QString& l) { return l; }, format, colour);
    // Differs from the short card in its display name alone, so the extra width comes from the
    // name, and the equal height shows that it stays on one line.
    HeatmapTooltipView longTip(
        one, [](const QString&) { return heatKey("a rather long key name"); }, format, colour);
    EXPECT_GT(longTip.cardSize().width(), shortTip.cardSize().width() + 50);
    EXPECT_EQ(longTip.cardSize().height(), shortTip.cardSize().height());
    // The widget is wider than the card it draws, which is why positions elsewhere go through
    // cardRect().
    EXPECT_GT(longTip.sizeHint().width(), longTip.cardSize().width());

    HeatmapTooltipView empty(
        {}, [](const QString& l) { return l; }, format, colour);
    EXPECT_TRUE(empty.lines().isEmpty());
    // Nothing but padding remains: twice 12 across and twice 8 down.
    EXPECT_EQ(empty.cardSize(), QSizeF(24, 16));
    empty.resize(empty.sizeHint());
    const QImage image = test::renderAt(empty, 1);
    // Even without rows the background is painted, and practically opaque.
    EXPECT_GT(image.pixelColor(empty.cardRect().center().toPoint()).alpha(), 250);
}

TEST_F(HeatmapHeaderRow, TitleThenLegendTwelveApart)
{
    AccessibilityPrefs prefs;
    HeatmapSectionHeader header(&prefs);
    header.resize(header.sizeHint());
    header.show();
    EXPECT_EQ(header.title()->text(), heatKey("ACCURACY HEATMAP"));
    EXPECT_DOUBLE_EQ(header.title()->opacity(), 1.0);
    // QRect::right() is the last pixel inside, hence the extra 1: a title covering pixels 0 to 99
    // and a legend starting at 112 leave 112 - 99 - 1 = 12.
    EXPECT_EQ(header.legend()->geometry().left() - header.title()->geometry().right() - 1, 12);
    header.resize(header.sizeHint().width() + 200, header.height());
    // Surplus width goes between the two: the title stays at the left edge and the legend moves to
    // the right one.
    EXPECT_EQ(header.legend()->geometry().right(), header.width() - 1);
    EXPECT_EQ(header.title()->geometry().left(), 0);
}

TEST_F(HeatmapHeaderRow, LegendSymbolsOnlyWithoutColour)
{
    AccessibilityPrefs prefs;
    HeatmapLegendView legend(&prefs);
    legend.resize(legend.sizeHint());
    const QImage plain = test::renderAt(legend, 1);
    prefs.setDifferentiateWithoutColor(true);
    // Taken before the preference changes, the plain image also records the old size.
    EXPECT_EQ(legend.sizeHint(), plain.size());
    const QImage marked = test::renderAt(legend, 1);
    EXPECT_NE(plain, marked);
    prefs.setDifferentiateWithoutColor(false);
    // Switching back must give the identical picture, so no symbol may linger in a cached drawing.
    EXPECT_EQ(test::renderAt(legend, 1), plain);
}

TEST(HeatmapSpokenKeys, ContainerWithOneElementPerDrawnKey)
{
    // The suite name is shared with plain TEST cases, and GoogleTest does not allow TEST and
    // TEST_F in one suite. The look is therefore pinned here and not by the fixture.
    test::pinKitLook(ThemeId::dracula);
    const auto view = makeHeatmap({{heatKey("a"), 0.97}, {heatKey("1"), 0.91}, {heatKey("j"), 0.8}});
    // Qt keeps ownership of the interface, so it must not be deleted.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(view.get());
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->text(QAccessible::Name), heatKey("Keyboard heatmap showing accuracy distribution"));
    ASSERT_EQ(iface->childCount(), view->accessibleItemCount());
    QStringList spoken;
    for (int i = 0; i < iface->childCount(); ++i)
        spoken << iface->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(spoken.contains(heatKey("a, 97 percent accuracy, good."))) << spoken.join('|').toStdString();
    EXPECT_TRUE(spoken.contains(heatKey("1, 91 percent accuracy, medium.")));
    EXPECT_TRUE(spoken.contains(heatKey("j, 80 percent accuracy, needs work.")));
    // A key without data is still an element of its own and says so; it is not left out.
    EXPECT_TRUE(spoken.contains(heatKey("q. No data yet.")));
    // The space bar has no labels entry; the hidden key is not drawn.
    EXPECT_TRUE(spoken.contains(heatKey("key. No data yet.")));
    EXPECT_EQ(spoken.size(), 14);
}

TEST_F(HeatmapCaches, LayoutSwitchMovesHeatAndFocus)
{
    // The same characters on other key codes, as after an ANSI-to-ISO switch.
    KeyLabels moved;
    // Keys 12 and 21 need new labels too: the helper replaces just the codes it is given, and
    // otherwise "q" and "a" would stay there as well.
    moved.insert(12, heatLabel("z"));
    moved.insert(3, heatLabel("q", "Q"));
    moved.insert(21, heatLabel("x"));
    moved.insert(19, heatLabel("a", "A"));
    const auto view = makeHeatmap({{heatKey("q"), 0.97}}, std::nullopt, {heatKey("a")});
    EXPECT_TRUE(view->keyHeatMap().contains(12));
    EXPECT_EQ(view->focusedKeyCodes(), QSet<quint16>{21});
    // The figures are kept by character and not handed over again. The view has to rebuild both
    // its heat map and its focused keys from them: "q" goes from key 12 to 3, "a" from 21 to 19.
    view->setKeyboardLayout(heatmapFixtureLayout(moved));
    EXPECT_FALSE(view->keyHeatMap().contains(12));
    EXPECT_TRUE(view->keyHeatMap().contains(3));
    EXPECT_EQ(view->keyFill(12), kit::colors().keyBackground);
    EXPECT_EQ(view->focusedKeyCodes(), QSet<quint16>{19});
}

TEST_F(HeatmapCaches, ThemeSwitchAndLifetimeChangeRefreshTheHeat)
{
    const auto view = makeHeatmap({{heatKey("q"), 0.91}}, QHash<QString, qint64>{{heatKey("q"), 2}});
    view->show();
    const QColor dracula = view->keyFill(12);
    ThemeManager::shared().setPreviewThemeId(ThemeId::latte);
    // Worked out after the switch, because kit::colors() reads the theme in force at that moment.
    const QColor latte =
        HeatRamp::fromTheme(kit::colors()).color(HeatmapModes::rampPosition(HeatmapMode::accuracy, 0.91));
    EXPECT_NE(dracula, latte);
    // Nothing was called on the view itself, so a fill remembered from the old theme would show up
    // here.
    EXPECT_EQ(view->keyFill(12), latte);

    // New lifetime figures reach the shown card.
    moveMouse(*view, view->keyRect(12).center());
    ASSERT_TRUE(view->tooltip());
    EXPECT_EQ(view->tooltip()->lines().size(), 1);
    view->setGlobalHeatData(QHash<QString, double>{{heatKey("q"), 0.95}});
    ASSERT_TRUE(view->tooltip());
    EXPECT_EQ(view->keyHeatMap().value(12).entries.first().globalValue, 0.95);
    // One row has become five lines: heading, row, divider, heading, row.
    EXPECT_EQ(view->tooltip()->lines().size(), 5);
    view->setSampleCounts(std::nullopt);
    // Without counts the entry stays, as 0.91 is not zero; just its sample count goes.
    EXPECT_EQ(view->keyHeatMap().value(12).entries.first().sampleCount, std::nullopt);
}
