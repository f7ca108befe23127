/*
 * Checks the dropdown button together with the section header and menu row used in its panels.
 * Geometry is compared with sums of paddings and column widths, and painting is checked by
 * counting paint events or reading pixels from a rendered image. The look is pinned first in the
 * tests, since these sizes and colours depend on font and theme. Where a window is shown, events
 * are processed before measuring so that pending layout and paint work is done.
 */
#include "kit/DropdownButton.h"
#include "KitTestSupport.h"
#include "kit/PopoverMenuItem.h"
#include "support/WorkClock.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Builds a button with a plain label as its panel. Without a cap the label takes its natural
// width. With a null parent the caller owns the result.
DropdownButton* makeButton(QWidget* parent, const QString& label, std::optional<qreal> cap = std::nullopt)
{
    auto* button = new DropdownButton(
        symbol("book"), label, ArrowEdge::bottom, false, cap, [](auto) { return new QLabel(QStringLiteral("panel")); },
        parent);
    // No layout manages the button, so it is given its ideal size by hand; the width checks rely
    // on that.
    button->resize(button->sizeHint());
    return button;
}

}  // namespace

// The popover is placed from the anchor width. Holding that at the closed value keeps the arrow
// tip still while a new label widens the button under an open popover.
TEST(DropdownButton, AnchorWidthIsMeasuredOnlyWhileClosed)
{
    test::pinKitLook();
    QWidget window;
    window.resize(800, 200);
    DropdownButton* button = makeButton(&window, QStringLiteral("Top 200"));
    window.show();
    QApplication::processEvents();
    const qreal closedWidth = button->width();
    EXPECT_EQ(button->anchorWidth(), closedWidth);

    button->setOpen(true);
    const QPoint tip = button->popoverButton()->popover()->arrowTip();
    button->setLabel(QStringLiteral("A much longer label than before"));
    EXPECT_GT(button->width(), closedWidth);
    EXPECT_EQ(button->anchorWidth(), closedWidth);
    EXPECT_EQ(button->popoverButton()->popover()->arrowTip(), tip);

    // Closing releases the held width, and once events have run the anchor matches the longer
    // label.
    button->setOpen(false);
    QApplication::processEvents();
    EXPECT_EQ(button->anchorWidth(), button->width());
}

TEST(DropdownButton, ATooltipAndAShortenedLabelOnlyWithACap)
{
    test::pinKitLook();
    const QString label = QStringLiteral("The Adventures of Sherlock Holmes");
    std::unique_ptr<DropdownButton> natural(makeButton(nullptr, label));
    std::unique_ptr<DropdownButton> capped(makeButton(nullptr, label, 80.0));
    EXPECT_TRUE(natural->toolTip().isEmpty());
    EXPECT_EQ(capped->toolTip(), label);
    // The capped face is the natural one less the label's excess.
    EXPECT_LE(capped->sizeHint().width(), 8 + 18 + 6 + 80 + 6 + 9 + 8 + 1);
    // The margin of 50 makes sure that the label really is much longer than the cap, so the capped
    // size above comes from shortening.
    EXPECT_GT(natural->sizeHint().width(), capped->sizeHint().width() + 50);
    // Never below its ideal size.
    EXPECT_EQ(capped->minimumSizeHint(), capped->sizeHint());
}

// A model that refreshes the face with what it already shows (the word-set
// list landing after the first frame) must not repaint it.
TEST(DropdownButton, TheSameFaceSetAgainPaintsNothing)
{
    test::pinKitLook();
    QWidget window;
    window.resize(400, 100);
    DropdownButton* button = makeButton(&window, QStringLiteral("Top 200"));
    window.show();
    // The first paint has to be over before counting starts, or it would be taken for a repaint
    // caused by the setters.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::busyBoundMs(std::chrono::seconds(5))));
    QApplication::processEvents();
    // Counts paint events on their way to the button. Returning false lets them through, so the
    // button still paints as usual.
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } count;
    button->installEventFilter(&count);

    // The same three values the button was built with, a missing cap included.
    button->setIcon(symbol("book"));
    button->setLabel(QStringLiteral("Top 200"));
    button->setLabelMaxWidth(std::nullopt);
    QApplication::processEvents();
    EXPECT_EQ(count.paints, 0);

    // A different icon must repaint. This also shows that the filter sees paints, so the zero
    // above means something.
    button->setIcon(symbol("doc.text"));
    QApplication::processEvents();
    EXPECT_GT(count.paints, 0);
}

// The divider block is 17 high: 8 of padding, a line of 1, and 8 more. It pushes the title down
// and adds the same 17 to the height.
TEST(SectionHeader, DividerAndItsPaddingOnlyWhenAsked)
{
    test::pinKitLook();
    DropdownSectionHeader plain(QStringLiteral("WORD SET"), false);
    DropdownSectionHeader divided(QStringLiteral("WORD SET"), true);
    plain.resize(200, plain.sizeHint().height());
    divided.resize(200, divided.sizeHint().height());
    EXPECT_EQ(plain.titleOrigin(), QPointF(8, 0));
    EXPECT_EQ(divided.titleOrigin(), QPointF(8, 17));
    EXPECT_EQ(divided.sizeHint().height() - plain.sizeHint().height(), 17);

    const QColor rowActive = ThemeManager::shared().effectiveThemeId().colors().rowActive;
    const QImage lined = test::renderAt(divided, 1);
    // The line fills row 8 alone; the rows directly above and below it stay fully transparent.
    EXPECT_EQ(lined.pixelColor(100, 8).rgb(), rowActive.rgb());
    EXPECT_EQ(qAlpha(lined.pixel(100, 7)), 0);
    EXPECT_EQ(qAlpha(lined.pixel(100, 9)), 0);
    const QImage bare = test::renderAt(plain, 1);
    // A divider would cross this column at some height, so it is scanned from top to bottom.
    for (int y = 0; y < bare.height(); ++y)
        EXPECT_NE(bare.pixelColor(150, y).rgb(), rowActive.rgb()) << y;
}

TEST(PopoverMenuItem, TitlesLineUpAndLongOnesAreCutAtTheirEnd)
{
    test::pinKitLook();
    PopoverMenuItem checked(QStringLiteral("English"), {});
    checked.setChecked(true);
    PopoverMenuItem unchecked(QStringLiteral("English"), {});
    for (PopoverMenuItem* row : {&checked, &unchecked})
        row->resize(400, row->sizeHint().height());
    EXPECT_EQ(checked.titleRect().x(), unchecked.titleRect().x());
    // Padding of 8, a checkmark column of 14 and a gap of 8 put the title at 30. The column is
    // reserved even when unchecked, so titles in a mixed list line up.
    EXPECT_EQ(checked.titleRect().x(), 8 + 14 + 8);

    QString longTitle;
    // Grows the title past 400 in the real font, well over the 300 a title may take. The closing
    // END would be visible if the text were not cut.
    while (QFontMetricsF(UiFont::controlLabel()).horizontalAdvance(longTitle) < 400)
        longTitle += QStringLiteral("word ");
    longTitle += QStringLiteral("END");
    PopoverMenuItem wide(longTitle, {});
    wide.resize(600, wide.sizeHint().height());
    // The row is 600 wide and has room to spare, but the title still stops at its own limit of
    // 300.
    EXPECT_EQ(wide.titleRect().width(), 300);
    EXPECT_LE(wide.sizeHint().width(), 8 + 14 + 8 + 300 + 4 + 8);
    EXPECT_TRUE(wide.shownTitle().endsWith(QChar(0x2026)));
    EXPECT_TRUE(wide.shownTitle().startsWith(QStringLiteral("word word")));
    // A short title shows whole at its natural width.
    EXPECT_EQ(unchecked.shownTitle(), QStringLiteral("English"));
}

TEST(PopoverMenuItem, ADisabledRowIgnoresClicksAndShowsNoHover)
{
    test::pinKitLook();
    QWidget window;
    int taps = 0;
    auto* row = new PopoverMenuItem(
        QStringLiteral("Cascadia Mono"), [&] { ++taps; }, &window);
    row->resize(300, row->sizeHint().height());
    window.resize(300, 100);
    window.show();
    QApplication::processEvents();

    // An enabled row takes the click first, so the unchanged count after disabling shows that the
    // click was refused.
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(taps, 1);

    row->setDisabled(true);
    // Sent directly to the row, so the hover check doesn't depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(row, &enter);
    EXPECT_FALSE(row->isHovered());
    QTest::mouseClick(row, Qt::LeftButton);
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(row->focusPolicy(), Qt::NoFocus);
    // Drawn faint, not hidden.
    const QImage image = test::renderAt(*row, 1);
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += qAlpha(image.pixel(x, y)) > 0;
    EXPECT_GT(drawn, 20);
    // The limit works out at 77.5, so a pixel's alpha may reach 77: 30% opacity with one step for
    // rounding. ASSERT stops at the first pixel that is too strong instead of reporting thousands.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_LE(qAlpha(image.pixel(x, y)), 0.3 * 255 + 1);

    // The same enter event now sets the hover, so it was the disabled state that blocked it
    // before.
    row->setDisabled(false);
    QApplication::sendEvent(row, &enter);
    EXPECT_TRUE(row->isHovered());
}
