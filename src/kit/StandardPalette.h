#pragma once

#include <QPalette>

namespace tavlo {

// The application palette of the standard windows (settings, dialogs): the
// style's light palette, or a dark one of the same roles.
QPalette standardPalette(bool dark);

// Sets the application palette from the desktop's preference now and on
// each change of it. Themed views paint with the theme and are not touched.
void followDesktopColorScheme();

}  // namespace tavlo
