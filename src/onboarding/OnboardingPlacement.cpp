#include "onboarding/OnboardingPlacement.h"

#include <algorithm>
#include <cmath>

namespace tavlo {

QSize tourSize(const QRectF& available)
{
    if (available.isEmpty())
        return kOnboardingTourSize;
    return kOnboardingTourSize.boundedTo(
        QSize(static_cast<int>(std::floor(available.width())), static_cast<int>(std::floor(available.height()))));
}

QPoint tourOrigin(const QRectF& available, QSize size)
{
    const QPointF centre = available.center();
    const double x = centre.x() - size.width() / 2.0;
    const double y = centre.y() - size.height() / 2.0 - 15.0;
    // std::round rounds halves away from zero.
    const QPoint origin(static_cast<int>(std::round(x)), static_cast<int>(std::round(y)));
    // The lift must not take the top (and with it the way on) off the area.
    return {std::max(origin.x(), static_cast<int>(std::ceil(available.left()))),
            std::max(origin.y(), static_cast<int>(std::ceil(available.top())))};
}

}  // namespace tavlo
