#pragma once

#include <QtGlobal>

// The course's goals, in one place for the engine that grades against them
// and the screens and cards that state them.
namespace tavlo::learn_goals {

// A stage unlocks at this effective accuracy (percent) and speed (wpm).
inline constexpr double kUnlockAccuracy = 95;
inline constexpr qint64 kUnlockWpm = 25;

// The final test's tiers.
inline constexpr qint64 kPassWpm = 30;
inline constexpr double kPassAccuracy = 97;
inline constexpr qint64 kHonorsWpm = 40;
inline constexpr double kHonorsAccuracy = 98;

}  // namespace tavlo::learn_goals
