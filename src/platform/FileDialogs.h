#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tavlo {

// The texts of one open or save dialog.
struct FileDialogTexts {
    QString title;
    QString message;
    QString acceptLabel;
};

// The folder and file dialogs of the backup and export screens. Each call
// shows one dialog on its own, never blocking its caller or any window, and
// calls `done` exactly once on the GUI thread with the chosen path, or none
// when the dialog was cancelled or went away. `parentWindow` (a window, or
// none for a dialog that stands alone) places the dialog. The app installs
// the real dialogs at start; tests install a double. GUI thread.
class FileDialogs {
public:
    using Completion = std::function<void(const std::optional<QString>& path)>;

    virtual ~FileDialogs() = default;

    // An existing folder; the dialog starts in `startFolder` (empty: its
    // own default).
    virtual void chooseFolder(QObject* parentWindow, const FileDialogTexts& texts, const QString& startFolder,
                              Completion done) = 0;
    // An existing item to open: a file, or a folder such as an archive
    // package, with `nameFilters` ("Archives (*.tavloarchive)") offered.
    virtual void chooseFileOrFolder(QObject* parentWindow, const FileDialogTexts& texts, const QString& startFolder,
                                    const QStringList& nameFilters, Completion done) = 0;
    // Where to save; the dialog proposes `suggestedPath`.
    virtual void chooseSaveLocation(QObject* parentWindow, const FileDialogTexts& texts, const QString& suggestedPath,
                                    const QStringList& nameFilters, Completion done) = 0;

    // The dialogs the app installed; none before (and in tools).
    static FileDialogs* installed();
    static void install(FileDialogs* dialogs);
};

}  // namespace tavlo
