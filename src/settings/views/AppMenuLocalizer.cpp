/*
 * Recognises a menu item by the text it shows now, not by a stored key: the text leads to a key in
 * MenuTitleTable, and the key to the current title. start() walks the whole tree, then hooks the
 * top-level menus holding a known title; a language change repeats both steps.
 */
#include "settings/views/AppMenuLocalizer.h"

#include "settings/LocalizationManager.h"
#include "settings/MenuTitleTable.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace tavlo {
namespace {

void retitle(QAction* action)
{
    const auto key = MenuTitleTable::titleToKey().constFind(action->text());
    if (key == MenuTitleTable::titleToKey().constEnd())
        return;
    // An empty result leaves the item with the text it has.
    if (const std::optional<QString> title = MenuTitleTable::localizedTitle(*key))
        action->setText(*title);
}

void retitleTree(const QList<QAction*>& actions)
{
    for (QAction* action : actions) {
        retitle(action);
        // A plain item has no menu, which ends the recursion.
        if (QMenu* submenu = action->menu())
            retitleTree(submenu->actions());
    }
}

// Searches depth first and stops at the first hit, so a known title nested in a submenu is enough.
bool holdsKnownTitle(const QMenu* menu)
{
    for (const QAction* action : menu->actions()) {
        if (MenuTitleTable::titleToKey().contains(action->text()))
            return true;
        if (const QMenu* submenu = action->menu(); submenu && holdsKnownTitle(submenu))
            return true;
    }
    return false;
}

}  // namespace

AppMenuLocalizer::AppMenuLocalizer(LocalizationManager& localization, QObject* parent)
    : QObject(parent), localization_(localization)
{
}

AppMenuLocalizer& AppMenuLocalizer::shared()
{
    // Kept until the process ends, like the manager it follows.
    static AppMenuLocalizer* localizer = new AppMenuLocalizer(LocalizationManager::shared());
    return *localizer;
}

void AppMenuLocalizer::start(QMenuBar* menuBar)
{
    menuBar_ = menuBar;
    relocalizeMainMenu();
    installMenuWatches();
    // Drops the connection of an earlier start(), so one language change runs the walk once. On
    // the first call the handle is still empty and this does nothing.
    disconnect(observer_);
    observer_ = connect(&localization_, &LocalizationManager::localizationDidChange, this, [this] {
        relocalizeMainMenu();
        installMenuWatches();
    });
}

void AppMenuLocalizer::relocalizeMainMenu()
{
    // The QPointer turns null when the bar is destroyed, so a later language change finds nothing
    // to walk.
    if (menuBar_)
        retitleTree(menuBar_->actions());
}

void AppMenuLocalizer::installMenuWatches()
{
    if (!menuBar_)
        return;
    // Only the top-level menus: deeper ones are reached by the full walks.
    for (QAction* action : menuBar_->actions()) {
        QMenu* menu = action->menu();
        if (menu && holdsKnownTitle(menu)) {
            // Watching again after each language change must not add a
            // second connection; the slot finds its menu through sender().
            connect(menu, &QMenu::aboutToShow, this, &AppMenuLocalizer::menuAboutToShow, Qt::UniqueConnection);
        }
    }
}

void AppMenuLocalizer::menuAboutToShow()
{
    if (auto* menu = qobject_cast<QMenu*>(sender())) {
        for (QAction* action : menu->actions())
            retitle(action);
    }
}

}  // namespace tavlo
