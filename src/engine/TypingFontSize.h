#pragma once

#include <QtGlobal>

namespace tavlo::typingarea {

inline constexpr int kSmallestFontSize = 22;

// The typing area's font size: 22 + (max(22, maxFontSize) − 22) × step ÷ 5,
// the step clamped to 0…5, rounded half away from zero.
int fontSize(qint64 fontStep, double maxFontSize);

}  // namespace tavlo::typingarea
