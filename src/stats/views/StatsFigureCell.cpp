/*
 * Draws one figure as a value line over a caption and centres the two as one block in the cell.
 * Painting and the placing of a value widget use the same line geometry, so text and widget share
 * a centre. The setters store their input and ask for a repaint only when it differs. The size
 * hint measures the same styled runs that painting draws, so a change to the value's font or
 * styling has to reach both.
 */
#include "stats/views/StatsFigureCell.h"

#include "kit/KitStyle.h"
#include "kit/StatTile.h"
#include "kit/UiFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace tavlo {
namespace {

QFont figureCellLabelFont()
{
    return UiFont::system(StatsFigureCell::kLabelPixels, QFont::DemiBold);
}

// Adds up the advances run by run, because a run may bring its own font; a run without one is
// measured in `font`.
qreal figureRunsWidth(const QList<StatTile::ValueRun>& runs, const QFont& font)
{
    qreal width = 0;
    for (const StatTile::ValueRun& run : runs)
        width += QFontMetricsF(run.font.value_or(font)).horizontalAdvance(run.text);
    return width;
}

qreal figureValueHeight()
{
    return StatTile::valueMinHeight(StatTile::Size::medium, 1);
}

qreal figureLabelHeight()
{
    return std::ceil(QFontMetricsF(figureCellLabelFont()).height());
}

}  // namespace

StatsFigureCell::StatsFigureCell(std::optional<QColor> highlight, QWidget* parent)
    : QWidget(parent), highlight_(highlight)
{
    kit::ensureInstalled();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void StatsFigureCell::setValue(const QString& value)
{
    if (value == value_)
        return;
    value_ = value;
    update();
}

void StatsFigureCell::setLabel(const QString& label)
{
    if (label == label_)
        return;
    label_ = label;
    update();
}

void StatsFigureCell::setHighlight(std::optional<QColor> highlight)
{
    if (highlight == highlight_)
        return;
    highlight_ = highlight;
    update();
}

QColor StatsFigureCell::valueColor() const
{
    return highlight_.value_or(kit::colors().dashboardPrimary);
}

// Deletes the widget held before, so callers must not keep a pointer to it; null brings the drawn
// value text back. The early return for the same widget matters: without it the widget would be
// deleted and then stored again.
void StatsFigureCell::setValueWidget(QWidget* widget)
{
    if (valueWidget_ == widget)
        return;
    delete valueWidget_;
    valueWidget_ = widget;
    if (widget) {
        widget->setParent(this);
        // Changing the parent hides a widget, so it has to be shown explicitly.
        widget->show();
        placeValueWidget();
    }
    update();
}

QString StatsFigureCell::drawnLabel() const
{
    return QFontMetricsF(figureCellLabelFont()).elidedText(label_, Qt::ElideRight, width());
}

QSize StatsFigureCell::sizeHint() const
{
    const qreal valueWidth =
        figureRunsWidth(StatTile::styledValue(value_, 1), StatTile::valueFont(StatTile::Size::medium, 1));
    const qreal labelWidth = QFontMetricsF(figureCellLabelFont()).horizontalAdvance(label_);
    // The wider of the two lines, rounded up, plus 16: a value 40.2 wide over a caption 61.5 wide
    // gives 62 + 16 = 78.
    return {static_cast<int>(std::ceil(std::max(valueWidth, labelWidth))) + 16, minimumSizeHint().height()};
}

QSize StatsFigureCell::minimumSizeHint() const
{
    // A minimum width of 0 leaves the width to the layout; drawnLabel then shortens the caption to
    // what there is.
    return {0, static_cast<int>(figureValueHeight() + kSpacing + figureLabelHeight())};
}

QRectF StatsFigureCell::valueLine() const
{
    const qreal block = figureValueHeight() + kSpacing + figureLabelHeight();
    // If the value line were 26 high and the caption 14, the block would be 26 + 10 + 14 = 50, and
    // a cell 80 high would start it at 15. A cell lower than the block starts it at 0, so the
    // value stays in view and the caption is cut first.
    const qreal top = std::max(0.0, (height() - block) / 2);
    return {0, top, static_cast<qreal>(width()), figureValueHeight()};
}

QRectF StatsFigureCell::labelLine() const
{
    const QRectF value = valueLine();
    return {0, value.bottom() + kSpacing, static_cast<qreal>(width()), figureLabelHeight()};
}

// The widget is in no layout, so its place is worked out here, when it is set and at each resize.
// It gets its size hint around the centre of the value line: a hint of 68 by 12 around (50, 28)
// lands at (16, 22).
void StatsFigureCell::placeValueWidget()
{
    if (!valueWidget_)
        return;
    const QSize hint = valueWidget_->sizeHint();
    const QPointF centre = valueLine().center();
    valueWidget_->setGeometry(static_cast<int>(std::round(centre.x() - hint.width() / 2.0)),
                              static_cast<int>(std::round(centre.y() - hint.height() / 2.0)), hint.width(),
                              hint.height());
}

void StatsFigureCell::resizeEvent(QResizeEvent*)
{
    placeValueWidget();
}

void StatsFigureCell::paintEvent(QPaintEvent*)
{
    const ThemeColors colors = kit::colors();
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    kit::fillRounded(painter, rect(), kRadius, kit::withAlpha(colors.keyLabel, 0.06));

    if (!valueWidget_) {
        const QFont font = StatTile::valueFont(StatTile::Size::medium, 1);
        const QList<StatTile::ValueRun> runs = StatTile::styledValue(value_, 1);
        const QRectF line = valueLine();
        const QFontMetricsF metrics(font);
        qreal x = line.center().x() - figureRunsWidth(runs, font) / 2;
        // Text is drawn from its baseline, so the line's centre is moved down by half the
        // difference of ascent and descent: with 20 and 6 the baseline lies 7 below the centre.
        // All runs share it, so smaller ones stand level with the larger.
        const qreal baseline = line.center().y() + (metrics.ascent() - metrics.descent()) / 2;
        painter.setPen(valueColor());
        for (const StatTile::ValueRun& run : runs) {
            const QFont runFont = run.font.value_or(font);
            painter.setFont(runFont);
            painter.drawText(QPointF(x, baseline), run.text);
            x += QFontMetricsF(runFont).horizontalAdvance(run.text);
        }
    }

    painter.setFont(figureCellLabelFont());
    painter.setPen(colors.dashboardLabel);
    painter.drawText(labelLine(), Qt::AlignCenter, drawnLabel());
}

}  // namespace tavlo
