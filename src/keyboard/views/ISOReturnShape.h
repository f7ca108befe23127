#pragma once

#include <QPainterPath>
#include <QRectF>

namespace tavlo {

// The outline of the ISO Return key: an L standing on its foot, a bar
// `topWidth` wide and 48 high on top and below it a part `bottomWidth` wide
// flush with the right edge, down to the rectangle's bottom. Every corner is
// a circular arc tangent to its two edges; the inner corner where the lower
// part meets the bar is concave with `innerCornerRadius`. The bar is 48 high
// whatever the rectangle's height, and the rectangle's width is not used.
struct ISOReturnShape {
    static constexpr double kBarHeight = 48;

    double topWidth = 50;
    double bottomWidth = 37.5;
    double cornerRadius = 6;
    double innerCornerRadius = 3;

    QPainterPath path(const QRectF& rect) const;
};

}  // namespace tavlo
