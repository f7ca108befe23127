/*
 * Lays out and paints the hover card from a single set of tooltip values. setValues stores them
 * and resizes the widget; rows and typoHeader turn them into texts, cardSize measures those, and
 * cardRect places the card inside the larger frame. paintEvent then walks down the card with the
 * same fonts, gaps and order that cardSize added up. The two must change together, or content will
 * spill over the card's edge or leave a hole.
 */
#include "window/results/TooltipContent.h"

#include "kit/CardFrame.h"
#include "kit/CrispLine.h"
#include "kit/KitStyle.h"
#include "kit/UiFont.h"
#include "platform/Localized.h"
#include "stats/views/SessionKeyChipWithCount.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kPadX = 12;
constexpr qreal kPadY = 10;
constexpr qreal kItemSpacing = 6;
constexpr qreal kLabelMinWidth = 68;
constexpr qreal kLabelGap = 8;
constexpr qreal kUnitGap = 3;
constexpr qreal kDividerBlock = 2 + 1 + 2;
constexpr qreal kSectionSpacing = 5;
constexpr qreal kChipSpacing = 4;
constexpr kit::CardFrame::Style kChartCardStyle{
    .radius = 8, .fillOpacity = 0.97, .borderAlpha = 0.15, .shadowAlpha = 0.35, .blur = 8, .offsetY = 4};

QFont labelFont()
{
    return UiFont::system(11);
}

QFont valueFont()
{
    return UiFont::monospaced(13, QFont::DemiBold);
}

QFont unitFont()
{
    return UiFont::monospaced(9, QFont::Medium);
}

QFont headerFont()
{
    return UiFont::tracked(UiFont::system(11, QFont::DemiBold), 0.8);
}

qreal advance(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

// The taller of the two fonts sets the row, and paintEvent centres the other within it.
qreal rowHeight()
{
    return std::max(QFontMetricsF(labelFont()).height(), QFontMetricsF(valueFont()).height());
}

// Total width of the chips with their gaps, and the height of the tallest one. Both cardSize and
// paintEvent use it, so the chips are centred on the height the card has reserved.
QSizeF chipsSize(const chart::TooltipValues& values)
{
    qreal width = 0;
    qreal height = 0;
    const auto chips = values.chips();
    for (const auto& key : chips) {
        const QSize size = SessionKeyChipWithCount::sizeFor(key.letter, key.count);
        width += size.width();
        height = std::max<qreal>(height, size.height());
    }
    // Three chips have two gaps, 8 in all; without this test an empty list would give a width of
    // -4.
    if (!chips.isEmpty())
        width += kChipSpacing * static_cast<qreal>(chips.size() - 1);
    return {width, height};
}

}  // namespace

TooltipContent::TooltipContent(QWidget* parent) : QWidget(parent), frame_(kChartCardStyle)
{
    kit::ensureInstalled();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The widget is larger than its card, so the margin around the card has to let the chart show
    // through.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void TooltipContent::setValues(const chart::TooltipValues& values)
{
    // The values must be stored before the resize, because sizeHint measures them.
    values_ = values;
    resize(sizeHint());
    // The size may come out unchanged when only the texts differ, and then the resize alone would
    // not repaint.
    update();
}

// Texts and colours are looked up at each call, so measuring and painting both use the current
// language and theme. cardSize counts on exactly four rows here.
QList<TooltipContent::Row> TooltipContent::rows() const
{
    const ThemeColors palette = kit::colors();
    const QColor primary = palette.dashboardPrimary;
    return {
        {localized(QStringLiteral("results.tooltip.time"), QStringLiteral("Time")), QString::number(values_.second),
         localized(QStringLiteral("results.tooltip.secUnit"), QStringLiteral("sec")), primary},
        {localized(QStringLiteral("results.tooltip.speed"), QStringLiteral("Speed")), QString::number(values_.speed),
         values_.speedUnitLabel, palette.cursor},
        {localized(QStringLiteral("results.tooltip.rawSpeed"), QStringLiteral("Raw speed")),
         QString::number(values_.raw), values_.speedUnitLabel, kit::withAlpha(primary, 0.95)},
        {localized(QStringLiteral("results.tooltip.typos"), QStringLiteral("Typos")), QString::number(values_.errors),
         QString(), values_.errors > 0 ? palette.textError : primary},
    };
}

QString TooltipContent::typoHeader() const
{
    if (!values_.showsTypoSection())
        return {};
    // Upper-cased when drawn, so a translation keeps its own case.
    return localized(QStringLiteral("results.tooltip.mistypedKeys"), QStringLiteral("Mistyped keys")).toUpper();
}

QSizeF TooltipContent::cardSize() const
{
    const auto allRows = rows();
    qreal width = 0;
    for (const Row& row : allRows) {
        // Short labels still take 68: a label of 40, a value of 24 and a unit of 20 need 68 + 8 +
        // 24 + 3 + 20 = 123.
        qreal w =
            std::max(kLabelMinWidth, advance(labelFont(), row.label)) + kLabelGap + advance(valueFont(), row.value);
        if (!row.unit.isEmpty())
            w += kUnitGap + advance(unitFont(), row.unit);
        width = std::max(width, w);
    }
    // Four rows have three gaps between them; adding a row in rows means changing both numbers.
    qreal height = 4 * rowHeight() + 3 * kItemSpacing;
    if (values_.showsTypoSection()) {
        const QSizeF chips = chipsSize(values_);
        width = std::max({width, advance(headerFont(), typoHeader()), chips.width()});
        // The fixed parts add 6 + 5 + 6 + 5 = 22 to the header's and the chips' heights, in the
        // order paintEvent passes them.
        height += kItemSpacing + kDividerBlock + kItemSpacing + QFontMetricsF(headerFont()).height() + kSectionSpacing
                  + chips.height();
    }
    // Rounded up so that fractional text widths are not cut: 150.2 plus 24 of padding becomes 175.
    return {std::ceil(width + 2 * kPadX), std::ceil(height + 2 * kPadY)};
}

QRectF TooltipContent::cardRect() const
{
    return frame_.cardRect(cardSize());
}

QSize TooltipContent::sizeHint() const
{
    return frame_.widgetSize(cardSize()).toSize();
}

// Subtracts the card's centre within the widget, not the widget's own: with the card centred at
// (70, 50), a target of (200, 100) moves the widget to (130, 50). It measures the values held now,
// so call it after setValues, and again when new values change the size.
void TooltipContent::centreCardAt(QPointF centre)
{
    const QRectF card = cardRect();
    move(QPointF(centre - card.center()).toPoint());
}

void TooltipContent::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors palette = kit::colors();
    const QRectF card = cardRect();
    frame_.paint(painter, card, palette.popoverBackground);

    const qreal innerLeft = card.left() + kPadX;
    const qreal innerRight = card.right() - kPadX;
    const QColor labelColor = kit::withAlpha(palette.dashboardPrimary, 0.85);
    const QFontMetricsF valueMetrics(valueFont());
    const QFontMetricsF labelMetrics(labelFont());
    const qreal lineHeight = rowHeight();
    qreal top = card.top() + kPadY;
    for (const Row& row : rows()) {
        // Value and unit share the value's baseline; the label is centred.
        const qreal baseline = top + (lineHeight - valueMetrics.height()) / 2 + valueMetrics.ascent();
        painter.setFont(labelFont());
        painter.setPen(labelColor);
        painter.drawText(QPointF(innerLeft, top + (lineHeight - labelMetrics.height()) / 2 + labelMetrics.ascent()),
                         row.label);
        // The right side is filled from the edge inwards. With the edge at 200 and a unit 20 wide,
        // the unit starts at 180 and the value ends at 177; without a unit the value ends at 200.
        qreal right = innerRight;
        if (!row.unit.isEmpty()) {
            const qreal unitWidth = advance(unitFont(), row.unit);
            painter.setFont(unitFont());
            painter.setPen(palette.dashboardLabel);
            painter.drawText(QPointF(right - unitWidth, baseline), row.unit);
            right -= unitWidth + kUnitGap;
        }
        painter.setFont(valueFont());
        painter.setPen(row.valueColor);
        painter.drawText(QPointF(right - advance(valueFont(), row.value), baseline), row.value);
        top += lineHeight + kItemSpacing;
    }
    if (!values_.showsTypoSection())
        return;
    // The last row has already moved top past one item gap, which is the first gap cardSize counts
    // for this section.
    CrispLine::horizontal(painter, innerLeft, innerRight, top + 2, 1, palette.dashboardLabelFaint);
    top += kDividerBlock + kItemSpacing;
    const QFontMetricsF headerMetrics(headerFont());
    painter.setFont(headerFont());
    painter.setPen(labelColor);
    painter.drawText(QPointF(innerLeft, top + headerMetrics.ascent()), typoHeader());
    top += headerMetrics.height() + kSectionSpacing;
    const qreal chipsHeight = chipsSize(values_).height();
    qreal x = innerLeft;
    for (const auto& key : values_.chips()) {
        const QSize size = SessionKeyChipWithCount::sizeFor(key.letter, key.count);
        // Chips lower than the tallest are centred in the row: a height of 16 in a row of 20
        // starts 2 down.
        SessionKeyChipWithCount::paint(painter, QPointF(x, top + (chipsHeight - size.height()) / 2), key.letter,
                                       key.count);
        x += size.width() + kChipSpacing;
    }
}

}  // namespace tavlo
