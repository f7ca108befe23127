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
};

// The device pixel ratio a painter draws at (a widget's render() into a 2×
// image reports the image's).
qreal deviceRatio(const QPainter& painter);

}  // namespace tavlo::kit
