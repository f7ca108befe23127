#pragma once

#include "kit/Spring.h"
#include "kit/Tween.h"

#include <QPainterPath>
#include <QPointF>
#include <vector>

namespace tavlo {

// The motions that several screens must share exactly so that what they
// move stays in step. None of them reads reduce motion: callers do where
// they must.
namespace Animation {

// The keyboard shown or hidden: the status bar's toggle, the typing area's
// rows and the on-screen keyboard move on it.
Spring keyboardToggleSpring();
// The main window's keyboard container sliding in and out.
Spring keyboardSlideSpring();
// A session starting or ending: ease-in-out over 0.1 s.
Motion sessionStateEase();

}  // namespace Animation

// Appends one segment of a smooth line through `points`: a subpath from
// points[i] to its next point, a cubic Bézier whose tangents at both ends
// are parallel to the line between that point's neighbours (neighbours
// clamp at both ends), scaled by `tension`. Segments drawn as separate paths
// meet without a kink. i = n − 1 adds a zero-length curve; an index out of
// range adds nothing.
void addSmoothSegment(QPainterPath& path, const std::vector<QPointF>& points, int i, qreal tension);
// The same for a line that must not overshoot its points (a chart's
// curve): the slope at a point is the mean of its two neighbouring slopes,
// zero at a peak, a trough or beside a flat stretch, and never steeper than
// three times either (monotone cubic interpolation, x ascending). Each
// segment then stays between the heights of its two ends.
void addMonotoneSegment(QPainterPath& path, const std::vector<QPointF>& points, int i);

}  // namespace tavlo
