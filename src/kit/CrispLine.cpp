/*
 * Turns logical rectangles into ones whose edges sit on whole device pixels, then paints them. The
 * line functions first choose a whole number of device pixels for the thickness, convert it back
 * to logical units, snap the position and hand the result to fill(), which snaps again; edges
 * already on the grid stay put. The border is drawn as a ring between two rounded rectangles
 * instead. Under a rotation, shear or mirroring nothing is snapped and the ratio counts as 1.
 */
#include "kit/CrispLine.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

bool snappable(const QTransform& transform)
{
    // Positive factors also guarantee that the transform can be inverted, which snapped() relies
    // on.
    return transform.type() <= QTransform::TxScale && transform.m11() > 0 && transform.m22() > 0;
}

// Scale of the painter's logical pixel in device pixels.
qreal ratioOf(const QPainter& painter)
{
    const QTransform& transform = painter.deviceTransform();
    return snappable(transform) ? transform.m22() : 1.0;
}

}  // namespace

int CrispLine::deviceThickness(qreal thickness, qreal ratio)
{
    // The 1e-6 keeps a product that lands just under a whole number from losing a pixel. 1 at 1.5
    // gives 1, 2 at 1.5 gives 3, and 0.5 at 1 gives 0, raised to 1.
    return std::max(1, static_cast<int>(std::floor(thickness * ratio + 1e-6)));
}

QRectF CrispLine::snapped(const QRectF& rect, const QTransform& transform)
{
    if (!snappable(transform))
        return rect;
    const QRectF device = transform.mapRect(rect.normalized());
    qreal left = std::round(device.left());
    qreal top = std::round(device.top());
    qreal right = std::round(device.right());
    qreal bottom = std::round(device.bottom());
    // A thin side can round away: 10.1 to 10.4 becomes 10 to 10 and is widened to 10 to 11. A side
    // of zero length stays empty.
    if (right <= left && device.width() > 0)
        right = left + 1;
    if (bottom <= top && device.height() > 0)
        bottom = top + 1;
    // Back to logical units, because the painter applies the transform again when drawing.
    return transform.inverted().mapRect(QRectF(QPointF(left, top), QPointF(right, bottom)));
}

void CrispLine::fill(QPainter& painter, const QRectF& rect, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // QPainter fills pixels whose centres fall inside: exact on whole device
    // pixel edges.
    painter.fillRect(snapped(rect, painter.deviceTransform()), color);
    painter.restore();
}

void CrispLine::horizontal(QPainter& painter, qreal x1, qreal x2, qreal y, qreal thickness, const QColor& color)
{
    const qreal ratio = ratioOf(painter);
    const qreal height = deviceThickness(thickness, ratio) / ratio;
    QRectF line =
        snapped(QRectF(QPointF(std::min(x1, x2), y), QSizeF(std::abs(x2 - x1), height)), painter.deviceTransform());
    line.setHeight(height);  // the top edge snapped, the thickness whole
    fill(painter, line, color);
}

void CrispLine::vertical(QPainter& painter, qreal x, qreal y1, qreal y2, qreal thickness, const QColor& color)
{
    const qreal ratio = ratioOf(painter);
    const qreal width = deviceThickness(thickness, ratio) / ratio;
    QRectF line =
        snapped(QRectF(QPointF(x, std::min(y1, y2)), QSizeF(width, std::abs(y2 - y1))), painter.deviceTransform());
    line.setWidth(width);
    fill(painter, line, color);
}

void CrispLine::insideBorder(QPainter& painter, const QRectF& rect, qreal radius, qreal width, const QColor& color)
{
    const qreal ratio = ratioOf(painter);
    const qreal stroke = deviceThickness(width, ratio) / ratio;
    const QRectF outer = snapped(rect, painter.deviceTransform());
    const QRectF inner = outer.adjusted(stroke, stroke, -stroke, -stroke);
    QPainterPath ring;
    ring.addRoundedRect(outer, radius, radius);
    // When the stroke uses up the whole rectangle there is no inner path, and the outer shape is
    // filled solid. Otherwise the odd-even rule makes the inner path a hole, its radius reduced by
    // the stroke so that both curves share a centre.
    if (inner.isValid())
        ring.addRoundedRect(inner, std::max<qreal>(0, radius - stroke), std::max<qreal>(0, radius - stroke));
    ring.setFillRule(Qt::OddEvenFill);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(ring);
    painter.restore();
}

}  // namespace tavlo
