#pragma once

#include <QPoint>
#include <QRectF>
#include <QSize>

namespace tavlo {

// The tour window's fixed size.
inline constexpr QSize kOnboardingTourSize{880, 544};

// Where the tour window's top-left corner goes on a screen's available
// area: centred across, its centre 15 px above the area's centre (y grows
// downwards here), each coordinate rounded half away from zero. Pure.
QPoint tourOrigin(const QRectF& available);

}  // namespace tavlo
