/*
 * Presents a menu bar's top-level actions as plain data and removes some of them by position. The
 * adapter holds the bar weakly and reads its actions afresh on each call, so a destroyed bar reads
 * as empty and nothing goes stale between calls.
 */
#include "app/views/MenuBarTidy.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace tavlo {
namespace {

class QMenuBarMenu final : public MainMenu {
public:
    explicit QMenuBarMenu(QMenuBar* bar) : bar_(bar) {}

    QList<TopLevelMenu> topLevelMenus() const override
    {
        QList<TopLevelMenu> menus;
        if (!bar_)
            return menus;
        for (QAction* action : bar_->actions()) {
            TopLevelMenu menu;
            menu.hasSubmenu = action->menu() != nullptr;
            if (menu.hasSubmenu) {
                for (QAction* entry : action->menu()->actions())
                    menu.entries.append({entry->isSeparator(), entry->isVisible()});
            }
            menus.append(menu);
        }
        return menus;
    }

    int topLevelCount() const override { return bar_ ? int(bar_->actions().size()) : 0; }

    void removeTopLevelMenus(const QList<int>& indices) override
    {
        if (!bar_)
            return;
        // Taken once, before the first removal, so that indices keep the positions the caller saw:
        // with four menus, {1, 2} removes the second and third, where reading again would hit the
        // fourth.
        const QList<QAction*> actions = bar_->actions();
        for (int index : indices) {
            if (index >= 0 && index < actions.size())
                bar_->removeAction(actions.at(index));
        }
    }

private:
    QPointer<QMenuBar> bar_;
};

}  // namespace

std::unique_ptr<MainMenu> mainMenuOf(QMenuBar* bar)
{
    return std::make_unique<QMenuBarMenu>(bar);
}

}  // namespace tavlo
