#pragma once

#include <QtGlobal>
#include <cmath>
#include <limits>

namespace tavlo {

// Truncates toward zero, clamping values beyond the 64-bit range instead of
// overflowing; NaN reads as 0.
inline qint64 saturatedInt64(double d)
{
    if (std::isnan(d))
        return 0;
    // 2^63 is exactly representable; every double below it that is whole fits.
    constexpr double limit = 9223372036854775808.0;
    if (d >= limit)
        return std::numeric_limits<qint64>::max();
    if (d <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

}  // namespace tavlo
