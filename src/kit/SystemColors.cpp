/*
 * Looks up a fixed colour by name and by light or dark, with no state.
 */
#include "kit/SystemColors.h"

namespace tavlo::SystemColors {

QColor color(Name name, bool dark)
{
    switch (name) {
    case Name::yellow:
        return dark ? QColor(255, 214, 10) : QColor(255, 204, 0);
    case Name::mint:
        return dark ? QColor(99, 230, 226) : QColor(0, 199, 190);
    case Name::green:
        return dark ? QColor(48, 209, 88) : QColor(52, 199, 89);
    case Name::orange:
        return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    case Name::red:
        return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    case Name::cyan:
        return dark ? QColor(100, 210, 255) : QColor(50, 173, 230);
    }
    // Reached just for a value outside the enum, which gets an invalid QColor.
    return {};
}

}  // namespace tavlo::SystemColors
