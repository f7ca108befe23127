/*
 * Breaks a sequence of items into rows that fit a width, then turns the rows into a size or into
 * rectangles. The static functions do the arithmetic on plain sizes: sizeThatFits() and
 * placements() both start from computeRows(), so the height reported for a width matches the rows
 * laid out at that width. The QLayout overrides feed them measuredItems(), which holds only the
 * items that are not empty, and deal with margins and rounding themselves. The hug flag is kept
 * beside each item in entries_.
 */
#include "kit/FlowLayout.h"

#include <QWidget>
#include <cmath>
#include <limits>

namespace tavlo {

FlowLayout::FlowLayout(qreal horizontalSpacing, qreal verticalSpacing, Qt::Alignment rowAlignment, QWidget* parent)
    : QLayout(parent), horizontal_(horizontalSpacing), vertical_(verticalSpacing), rowAlignment_(rowAlignment)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items, and QLayout's own destructor does not delete them. Deleting a
    // widget's item leaves the widget itself alone.
    for (const Entry& entry : entries_)
        delete entry.item;
}

void FlowLayout::setHugsPrevious(QWidget* widget, bool hugs)
{
    // The flag lives in the item's entry, so a widget that has not been added yet matches nothing
    // and the call has no effect.
    for (Entry& entry : entries_) {
        if (entry.item->widget() == widget) {
            entry.hugs = hugs;
            invalidate();
            return;
        }
    }
}

QList<FlowLayout::Row> FlowLayout::computeRows(const QList<Item>& items, qreal maxWidth, qreal spacing)
{
    QList<Row> rows;
    Row current;
    for (int index = 0; index < items.size(); ++index) {
        const Item& item = items[index];
        const qreal w = item.size.width();
        const qreal h = item.size.height();
        // With a maximum of 100 and a spacing of 10, widths 50, 40 and 30 give two rows: 10 + 50 +
        // 40 is exactly 100 and still fits, while 10 + 100 + 30 is too much. An empty row takes
        // its first item whatever its width, so no empty row is ever emitted.
        if (!current.items.isEmpty() && !item.hugs && spacing + current.width + w > maxWidth) {
            rows.append(current);
            current = Row{{index}, w, h};
            continue;
        }
        // The gap is counted only between two items, so a row's width has no trailing spacing. A
        // hugging item adds just its own width, even where that takes the row past the maximum.
        const qreal gap = !current.items.isEmpty() && !item.hugs ? spacing : 0;
        current.items.append(index);
        current.width += w + gap;
        current.height = std::max(current.height, h);
    }
    if (!current.items.isEmpty())
        rows.append(current);
    return rows;
}

QSizeF FlowLayout::sizeThatFits(const QList<Item>& items, std::optional<qreal> width, qreal horizontalSpacing,
                                qreal verticalSpacing)
{
    const qreal maxWidth = width.value_or(std::numeric_limits<qreal>::infinity());
    const QList<Row> rows = computeRows(items, maxWidth, horizontalSpacing);
    if (rows.isEmpty())
        return QSizeF(0, 0);
    qreal widest = 0;
    // Spacing lies between rows only, n - 1 times; the early return above keeps this from going
    // negative for no rows.
    qreal height = verticalSpacing * static_cast<qreal>(rows.size() - 1);
    for (const Row& row : rows) {
        widest = std::max(widest, row.width);
        height += row.height;
    }
    if (width && std::isfinite(*width))
        widest = std::min(widest, *width);
    return QSizeF(widest, height);
}

QList<QRectF> FlowLayout::placements(const QList<Item>& items, const QRectF& bounds, qreal horizontalSpacing,
                                     qreal verticalSpacing, bool centred)
{
    // Filled by item index, so the result runs parallel to `items` whatever the rows are.
    QList<QRectF> placed(items.size());
    qreal y = bounds.top();
    for (const Row& row : computeRows(items, bounds.width(), horizontalSpacing)) {
        // A row 120 wide in bounds of 200 starts 40 in when centred. A row wider than the bounds
        // gets a negative offset and sticks out equally on both sides.
        qreal x = bounds.left() + (centred ? (bounds.width() - row.width) * 0.5 : 0);
        bool first = true;
        for (const int index : row.items) {
            const Item& item = items[index];
            // The gaps must follow the same rule as in computeRows(), or the items would not fill
            // the row width that centring relies on.
            if (!first)
                x += item.hugs ? 0 : horizontalSpacing;
            first = false;
            placed[index] = QRectF(QPointF(x, y + (row.height - item.size.height()) * 0.5), item.size);
            x += item.size.width();
        }
        y += row.height + verticalSpacing;
    }
    return placed;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    entries_.append({item, false});
    invalidate();
}

int FlowLayout::count() const
{
    return static_cast<int>(entries_.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < entries_.size() ? entries_[index].item : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= entries_.size())
        return nullptr;
    // Ownership of the item passes to the caller, as QLayout expects of takeAt().
    QLayoutItem* item = entries_.takeAt(index).item;
    invalidate();
    return item;
}

QList<FlowLayout::Item> FlowLayout::measuredItems() const
{
    // Since hidden items are dropped here, a hugging item behind a hidden one hugs the nearest
    // visible item before it, or simply starts the first row if there is none.
    QList<Item> items;
    for (const Entry& entry : entries_) {
        // A hidden widget takes no room and no gap.
        if (entry.item->isEmpty())
            continue;
        items.append({QSizeF(entry.item->sizeHint()), entry.hugs});
    }
    return items;
}

bool FlowLayout::centred() const
{
    return (rowAlignment_ & Qt::AlignHorizontal_Mask) == Qt::AlignHCenter;
}

int FlowLayout::heightForWidth(int width) const
{
    // Margins come off the width before the rows are built and go back onto the height afterwards;
    // the fractional height is rounded up so the last row is not cut.
    const QMargins margins = contentsMargins();
    const QSizeF size =
        sizeThatFits(measuredItems(), qreal(width - margins.left() - margins.right()), horizontal_, vertical_);
    return static_cast<int>(std::ceil(size.height())) + margins.top() + margins.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const QSizeF size = sizeThatFits(measuredItems(), std::nullopt, horizontal_, vertical_);
    return QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())))
           + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::minimumSize() const
{
    QSize largest(0, 0);
    for (const Item& item : measuredItems())
        largest = largest.expandedTo(item.size.toSize());
    const QMargins margins = contentsMargins();
    return largest + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRectF bounds = QRectF(rect).marginsRemoved(QMarginsF(contentsMargins()));
    const QList<QRectF> placed = placements(measuredItems(), bounds, horizontal_, vertical_, centred());
    // `next` counts only the items that are not empty. The skip below has to use the same test as
    // measuredItems(), or the rectangles would go to the wrong widgets.
    qsizetype next = 0;
    for (const Entry& entry : entries_) {
        if (entry.item->isEmpty())
            continue;
        const QRectF& at = placed[next++];
        entry.item->setGeometry(QRect(
            QPoint(static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y()))), at.size().toSize()));
    }
}

}  // namespace tavlo
