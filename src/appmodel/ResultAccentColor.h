#pragma once

#include <QColor>
#include <optional>

namespace tavlo {

// The accent of a result: the star colour when stars apply and are above 0,
// else the accuracy band (strictly above 95 good, above 85 medium, else low;
// NaN is low), from the palette of the theme in force.
QColor resultAccentColor(std::optional<double> stars, bool starsApply, double accuracy);

}  // namespace tavlo
