#pragma once

#include <QString>

namespace tavlo::PercentFormat {

// The one rounding rule of every percentage shown: half up at `decimals`
// places (0 or 1), judged on the decimal value rather than its binary
// neighbour, so 69.5 is 70, 0.5 is 1 and 12.45 is 12.5 (printf would give
// 70, 0 and 12.4). Not a finite number: 0.
double roundHalfUp(double value, int decimals);

// The rounded value's digits with `decimals` places, in the C locale
// ("70", "97.3"), without the sign "%".
QString digits(double value, int decimals);

}  // namespace tavlo::PercentFormat
