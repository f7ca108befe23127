#pragma once

#include <QColor>

namespace tavlo {

// The desktop's named accent colours, one light and one dark sRGB value per
// name; each caller picks light or dark by its own rule (the desktop's
// scheme, the app theme).
namespace SystemColors {

enum class Name { yellow, mint, green, orange, red, cyan };

QColor color(Name name, bool dark);

}  // namespace SystemColors

}  // namespace tavlo
