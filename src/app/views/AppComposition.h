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
    // ready steps and the start-up tasks one turn later; no tour.
    void openMainWindow();
    // The app's launch: the main window's first appearance (window hook,
    // ready steps, start-up tasks) runs before any show; then a first launch
    // shows the tour in its place, any other launch the main window. A
    // second launch fronts the tour while it is up.
    void launch();
    // Fronts the tour while it is up, else opens the main window.
    void activate();

    MainWindow& mainWindow();
    TavloApp& app();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace tavlo
