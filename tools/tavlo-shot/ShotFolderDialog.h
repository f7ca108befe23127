#pragma once

#include "platform/FileDialogs.h"

namespace tavlo::shot {

// Answers every folder dialog with `answer` and cancels the other dialogs,
// so a shot can show the state a chosen (or refused) folder leaves.
class ShotFolderDialog final : public FileDialogs {
public:
    QString answer;
    void chooseFolder(QObject*, const FileDialogTexts&, const QString&, Completion done) override { done(answer); }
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

}  // namespace tavlo::shot
