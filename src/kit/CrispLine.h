#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QTransform;

namespace tavlo {

// Hairlines, inside borders, dividers and tracks whose edges land on whole
// device pixels of the painter's device, at any ratio: a 1-pixel divider at
// 1.5× is one solid row, never two half-covered ones. GUI thread.
namespace CrispLine {

// `rect` with each edge moved to the nearest device pixel edge under
// `deviceTransform` (logical → device; scale and translation only), keeping
// a side of at least one device pixel where the rect has one.
QRectF snapped(const QRectF& rect, const QTransform& deviceTransform);
// A line `thickness` logical pixels thick covers floor(thickness × ratio)
// device pixels, at least one.
int deviceThickness(qreal thickness, qreal ratio);

// A horizontal divider from x1 to x2 whose top edge is at y.
void horizontal(QPainter& painter, qreal x1, qreal x2, qreal y, qreal thickness, const QColor& color);
// A vertical divider from y1 to y2 whose left edge is at x.
void vertical(QPainter& painter, qreal x, qreal y1, qreal y2, qreal thickness, const QColor& color);
// A filled rectangle with snapped edges, drawn without antialiasing.
void fill(QPainter& painter, const QRectF& rect, const QColor& color);
// A rounded border drawn inside `rect`, its outer edge snapped; the corners
// are antialiased, the straight runs cover whole device pixels.
void insideBorder(QPainter& painter, const QRectF& rect, qreal radius, qreal width, const QColor& color);

}  // namespace CrispLine

}  // namespace tavlo
