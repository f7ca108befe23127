#pragma once

#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/LogicalKeyboardLayout.h"

#include <QString>
#include <cstdint>

namespace tavlo {

// The fixed order the layout lists show families in. A family's rank is its
// position (exact, case-sensitive match); any other family ranks last.
int64_t layoutFamilyRank(const QString& family);
// Stable: layouts of one rank keep the order they came in.
LogicalKeyboardLayouts sortLayoutsByFamily(LogicalKeyboardLayouts layouts);

}  // namespace tavlo
