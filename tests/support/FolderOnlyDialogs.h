#pragma once

#include "platform/FileDialogs.h"

#include <optional>

namespace tavlo::test {

// A dialog double for code that only picks folders: the file and save
// dialogs answer as if cancelled.
class FolderOnlyDialogs : public FileDialogs {
public:
    void chooseFileOrFolder(QObject*, const FileDialogTexts&, const QString&, const QStringList&,
                            Completion done) override
    {
        done(std::nullopt);
    }
    void chooseSaveLocation(QObject*, const FileDialogTexts&, const QString&, const QStringList&,
                            Completion done) override
    {
        done(std::nullopt);
    }
};

}  // namespace tavlo::test
