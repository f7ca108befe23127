#pragma once

#include <QString>

class QWidget;

namespace tavlo {

class WindowRegistry;

// Opens the one window of `identifier`: built through the app's table of
// window makers on its first opening (the main window is registered by
// the entry point), then shown, raised and activated, its QWindow named
// with the identifier. None (logged) for an unknown identifier. GUI thread.
QWidget* openWindow(const QString& identifier);
QWidget* openWindow(const QString& identifier, WindowRegistry& registry);

// Stands in for the custom-text library window: its title and the text
// that the library's selection names. Not a menu-bar window: closing it
// never quits.
QWidget* makeLibraryPlaceholderWindow();

}  // namespace tavlo
