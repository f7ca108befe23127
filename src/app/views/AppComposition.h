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

    // The first showing: the tour on a first launch, else the main window.
    void open();
    // Brings the tour or the main window to the front (a second launch).
    void front();

    MainWindow& mainWindow();
    TavloApp& app();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace tavlo
