#pragma once

#include "platform/FileDialogs.h"

class QFileDialog;

namespace tavlo {

// The file dialogs as Qt's own (non-native) QFileDialog, shown without
// modality so the caller's window stays usable. The dialog deletes itself
// when it closes; the completion runs once from `finished`, or with none
// when the dialog goes with its parent window first.
class QtFileDialogs final : public FileDialogs {
public:
    void chooseFolder(QObject* parentWindow, const FileDialogTexts& texts, const QString& startFolder,
                      Completion done) override;
    void chooseFileOrFolder(QObject* parentWindow, const FileDialogTexts& texts, const QString& startFolder,
                            const QStringList& nameFilters, Completion done) override;
    void chooseSaveLocation(QObject* parentWindow, const FileDialogTexts& texts, const QString& suggestedPath,
                            const QStringList& nameFilters, Completion done) override;

private:
    static QFileDialog* makeDialog(QObject* parentWindow, const FileDialogTexts& texts, bool filesAndFolders = false);
    static void show(QFileDialog* dialog, Completion done);
};

}  // namespace tavlo
