#pragma once

#include <QColor>

namespace tavlo::Accent {

// The desktop offers no accent colour we can read everywhere: one fixed
// sRGB blue stands for it, in switches, sliders and the keyboard focus ring.
inline QColor color()
{
    return QColor(0x35, 0x84, 0xe4);
}

}  // namespace tavlo::Accent
