/*
 * Evaluates a damped spring in closed form, so any time can be asked for without stepping through
 * earlier ones. settlingDuration() samples value() each millisecond to find when the motion has
 * come to rest.
 */
#include "kit/Spring.h"

#include <cmath>
#include <numbers>

namespace tavlo {

namespace {

// The finite checks refuse infinity, which would pass the comparison with 0.
bool movable(const Spring& spring)
{
    return std::isfinite(spring.response) && spring.response > 0 && std::isfinite(spring.dampingFraction)
           && spring.dampingFraction > 0;
}

}  // namespace

// Before the start a spring that can move is at 0; one that cannot is at its end, 1, at any time.
double Spring::value(double t) const
{
    if (!movable(*this) || t <= 0)
        return movable(*this) ? 0 : 1;
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = dampingFraction;
    if (zeta < 1) {
        const double damped = omega * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * omega * t) * (std::cos(damped * t) + zeta * omega / damped * std::sin(damped * t));
    }
    // Needs its own formula: the ones around it would divide by zero here.
    if (zeta == 1)
        return 1 - std::exp(-omega * t) * (1 + omega * t);
    const double root = std::sqrt(zeta * zeta - 1);
    const double r1 = -omega * (zeta - root);
    const double r2 = -omega * (zeta + root);
    return 1 + (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r1 - r2);
}

double Spring::settlingDuration() const
{
    if (!movable(*this))
        return 0;
    constexpr double step = 0.001;
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = dampingFraction;
    if (zeta >= 1) {
        // No overshoot: the rest shrinks steadily.
        double t = 0;
        while (std::abs(1 - value(t)) >= kRestThreshold)
            t += step;
        return t;
    }
    // Past `bound` the envelope e^(−ζωt) ÷ √(1 − ζ²) keeps the swing below
    // the threshold; the last sample at or above it ends the motion.
    const double bound = std::log(1 / (kRestThreshold * std::sqrt(1 - zeta * zeta))) / (zeta * omega);
    double settled = 0;
    // Runs to the bound instead of stopping at the first small rest, since an overshooting spring
    // crosses 1 and moves away again. The default spring has a bound of about 0.72 s.
    for (double t = 0; t <= bound; t += step) {
        if (std::abs(1 - value(t)) >= kRestThreshold)
            settled = t + step;
    }
    return settled;
}

}  // namespace tavlo
