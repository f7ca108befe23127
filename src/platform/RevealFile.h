#pragma once

#include <QString>
#include <functional>

// Shows a file, selected, in the desktop's file manager.
namespace tavlo::RevealFile {

// Asks the file manager over D-Bus (org.freedesktop.FileManager1.ShowItems);
// when none answers, opens the file's folder. GUI thread.
void reveal(const QString& path);

// Tests: replaces what reveal does for the whole process; returns the
// previous handler (an empty one means the desktop's).
using Handler = std::function<void(const QString& path)>;
Handler setHandler(Handler handler);

}  // namespace tavlo::RevealFile
