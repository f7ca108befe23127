#pragma once

#include <QPalette>

class QWidget;

namespace tavlo::kit {

// A standard widget's palette in the colours of the theme in force: the
// popover fill behind, the dashboard text on it, the row highlight for the
// current item. For the Qt-drawn parts of themed views (menus, a combo
// box's list, scroll bars), which the desktop palette would draw light in
// a dark theme.
QPalette themePalette();

// Keeps `widget` in themePalette(): now, each time it is shown (a combo box
// resets its list's palette, a menu may be built before a theme change) and
// on each change of the theme. GUI thread.
void followTheme(QWidget* widget);

}  // namespace tavlo::kit
