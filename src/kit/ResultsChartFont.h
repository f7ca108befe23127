#pragma once

#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;

namespace tavlo::chart {

// The chart's axis labels: the monospaced system font, 9 px, regular.
QFont axisFont();

// Which point of a label's box lands on the given point: the box is the
// advance width by ascent + descent.
enum class Anchor { trailingMiddle, leadingMiddle, topMiddle };
void drawTextAnchored(QPainter& painter, QPointF point, Anchor anchor, const QString& text);

}  // namespace tavlo::chart
