#pragma once

#include <QString>
#include <functional>

class QAction;
class QMenu;

namespace tavlo {

// A check item of a filter menu: checked when `isOn` was true as the menu
// was built; choosing it runs `action` whatever its check says, so choosing
// the checked item applies its filter again. Menus built from these items
// rebuild them on aboutToShow. GUI thread.
QAction* addToggleItem(QMenu& menu, const QString& title, bool isOn, std::function<void()> action);

}  // namespace tavlo
