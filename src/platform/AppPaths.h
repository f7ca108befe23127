#pragma once

#include <QString>

namespace tavlo {

// Where Tavlo keeps its files. With TAVLO_HOME=<root> set, everything moves
// under that root (tests, portable use):
//   data    <root>/data/Tavlo     else ~/.local/share/Tavlo
//   config  <root>/config/Tavlo   else ~/.config/Tavlo
//   cache   <root>/cache/Tavlo    else ~/.cache/Tavlo
//   temp    <root>/tmp            else the system temp folder
// The environment is read on every call. Nothing here creates folders;
// ensureDir does.
namespace AppPaths {

QString home();  // TAVLO_HOME, or empty when unset
QString applicationSupportDir();
QString configDir();
QString cacheDir();
QString tempDir();
QString defaultsFile();  // configDir()/defaults.json

// Creates the folder (and parents); true when it exists afterwards.
bool ensureDir(const QString& path);
// With TAVLO_HOME set, Qt's own settings files (the file dialog's
// "QtProject.conf") go under it too, in its config folder. Idempotent.
void keepToolkitSettingsUnderHome();

}  // namespace AppPaths
}  // namespace tavlo
