/*
 * Sets the axis label font and draws text by a chosen point of its box instead of by its baseline.
 */
#include "kit/ResultsChartFont.h"

#include "kit/UiFont.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tavlo::chart {

QFont axisFont()
{
    return UiFont::monospaced(9);
}

void drawTextAnchored(QPainter& painter, QPointF point, Anchor anchor, const QString& text)
{
    const QFontMetricsF metrics(painter.font());
    const double width = metrics.horizontalAdvance(text);
    const double height = metrics.ascent() + metrics.descent();
    QPointF topLeft;
    switch (anchor) {
    case Anchor::trailingMiddle:
        topLeft = {point.x() - width, point.y() - height / 2};
        break;
    case Anchor::leadingMiddle:
        topLeft = {point.x(), point.y() - height / 2};
        break;
    case Anchor::topMiddle:
        topLeft = {point.x() - width / 2, point.y()};
        break;
    }
    // QPainter places text by the left end of its baseline, so the ascent goes onto the box's top:
    // a top of 20 with an ascent of 8 draws at 28.
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + metrics.ascent()), text);
}

}  // namespace tavlo::chart
