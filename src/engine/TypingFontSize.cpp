#include "engine/TypingFontSize.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavlo::typingarea {

int fontSize(qint64 fontStep, double maxFontSize)
{
    const double step = static_cast<double>(std::clamp<qint64>(fontStep, 0, 5));
    // NaN (never stored, but a double) reads as the smallest size.
    const double largest =
        std::isnan(maxFontSize) ? kSmallestFontSize : std::max<double>(kSmallestFontSize, maxFontSize);
    const double size = kSmallestFontSize + (largest - kSmallestFontSize) * step / 5;
    return static_cast<int>(std::min(std::round(size), double(std::numeric_limits<int>::max() / 2)));
}

}  // namespace tavlo::typingarea
