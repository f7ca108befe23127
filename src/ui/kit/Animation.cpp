/*
 * Holds the motion settings that screens share and appends smooth cubic segments to a path, each
 * worked out from at most four neighbouring points.
 */
#include "ui/kit/Animation.h"

#include "ui/kit/Easing.h"

#include <algorithm>

namespace tavlo {

Spring Animation::keyboardToggleSpring()
{
    return Spring{0.4, 0.8};
}

Spring Animation::keyboardSlideSpring()
{
    return Spring{0.4, 0.85};
}

Motion Animation::sessionStateEase()
{
    return Motion::onCurve(easeInOutCurve(), 0.1);
}

void addSmoothSegment(QPainterPath& path, const std::vector<QPointF>& points, int i, qreal tension)
{
    const int n = static_cast<int>(points.size());
    if (i < 0 || i >= n)
        return;
    // A missing neighbour is replaced by the end point itself, so at i = 0 the curve leaves
    // straight towards points[1].
    const QPointF& previous = points[std::max(i - 1, 0)];
    const QPointF& next = points[std::min(i + 1, n - 1)];
    const QPointF& afterNext = points[std::min(i + 2, n - 1)];
    const QPointF& here = points[i];
    path.moveTo(here);
    path.cubicTo(here + (next - previous) * tension, next - (afterNext - here) * tension, next);
}

}  // namespace tavlo
