#include "keyboard/views/ISOReturnShape.h"

namespace tavlo {

QPainterPath ISOReturnShape::path(const QRectF& rect) const
{
    const double w = topWidth;
    const double h = rect.height();
    const double r = cornerRadius;
    const double ri = innerCornerRadius;
    const double x0 = w - bottomWidth;
    const double bar = kBarHeight;
    // Each arc's box is that of the circle tangent to both edges at the
    // corner; angles count counter-clockwise from three o'clock.
    QPainterPath path(QPointF(r, 0));
    path.lineTo(w - r, 0);
    path.arcTo(QRectF(w - 2 * r, 0, 2 * r, 2 * r), 90, -90);
    path.lineTo(w, h - r);
    path.arcTo(QRectF(w - 2 * r, h - 2 * r, 2 * r, 2 * r), 0, -90);
    path.lineTo(x0 + r, h);
    path.arcTo(QRectF(x0, h - 2 * r, 2 * r, 2 * r), 270, -90);
    path.lineTo(x0, bar + ri);
    // Concave: the circle lies outside the L, below the bar and left of the
    // lower part.
    path.arcTo(QRectF(x0 - 2 * ri, bar, 2 * ri, 2 * ri), 0, 90);
    path.lineTo(r, bar);
    path.arcTo(QRectF(0, bar - 2 * r, 2 * r, 2 * r), 270, -90);
    path.lineTo(0, r);
    path.arcTo(QRectF(0, 0, 2 * r, 2 * r), 180, -90);
    path.closeSubpath();
    path.translate(rect.topLeft());
    return path;
}

}  // namespace tavlo
