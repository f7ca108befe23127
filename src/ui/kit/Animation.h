#pragma once

#include "ui/Tween.h"
#include "ui/kit/Spring.h"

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

}  // namespace tavlo
