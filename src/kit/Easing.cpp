/*
 * Builds three cubic Bézier easing curves through one helper that fixes the end point at (1, 1);
 * each call returns a new QEasingCurve by value, with no shared state.
 */
#include "kit/Easing.h"

#include <QPointF>

namespace tavlo {

namespace {

QEasingCurve bezier(QPointF c1, QPointF c2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}

}  // namespace

QEasingCurve easeOutCurve()
{
    return bezier(QPointF(0, 0), QPointF(0.58, 1));
}

QEasingCurve easeInCurve()
{
    return bezier(QPointF(0.42, 0), QPointF(1, 1));
}

QEasingCurve easeInOutCurve()
{
    return bezier(QPointF(0.42, 0), QPointF(0.58, 1));
}

}  // namespace tavlo
