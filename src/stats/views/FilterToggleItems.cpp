/*
 * Adds a checkable entry to a menu, which owns it, and runs a callback whenever the entry is
 * triggered; an empty callback is skipped.
 */
#include "stats/views/FilterToggleItems.h"

#include <QAction>
#include <QMenu>

namespace tavlo {

QAction* addToggleItem(QMenu& menu, const QString& title, bool isOn, std::function<void()> action)
{
    QAction* item = menu.addAction(title);
    item->setCheckable(true);
    item->setChecked(isOn);
    // setChecked does not emit `triggered`, so setting the initial check runs nothing.
    QObject::connect(item, &QAction::triggered, item, [action = std::move(action)] {
        if (action)
            action();
    });
    return item;
}

}  // namespace tavlo
