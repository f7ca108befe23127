/*
 * Shows one chart point's figures in a small framed card and works out how large that card must
 * be. setContent stores the texts and resizes the widget; cardSize measures them, and paintEvent
 * later walks the same paddings, gaps and fonts to draw them. The two passes must agree, because
 * painting does not wrap or shorten text: a gap changed in one of them would shift the content
 * against the card's edge. The widget is larger than the card by the frame's margin, so positions
 * go through cardRect.
 */
#include "stats/views/ProfileChartTooltip.h"

#include "kit/CrispLine.h"
#include "kit/KitStyle.h"
#include "kit/UiFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kProgressTipPadX = 12;
constexpr qreal kProgressTipPadY = 10;
constexpr qreal kProgressTipSpacing = 6;
constexpr qreal kProgressTipLabelMin = 68;
constexpr qreal kProgressTipLabelGap = 8;
constexpr qreal kProgressTipUnitGap = 3;
// A 1 px divider with 1 px above and below.
constexpr qreal kProgressTipDividerBlock = 1 + 1 + 1;
constexpr kit::CardFrame::Style kProgressTipStyle{
    .radius = 8, .fillOpacity = 0.97, .borderAlpha = 0.15, .shadowAlpha = 0.35, .blur = 8, .offsetY = 4};

QFont progressTipHeaderFont()
{
    return UiFont::tracked(UiFont::system(11, QFont::DemiBold), 0.4);
}

QFont progressTipLabelFont()
{
    return UiFont::system(11);
}

QFont progressTipValueFont()
{
    return UiFont::monospaced(13, QFont::DemiBold);
}

QFont progressTipUnitFont()
{
    return UiFont::monospaced(9, QFont::Medium);
}

qreal progressTipAdvance(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

// The taller of the label's and the value's line. The unit is not measured, as it has the smallest
// font and sits on the value's baseline.
qreal progressTipRowHeight()
{
    return std::max(QFontMetricsF(progressTipLabelFont()).height(), QFontMetricsF(progressTipValueFont()).height());
}

}  // namespace

ProfileChartTooltip::ProfileChartTooltip(QWidget* parent) : QWidget(parent), frame_(kProgressTipStyle)
{
    kit::ensureInstalled();
    // The card can lie over the chart. If it took the pointer, the chart would get a leave event
    // and treat the hover as ended.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void ProfileChartTooltip::setContent(const QString& header, const QList<profilechart::TooltipRow>& rows)
{
    header_ = header;
    rows_ = rows;
    // Both fields are stored first because sizeHint measures them. The new size must stand before
    // centreCardAt, which moves the widget without resizing it.
    resize(sizeHint());
    update();
}

// The width is that of the widest line, header or row. A label of 50 counts as 68, so with a value
// of 30 and a unit of 20 the row needs 68 + 8 + 30 + 3 + 20 = 129, and the card 129 + 24 = 153.
QSizeF ProfileChartTooltip::cardSize() const
{
    qreal width = progressTipAdvance(progressTipHeaderFont(), header_);
    for (const profilechart::TooltipRow& row : rows_) {
        qreal w = std::max(kProgressTipLabelMin, progressTipAdvance(progressTipLabelFont(), row.label))
                  + kProgressTipLabelGap + progressTipAdvance(progressTipValueFont(), row.value);
        if (row.unit)
            w += kProgressTipUnitGap + progressTipAdvance(progressTipUnitFont(), *row.unit);
        width = std::max(width, w);
    }
    const qreal rows = static_cast<qreal>(rows_.size());
    qreal height = QFontMetricsF(progressTipHeaderFont()).height() + kProgressTipSpacing + kProgressTipDividerBlock;
    // One gap follows the divider and n - 1 lie between n rows: three rows of 16 add 6 + 48 + 12 =
    // 66.
    if (!rows_.isEmpty())
        height += kProgressTipSpacing + rows * progressTipRowHeight() + (rows - 1) * kProgressTipSpacing;
    return {std::ceil(width + 2 * kProgressTipPadX), std::ceil(height + 2 * kProgressTipPadY)};
}

QRectF ProfileChartTooltip::cardRect() const
{
    return frame_.cardRect(cardSize());
}

QSize ProfileChartTooltip::sizeHint() const
{
    return frame_.widgetSize(cardSize()).toSize();
}

// The centre is in the parent's coordinates, as move() expects. With the card's centre at (80, 50)
// inside the widget, a target of (200, 120) moves the widget to (120, 70).
void ProfileChartTooltip::centreCardAt(QPointF centre)
{
    move(QPointF(centre - cardRect().center()).toPoint());
}

void ProfileChartTooltip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ThemeColors palette = kit::colors();
    const QRectF card = cardRect();
    frame_.paint(painter, card, palette.popoverBackground);

    const qreal left = card.left() + kProgressTipPadX;
    const qreal right = card.right() - kProgressTipPadX;
    const QColor textColor = kit::withAlpha(palette.dashboardPrimary, 0.85);
    qreal top = card.top() + kProgressTipPadY;
    const QFontMetricsF headerMetrics(progressTipHeaderFont());
    painter.setFont(progressTipHeaderFont());
    painter.setPen(textColor);
    // drawText takes the baseline, not the top, hence the added ascent.
    painter.drawText(QPointF(left, top + headerMetrics.ascent()), header_);
    top += headerMetrics.height() + kProgressTipSpacing;
    CrispLine::horizontal(painter, left, right, top + 1, 1, palette.dashboardLabelFaint);
    top += kProgressTipDividerBlock + kProgressTipSpacing;

    const QFontMetricsF labelMetrics(progressTipLabelFont());
    const QFontMetricsF valueMetrics(progressTipValueFont());
    const qreal lineHeight = progressTipRowHeight();
    for (const profilechart::TooltipRow& row : rows_) {
        // Value and unit share the value's first baseline; the label is centred.
        const qreal baseline = top + (lineHeight - valueMetrics.height()) / 2 + valueMetrics.ascent();
        painter.setFont(progressTipLabelFont());
        painter.setPen(textColor);
        painter.drawText(QPointF(left, top + (lineHeight - labelMetrics.height()) / 2 + labelMetrics.ascent()),
                         row.label);
        // x is the right end of what is still to be drawn, so the rows end flush at the right
        // edge. With right at 150 and a unit 20 wide, the unit starts at 130 and the value ends at
        // 127.
        qreal x = right;
        if (row.unit) {
            const qreal unitWidth = progressTipAdvance(progressTipUnitFont(), *row.unit);
            painter.setFont(progressTipUnitFont());
            painter.setPen(palette.dashboardLabel);
            painter.drawText(QPointF(x - unitWidth, baseline), *row.unit);
            x -= unitWidth + kProgressTipUnitGap;
        }
        const QColor base =
            row.role == profilechart::TooltipValueRole::cursor ? palette.cursor : palette.dashboardPrimary;
        painter.setFont(progressTipValueFont());
        painter.setPen(kit::withAlpha(base, row.opacity));
        painter.drawText(QPointF(x - progressTipAdvance(progressTipValueFont(), row.value), baseline), row.value);
        top += lineHeight + kProgressTipSpacing;
    }
}

}  // namespace tavlo
