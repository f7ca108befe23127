#pragma once

#include <memory>

namespace tavlo {

class MainWindow;
class TavloApp;

// Everything the running app is made of, built in launch order: the
// interface language and theme, the start-up steps, the presenters, the
// main window with its menus and the registered windows. main() makes one
// after claiming the data folder; the start-up benchmark makes one in a
// scratch home. Destroyed in the reverse order.
class AppComposition {
public:
    AppComposition();
    ~AppComposition();
    AppComposition(const AppComposition&) = delete;
    AppComposition& operator=(const AppComposition&) = delete;

    // Shows the main window through the window registry, which runs the
    // ready steps and the start-up tasks one turn later.
    void openMainWindow();

    MainWindow& mainWindow();
    TavloApp& app();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace tavlo
