#pragma once

#include <QColor>

namespace tavlo {

// The colour of a star rating in the theme in force: learnAccent from 5,
// starCopper from 4.5, starSilver from 3, accuracyLow below (and for NaN).
QColor starColor(double stars);

}  // namespace tavlo
