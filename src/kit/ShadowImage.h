#pragma once

#include <QImage>
#include <QSizeF>

class QPainter;

namespace tavlo::kit {

// A soft shadow painted from an image: a widget takes one QGraphicsEffect,
// and its fade needs that one. The shape is a rounded rectangle blurred by
// three box passes of half the blur radius (close to a Gaussian of that
// radius), in black at `alpha`.
struct ShadowImage {
    // The image reaches this far beyond the shape on every side.
    static qreal margin(qreal blurRadius);
    static QImage make(QSizeF shape, qreal cornerRadius, qreal blurRadius, qreal ratio, qreal alpha);

    // The shadow of a big shape is the same all along its straight middle:
    // makeSliced blurs the shortest shape with such a middle (at most the
    // given one) and drawSliced stretches that image's middle row and column
    // to `shape`, so a large card costs a small image. `topLeft` is the
    // image's corner, margin() above and left of the shape.
    static QImage makeSliced(QSizeF shape, qreal cornerRadius, qreal blurRadius, qreal ratio, qreal alpha);
    static void drawSliced(QPainter& painter, QPointF topLeft, QSizeF shape, qreal blurRadius, const QImage& image);
};

// The device pixel ratio a painter draws at (a widget's render() into a 2×
// image reports the image's).
qreal deviceRatio(const QPainter& painter);

}  // namespace tavlo::kit
