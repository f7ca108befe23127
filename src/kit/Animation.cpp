/*
 * Supplies the shared motions and builds curve segments through a list of points. Both segment
 * functions start a subpath of their own at points[i] and take their tangents from the
 * neighbouring points, so adjoining segments agree on the direction where they meet.
 */
#include "kit/Animation.h"

#include "kit/Easing.h"

#include <algorithm>
#include <cmath>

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
    // With (0, 0), (10, 10), (20, 0), tension 0.2 and i = 0, the control points are (2, 2) and (6,
    // 10): the curve arrives level at the middle point.
    const QPointF& previous = points[std::max(i - 1, 0)];
    const QPointF& next = points[std::min(i + 1, n - 1)];
    const QPointF& afterNext = points[std::min(i + 2, n - 1)];
    const QPointF& here = points[i];
    path.moveTo(here);
    path.cubicTo(here + (next - previous) * tension, next - (afterNext - here) * tension, next);
}

namespace {

// The slope of the line from points[a] to points[a + 1]; 0 where x does not
// advance.
qreal secant(const std::vector<QPointF>& points, int a)
{
    const qreal dx = points[a + 1].x() - points[a].x();
    return dx > 0 ? (points[a + 1].y() - points[a].y()) / dx : 0;
}

// Needs two points or more; addMonotoneSegment sees to that by returning early at the last index.
// Neighbouring slopes 1 and 9 have the mean 5, which the limit 3 × 1 cuts to 3.
qreal monotoneSlope(const std::vector<QPointF>& points, int i)
{
    const int n = static_cast<int>(points.size());
    if (i == 0)
        return secant(points, 0);
    if (i == n - 1)
        return secant(points, n - 2);
    const qreal before = secant(points, i - 1);
    const qreal after = secant(points, i);
    if (before * after <= 0)
        return 0;
    const qreal mean = (before + after) / 2;
    const qreal limit = 3 * std::min(std::abs(before), std::abs(after));
    return std::clamp(mean, -limit, limit);
}

}  // namespace

void addMonotoneSegment(QPainterPath& path, const std::vector<QPointF>& points, int i)
{
    const int n = static_cast<int>(points.size());
    if (i < 0 || i >= n)
        return;
    const QPointF& here = points[i];
    path.moveTo(here);
    if (i == n - 1) {
        path.cubicTo(here, here, here);
        return;
    }
    const QPointF& next = points[i + 1];
    // Control points a third of the way along make x advance evenly, so slope × third gives
    // exactly that slope at each end.
    const qreal third = (next.x() - here.x()) / 3;
    path.cubicTo(here + QPointF(third, monotoneSlope(points, i) * third),
                 next - QPointF(third, monotoneSlope(points, i + 1) * third), next);
}

}  // namespace tavlo
