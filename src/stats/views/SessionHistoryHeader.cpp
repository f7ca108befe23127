/*
 * Draws the titles of a table's header row and turns a click on a sortable title into a new sort.
 * Sections are looked up by logical index, so their list must follow the model's column order. The
 * sort itself is not kept here: painting, width and clicks each read it through the callback, so
 * none of them holds a stale copy. A click writes the new sort, schedules a repaint and then
 * notifies the owner, in that order.
 */
#include "stats/views/SessionHistoryHeader.h"

#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kSortChevronSize = 6;
constexpr qreal kSortChevronGap = 2;

}  // namespace

SessionHistoryHeader::SessionHistoryHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    kit::ensureInstalled();
    // A QHeaderView made by hand is not clickable by default, and without this sectionClicked
    // would not be sent.
    setSectionsClickable(true);
    setHighlightSections(false);
    setSectionsMovable(false);
    setFocusPolicy(Qt::NoFocus);
    // The panel shows through: the header draws only its titles.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    connect(this, &QHeaderView::sectionClicked, this, &SessionHistoryHeader::clickSection);
}

void SessionHistoryHeader::setSections(QList<Section> sections)
{
    sections_ = std::move(sections);
    updateGeometry();
    viewport()->update();
}

void SessionHistoryHeader::setSortAccess(std::function<SortState()> readSort, std::function<void(SortState)> writeSort)
{
    readSort_ = std::move(readSort);
    writeSort_ = std::move(writeSort);
    viewport()->update();
}

QFont SessionHistoryHeader::titleFont()
{
    return UiFont::monospaced(10, QFont::DemiBold);
}

std::optional<SortState> SessionHistoryHeader::currentSort() const
{
    // Until setSortAccess has supplied a reader there is no sort column, so no section shows a
    // chevron.
    if (!readSort_)
        return std::nullopt;
    return readSort_();
}

std::optional<QString> SessionHistoryHeader::chevronSymbol(int section) const
{
    if (section < 0 || section >= sections_.size() || !sections_[section].sortColumn)
        return std::nullopt;
    const auto sort = currentSort();
    if (!sort || sort->column != *sections_[section].sortColumn)
        return std::nullopt;
    return sort->ascending ? symbol("chevron.up") : symbol("chevron.down");
}

// Rounded up so that the title is not cut by a fraction: padding 10 + 10 and a title of 30.4 give
// 50.4, so 51. The chevron counts only while the section is the sort column, so the width changes
// with the sort and the owner must ask again after each change. An index outside the list gives 0.
int SessionHistoryHeader::naturalWidth(int section) const
{
    if (section < 0 || section >= sections_.size())
        return 0;
    const Section& s = sections_[section];
    qreal width = s.padding.left() + s.padding.right();
    qreal content = s.title.isEmpty() ? 0 : QFontMetricsF(titleFont()).horizontalAdvance(s.title);
    if (chevronSymbol(section))
        content += kSortChevronGap + kSortChevronSize * SymbolIcons::kMargin;
    width += std::max(content, s.minContentWidth);
    return static_cast<int>(std::ceil(width));
}

int SessionHistoryHeader::rowHeight() const
{
    return static_cast<int>(std::ceil(QFontMetricsF(titleFont()).height() + 10));
}

QSize SessionHistoryHeader::sizeHint() const
{
    QSize hint = QHeaderView::sizeHint();
    hint.setHeight(rowHeight());
    return hint;
}

void SessionHistoryHeader::clickSection(int section)
{
    if (section < 0 || section >= sections_.size() || !sections_[section].sortColumn || !readSort_ || !writeSort_)
        return;
    writeSort_(applySortClick(readSort_(), *sections_[section].sortColumn));
    viewport()->update();
    // Runs from a copy and comes last: the callback may replace onChanged_ or delete this header,
    // so no member is touched after it.
    if (onChanged_) {
        const auto changed = onChanged_;
        changed();
    }
}

void SessionHistoryHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (logicalIndex < 0 || logicalIndex >= sections_.size())
        return;
    const Section& s = sections_[logicalIndex];
    if (s.title.isEmpty())
        return;
    const QColor color = kit::colors().dashboardLabel;
    const QFont font = titleFont();
    const QFontMetricsF fm(font);
    const auto chevron = chevronSymbol(logicalIndex);
    const qreal chevronWidth = chevron ? kSortChevronGap + kSortChevronSize * SymbolIcons::kMargin : 0;
    const qreal contentWidth = fm.horizontalAdvance(s.title) + chevronWidth;
    const QRectF inner = QRectF(rect).marginsRemoved(s.padding);
    qreal x = inner.left();
    // Title and chevron are placed as one block. With an inner width of 100, a title of 40 and a
    // chevron part of 10, the title starts at 50 when right-aligned and at 25 when centred, so it
    // shifts left as the chevron appears.
    if (s.alignment & Qt::AlignRight)
        x = inner.right() - contentWidth;
    else if (s.alignment & Qt::AlignHCenter)
        x = inner.left() + (inner.width() - contentWidth) / 2;
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(font);
    painter->setPen(color);
    const QRectF titleRect(x, inner.top(), fm.horizontalAdvance(s.title), inner.height());
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, s.title);
    if (chevron) {
        const QPointF centre(titleRect.right() + kSortChevronGap + kSortChevronSize * SymbolIcons::kMargin / 2,
                             inner.center().y());
        SymbolIcons::draw(*painter, centre, *chevron, kSortChevronSize, SymbolWeight::bold, color);
    }
    painter->restore();
}

}  // namespace tavlo
