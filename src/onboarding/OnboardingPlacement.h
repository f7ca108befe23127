#pragma once

#include <QPoint>
#include <QRectF>
#include <QSize>

namespace tavlo {

// The tour window's fixed size.
inline constexpr QSize kOnboardingTourSize{880, 544};

// The tour's size on a screen's available area: the fixed size, no larger
// than the area (a small or scaled screen; the tour then scrolls). Pure.
QSize tourSize(const QRectF& available);

// Where the tour window's top-left corner goes on a screen's available
// area, for a window of `size`: centred across, its centre 15 px above the
// area's centre (y grows downwards here), each coordinate rounded half away
// from zero, then moved onto the area where it would start above or left
// of it. Pure.
QPoint tourOrigin(const QRectF& available, QSize size = kOnboardingTourSize);

}  // namespace tavlo
