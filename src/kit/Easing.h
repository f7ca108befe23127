#pragma once

#include <QEasingCurve>

namespace tavlo {

// The timing curves of the interface's animations, as cubic Béziers from
// (0, 0) to (1, 1).
// Fast start, gentle stop: control points (0, 0) and (0.58, 1).
QEasingCurve easeOutCurve();
// Gentle start, fast stop: control points (0.42, 0) and (1, 1).
QEasingCurve easeInCurve();
// Gentle start and stop: control points (0.42, 0) and (0.58, 1).
QEasingCurve easeInOutCurve();

}  // namespace tavlo
