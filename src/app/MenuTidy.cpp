/*
 * Finds the top-level menus whose submenu offers nothing, in one pass over a snapshot; it returns
 * indices and removes nothing itself.
 */
#include "app/MenuTidy.h"

#include <algorithm>

namespace tavlo {

QList<int> emptyTopLevelMenus(const QList<TopLevelMenu>& menus)
{
    QList<int> empty;
    if (menus.size() < 6)
        return empty;
    for (int i = 1; i < menus.size(); ++i) {
        const TopLevelMenu& menu = menus.at(i);
        if (!menu.hasSubmenu)
            continue;
        // With no entries any_of is false, so an empty submenu is listed too.
        const bool offersSomething = std::any_of(menu.entries.begin(), menu.entries.end(),
                                                 [](const MenuEntry& e) { return e.isVisible && !e.isSeparator; });
        if (!offersSomething)
            empty << i;
    }
    return empty;
}

}  // namespace tavlo
