#include "onboarding/OnboardingPlacement.h"

#include <cmath>

namespace tavlo {

QPoint tourOrigin(const QRectF& available)
{
    const QPointF centre = available.center();
    const double x = centre.x() - kOnboardingTourSize.width() / 2.0;
    const double y = centre.y() - kOnboardingTourSize.height() / 2.0 - 15.0;
    // std::round rounds halves away from zero.
    return {static_cast<int>(std::round(x)), static_cast<int>(std::round(y))};
}

}  // namespace tavlo
