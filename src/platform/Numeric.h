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

// a + b, held at the 64-bit range instead of overflowing: a sum over many
// stored rows stays the largest count rather than wrapping.
inline qint64 addSaturated(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

}  // namespace tavlo
