#include "model/PercentFormat.h"

#include <cmath>

namespace tavlo::PercentFormat {

double roundHalfUp(double value, int decimals)
{
    if (!std::isfinite(value))
        return 0;
    const double scale = decimals >= 1 ? 10.0 : 1.0;
    // A percentage that reads as a half in decimal may sit a hair below it
    // in binary (12.45 is 12.4499…); the slack lifts it to the half.
    const double rounded = std::floor(value * scale + 0.5 + 1e-9) / scale;
    return rounded == 0 ? 0.0 : rounded;  // no "-0"
}

QString digits(double value, int decimals)
{
    return QString::number(roundHalfUp(value, decimals), 'f', decimals >= 1 ? 1 : 0);
}

}  // namespace tavlo::PercentFormat
