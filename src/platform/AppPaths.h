#pragma once

#include <QString>
#include <optional>

namespace tavlo {

// Where Tavlo keeps its files. With TAVLO_HOME=<root> set, everything moves
// under that root (tests, portable use):
//   data    <root>/data/Tavlo     else ~/.local/share/Tavlo
//   config  <root>/config/Tavlo   else ~/.config/Tavlo
//   cache   <root>/cache/Tavlo    else ~/.cache/Tavlo
//   temp    <root>/tmp            else $XDG_RUNTIME_DIR/Tavlo, else <data>/tmp
// The environment is read on every call. Nothing here creates folders but
// privateTempDir; ensureDir does.
namespace AppPaths {

QString home();  // TAVLO_HOME, or empty when unset
QString applicationSupportDir();
QString configDir();
QString cacheDir();
QString defaultsFile();  // configDir()/defaults.json

// The folder of every temporary file Tavlo writes, one only this user can
// enter, never the temporary folder all accounts share: <root>/tmp with
// TAVLO_HOME set; else "Tavlo" in the runtime folder when that is this
// user's alone; else "tmp" in the data folder. Made 0700 when missing and
// checked at every call (PrivateFolder::make); none, with a log line, when
// no place passes, and then in `refused` the last folder refused (empty
// when there was none to try).
std::optional<QString> privateTempDir(QString* refused = nullptr);
// The data folder, or where none can be found, the private temporary folder
// in its place (what is kept there is not kept for long); empty when
// neither is there.
QString dataDirOrTemporary();

// Creates the folder (and parents); true when it exists afterwards.
bool ensureDir(const QString& path);
// With TAVLO_HOME set, Qt's own settings files (the file dialog's
// "QtProject.conf") go under it too, in its config folder. Idempotent.
void keepToolkitSettingsUnderHome();

}  // namespace AppPaths
}  // namespace tavlo
