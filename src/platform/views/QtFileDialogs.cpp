#include "platform/views/QtFileDialogs.h"

#include "platform/AppPaths.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <memory>

namespace tavlo {

namespace {

// Qt's dialog picks files or folders, never both. In the file mode a
// double click still enters a folder, but Open on a chosen folder takes
// it: an archive package is a folder, a zipped one a file.
class FileOrFolderDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (files.size() == 1) {
            const QFileInfo chosen(files.first());
            if (chosen.isDir()
                && chosen.absoluteFilePath() != QFileInfo(directory().absolutePath()).absoluteFilePath()) {
                QDialog::accept();
                return;
            }
        }
        QFileDialog::accept();
    }
};

}  // namespace

QFileDialog* QtFileDialogs::makeDialog(QObject* parentWindow, const FileDialogTexts& texts, bool filesAndFolders)
{
    // The dialog remembers its places in Qt's own settings file.
    AppPaths::keepToolkitSettingsUnderHome();
    QWidget* parent = qobject_cast<QWidget*>(parentWindow);
    auto* dialog = filesAndFolders ? new FileOrFolderDialog(parent) : new QFileDialog(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(texts.title);
    if (!texts.acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, texts.acceptLabel);
    if (!texts.message.isEmpty()) {
        // The dialog has no place for a message of its own: a line under
        // its fields.
        auto* label = new QLabel(texts.message, dialog);
        label->setObjectName(QStringLiteral("fileDialogMessage"));
        label->setWordWrap(true);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()))
            grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    return dialog;
}

void QtFileDialogs::show(QFileDialog* dialog, Completion done)
{
    auto pending = std::make_shared<Completion>(std::move(done));
    auto finish = [pending](const std::optional<QString>& path) {
        if (!*pending)
            return;
        const Completion completion = std::exchange(*pending, Completion());
        completion(path);
    };
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, finish](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty())
            finish(files.first());
        else
            finish(std::nullopt);
    });
    // Closed with its parent window before the user answered.
    QObject::connect(dialog, &QObject::destroyed, [finish] { finish(std::nullopt); });
    // Not open(): that makes the dialog window-modal, which blocks the window
    // it belongs to.
    dialog->setWindowModality(Qt::NonModal);
    dialog->show();
}

void QtFileDialogs::chooseFolder(QObject* parentWindow, const FileDialogTexts& texts, const QString& startFolder,
                                 Completion done)
{
    QFileDialog* dialog = makeDialog(parentWindow, texts);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!startFolder.isEmpty())
        dialog->setDirectory(startFolder);
    show(dialog, std::move(done));
}

void QtFileDialogs::chooseFileOrFolder(QObject* parentWindow, const FileDialogTexts& texts, const QString& startFolder,
                                       const QStringList& nameFilters, Completion done)
{
    QFileDialog* dialog = makeDialog(parentWindow, texts, true);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!nameFilters.isEmpty())
        dialog->setNameFilters(nameFilters);
    if (!startFolder.isEmpty())
        dialog->setDirectory(startFolder);
    show(dialog, std::move(done));
}

void QtFileDialogs::chooseSaveLocation(QObject* parentWindow, const FileDialogTexts& texts,
                                       const QString& suggestedPath, const QStringList& nameFilters, Completion done)
{
    QFileDialog* dialog = makeDialog(parentWindow, texts);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    if (!nameFilters.isEmpty())
        dialog->setNameFilters(nameFilters);
    if (!suggestedPath.isEmpty())
        dialog->selectFile(suggestedPath);
    show(dialog, std::move(done));
}

}  // namespace tavlo
