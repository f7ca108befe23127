/*
 * Checks a layout that sets items in rows and wraps them at a given width. The static functions
 * are tried first on plain sizes: one splits items into rows, one measures the total, and one
 * places rectangles using the same row rules. The last test runs real widgets through the layout
 * to see that hints, height for width and geometry agree with those rules. The spacing throughout
 * is 5 between items and 6 between rows.
 */
#include "kit/FlowLayout.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <limits>

using namespace tavlo;

namespace {

using Item = FlowLayout::Item;
using FlowRow = FlowLayout::Row;

// An item that hugs sits directly against the one before it, with no gap, and is not moved to a
// new row when the width runs out.
Item item(qreal width, qreal height = 10, bool hugs = false)
{
    return Item{QSizeF(width, height), hugs};
}

// A widget of a fixed size hint.
class Block final : public QWidget {
public:
    // The layout has nothing but this hint to go by, so the expected positions can be summed from
    // the given sizes.
    Block(QSize size, QWidget* parent) : QWidget(parent), size_(size) {}
    QSize sizeHint() const override { return size_; }

private:
    QSize size_;
};

}  // namespace

TEST(FlowLayout, RowsOverTheTableOfCases)
{
    struct Case {
        const char* name;
        QList<Item> items;
        qreal width;
        QList<QList<int>> rows;
        QSizeF size;
    };
    // Stands for no width limit when rows are built. The measuring call takes an empty optional
    // for the same thing, so the loop converts it.
    const qreal unlimited = std::numeric_limits<qreal>::infinity();
    // Rows are listed as item indices. The size is the widest row, clamped to the proposed width,
    // by the row heights plus 6 between rows. For the hug case, 50 + 5 + 45 already fills 100; the
    // hug of 10 stays anyway and the reported width remains 100.
    for (const Case& c : {
             // No items give no rows and a zero size, with no stray row spacing.
             Case{"none", {}, 100, {}, QSizeF(0, 0)},
             Case{"unspecified width: one row",
                  {item(30), item(40), item(50)},
                  unlimited,
                  {{0, 1, 2}},
                  QSizeF(30 + 5 + 40 + 5 + 50, 10)},
             Case{"equality still fits", {item(30), item(30)}, 5 + 30 + 30, {{0, 1}}, QSizeF(65, 10)},
             Case{"one more moves on", {item(30), item(30)}, 64, {{0}, {1}}, QSizeF(30, 10 + 6 + 10)},
             Case{"too wide stands alone, width clamped",
                  {item(20), item(200), item(20)},
                  100,
                  {{0}, {1}, {2}},
                  QSizeF(100, 10 * 3 + 6 * 2)},
             Case{"a hug stays on a full row",
                  {item(50), item(45), item(10, 10, true)},
                  100,
                  {{0, 1, 2}},
                  QSizeF(100, 10)},
             Case{"a hug first is like any other",
                  {item(10, 10, true), item(50)},
                  100,
                  {{0, 1}},
                  QSizeF(10 + 5 + 50, 10)},
             Case{"the tallest item sets the row",
                  {item(20, 20), item(20, 12), item(90, 8)},
                  60,
                  {{0, 1}, {2}},
                  QSizeF(60, 20 + 6 + 8)},
         }) {
        SCOPED_TRACE(c.name);
        QList<QList<int>> rows;
        for (const FlowRow& row : FlowLayout::computeRows(c.items, c.width, 5))
            rows.append(row.items);
        EXPECT_EQ(rows, c.rows);
        const std::optional<qreal> proposal = std::isfinite(c.width) ? std::optional<qreal>(c.width) : std::nullopt;
        EXPECT_EQ(FlowLayout::sizeThatFits(c.items, proposal, 5, 6), c.size);
    }
    // Row widths count the gaps but not before a hug.
    const QList<FlowRow> hugged = FlowLayout::computeRows({item(50), item(45), item(10, 10, true)}, 100, 5);
    // The row reports its true 110, past the available 100. Clamping belongs to the measured size,
    // not to the row.
    EXPECT_EQ(hugged[0].width, 50 + 5 + 45 + 10);
}

// Placement must centre shorter items vertically, and rows horizontally when asked, while keeping
// to the wrapping rules tested above.
TEST(FlowLayout, PlacementCentresRowsAndItemsInTheirRow)
{
    // Items of 20 and 12 px in one row: the shorter one 4 down.
    const QList<QRectF> row =
        FlowLayout::placements({item(30, 20), item(40, 12), item(5, 12, true)}, QRectF(10, 100, 200, 50), 5, 6, false);
    // The second item starts at 10 + 30 + 5 = 45. The third hugs it at 45 + 40 = 85. Rows start at
    // the top of the bounds, although these are taller than the row.
    EXPECT_EQ(row, (QList<QRectF>{QRectF(10, 100, 30, 20), QRectF(45, 104, 40, 12), QRectF(85, 104, 5, 12)}));

    // Centred: each row on its own; one wider than the bounds starts left of them.
    const QList<QRectF> centred =
        FlowLayout::placements({item(60), item(60), item(200)}, QRectF(10, 0, 100, 100), 5, 6, true);
    // Two items of 60 and a gap need 125, so each gets its own row, inset by (100 − 60) / 2 = 20.
    // For the item of 200 the same sum gives −50.
    EXPECT_EQ(centred[0].topLeft(), QPointF(10 + 20, 0));
    EXPECT_EQ(centred[1].topLeft(), QPointF(10 + 20, 16));
    EXPECT_EQ(centred[2].topLeft(), QPointF(10 - 50, 32));

    // Placement builds the rows with the bounds' width.
    const QList<QRectF> narrow = FlowLayout::placements({item(30), item(30)}, QRectF(0, 0, 64, 100), 5, 6, false);
    // The pair needs 65 and the bounds offer 64, so the second item drops to 10 + 6 = 16.
    EXPECT_EQ(narrow[1].topLeft(), QPointF(0, 16));
}

// Runs the same four widgets under three alignments. The box owns the layout and the blocks, so
// each round cleans up after itself.
TEST(FlowLayout, AsALayoutOfWidgets)
{
    for (const Qt::Alignment alignment : {Qt::AlignLeading, Qt::AlignTrailing, Qt::AlignHCenter}) {
        QWidget box;
        auto* flow = new FlowLayout(5, 6, alignment, &box);
        auto* a = new Block(QSize(40, 20), &box);
        auto* b = new Block(QSize(50, 12), &box);
        auto* comma = new Block(QSize(4, 12), &box);
        auto* c = new Block(QSize(70, 20), &box);
        for (QWidget* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(comma),
                           static_cast<QWidget*>(c)})
            flow->addWidget(w);
        flow->setHugsPrevious(comma);

        // The hint assumes a single row, with no gap before the comma: 174 wide.
        EXPECT_EQ(flow->sizeHint(), QSize(40 + 5 + 50 + 4 + 5 + 70, 20));
        // The minimum is the largest single item, since rows can wrap until one item stands alone.
        EXPECT_EQ(flow->minimumSize(), QSize(70, 20));
        EXPECT_TRUE(flow->hasHeightForWidth());
        // At 100 the first three take 40 + 5 + 50 + 4 = 99, and the last block moves to a second
        // row.
        EXPECT_EQ(flow->heightForWidth(100), 20 + 6 + 20);
        // Set by hand, so the box need not be shown for the widgets to be placed.
        flow->setGeometry(QRect(0, 0, 100, 46));
        // The comma follows its word with no gap; the shorter items sit 4 down.
        EXPECT_EQ(comma->x() - b->x(), 50);
        // Distances are compared instead of positions, because centring a row of 99 in 100 shifts
        // it by half a pixel.
        EXPECT_EQ(b->x() - a->x(), 40 + 5);
        EXPECT_EQ(comma->geometry().size(), QSize(4, 12));
        EXPECT_EQ(comma->y(), 4);
        // Trailing starts rows at the leading edge, like leading.
        EXPECT_EQ(c->x(), alignment == Qt::AlignHCenter ? 15 : 0);
        EXPECT_EQ(c->y(), 26);
    }
}
