#include "kit/SpringAnimation.h"

#include <algorithm>
#include <cmath>

namespace tavlo {

SpringAnimation::SpringAnimation(Spring spring, QObject* parent) : QVariantAnimation(parent), spring_(spring)
{
    // At least one frame, so a spring that cannot move still lands on its
    // end value through the animation.
    setDuration(std::max(1, static_cast<int>(std::ceil(spring_.settlingDuration() * 1000))));
    setEasingCurve(QEasingCurve::Linear);
}

QVariant SpringAnimation::interpolated(const QVariant& from, const QVariant& to, qreal progress) const
{
    // The last frame lands exactly on the end value.
    if (progress >= 1)
        return to;
    return QVariantAnimation::interpolated(from, to, spring_.value(progress * duration() / 1000.0));
}

}  // namespace tavlo
