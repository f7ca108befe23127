#pragma once

#include <QList>

namespace tavlo {

// A plain picture of the menu bar, for the rule that removes top-level menus
// offering nothing.
struct MenuEntry {
    bool isSeparator = false;
    bool isVisible = true;
};

struct TopLevelMenu {
    bool hasSubmenu = true;
    QList<MenuEntry> entries;
};

// The indices (ascending) of the top-level menus to remove: none when the
// bar has 5 menus or fewer; never index 0 (the application's menu); a menu
// without a submenu stays; a menu stays when any entry is visible and not a
// separator. Pure.
QList<int> emptyTopLevelMenus(const QList<TopLevelMenu>& menus);

// The application's menu bar as the delegate sees it.
class MainMenu {
public:
    virtual ~MainMenu() = default;
    // The top-level menus, in order, as they are now.
    virtual QList<TopLevelMenu> topLevelMenus() const = 0;
    virtual int topLevelCount() const = 0;
    // Removes the listed top-level menus (indices of one earlier listing,
    // ascending).
    virtual void removeTopLevelMenus(const QList<int>& indices) = 0;
};

}  // namespace tavlo
