#pragma once

#include <QString>

class QWidget;

namespace tavlo {

class WindowRegistry;

// Opens the one window of `identifier`: registered from the app's table of
// window makers on its first opening unless the entry point registered it
// (the main and the library window), built when it does not exist, then shown, raised and activated, its QWindow named
// with the identifier. None (logged) for an unknown identifier. GUI thread.
QWidget* openWindow(const QString& identifier);
QWidget* openWindow(const QString& identifier, WindowRegistry& registry);

}  // namespace tavlo
