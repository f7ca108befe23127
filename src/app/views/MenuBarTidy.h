#pragma once

#include "app/MenuTidy.h"

#include <memory>

class QMenuBar;

namespace tavlo {

// The delegate's view of a QMenuBar: its top-level actions as menus with
// their entries, and their removal. A bar that is gone counts as none.
std::unique_ptr<MainMenu> mainMenuOf(QMenuBar* bar);

}  // namespace tavlo
