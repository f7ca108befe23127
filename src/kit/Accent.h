#pragma once

#include <QColor>

namespace tavlo {

namespace Accent {

// The desktop offers no accent colour we can read everywhere: one fixed
// sRGB blue stands for it, in switches, sliders and the keyboard focus ring.
inline QColor color()
{
    return QColor(0x35, 0x84, 0xe4);
}

}  // namespace Accent

// The practice views' blue (#6BA6FF), the same in every theme: the best
// speed, the personal bests, the word-set list, the stage goals and the
// new-letter chips.
inline QColor practiceAccentColor()
{
    return QColor(107, 166, 255);
}

}  // namespace tavlo
