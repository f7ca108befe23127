#pragma once

#include "app/MenuTidy.h"

#include <QObject>
#include <memory>

namespace tavlo {

class AppActivation;

// The application's life-cycle reactions: removes the top-level menus that
// offer nothing (one event-loop turn after launch and after each
// activation, and whenever the menu builder reports a rebuild that changed
// the number of top-level menus), and records "terminate" when the
// application quits. Closing windows is not its business here (see the
// window registry's last-window rule). GUI thread; one per process.
class TavloAppDelegate final : public QObject {
    Q_OBJECT
public:
    explicit TavloAppDelegate(AppActivation& activation, QObject* parent = nullptr);

    // The menu bar to tidy; none until the main window gives one.
    void setMainMenu(std::unique_ptr<MainMenu> menu);
    MainMenu* mainMenu() const { return mainMenu_.get(); }

    // The top-level count seen after the last tidying; 0 without a bar.
    qint64 lastMainMenuItemCount() const { return lastMainMenuItemCount_; }

    // Launch finished: tidies one event-loop turn later.
    void applicationDidFinishLaunching();
    // Queues removeEmptyTopLevelMenus for the next event-loop turn, then
    // records the count.
    void scheduleMenuCleanup();
    // For the menu builder after each rebuild: tidies only when the number
    // of top-level menus differs from the count recorded last.
    void tidyMenusIfChanged();
    void removeEmptyTopLevelMenus();

private:
    int currentCount() const;

    std::unique_ptr<MainMenu> mainMenu_;
    qint64 lastMainMenuItemCount_ = 0;
};

}  // namespace tavlo
