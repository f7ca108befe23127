// The restore picker, the real dialog offscreen: a file and a folder can
// both be chosen, a file that is no archive gets its message, and the
// dialog keeps its own settings file under TAVLO_HOME.
#include "backup/BackupTabController.h"
#include "platform/views/QtFileDialogs.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

// Drives the restore picker offscreen and checks which path comes back for a typed name. The tests
// build a temporary home and a folder of sample entries, open the dialog through QtFileDialogs or
// BackupTabController, and find it again among the application's visible top-level widgets. The
// answer arrives in the completion, or shows as the controller's error or pending path. One dialog
// must be closed before the next opens, because the search returns the first visible one it meets.
QFileDialog* shownPicker()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Chooses `name` in the open dialog by typing it, as a user would, and
// presses Open when it is enabled. Whether Open was enabled.
bool chooseByName(QFileDialog* dialog, const QString& name)
{
    // Both children are found by the object names Qt gives them in its own dialog; a native dialog
    // has no such widgets, and the function then returns false.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!edit || !buttons)
        return false;
    // The text goes in first because the dialog updates its Open button as the name changes.
    edit->setText(name);
    QPushButton* open = buttons->button(QDialogButtonBox::Open);
    if (!open || !open->isEnabled())
        return false;
    open->click();
    // No event loop runs here, so deferred deletes are carried out by hand. The dialog may be gone
    // afterwards, and callers must not use the pointer again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

// Two files and two folders, one of each a near miss: only B.tavloarchive is a folder with the
// archive ending, while Tavlo.tavloarchive.zip merely contains it.
struct PickerFolder {
    QTemporaryDir root;
    PickerFolder()
    {
        QFile zip(root.filePath(QStringLiteral("photos.zip")));
        zip.open(QIODevice::WriteOnly);
        zip.write("PK");
        QFile zipped(root.filePath(QStringLiteral("Tavlo.tavloarchive.zip")));
        zipped.open(QIODevice::WriteOnly);
        zipped.write("PK");
        QDir().mkpath(root.filePath(QStringLiteral("B.tavloarchive")));
        QDir().mkpath(root.filePath(QStringLiteral("Holiday")));
    }
};

TEST(RestorePickerFiles, FilesAndFoldersCanBothBeChosen)
{
    test::TempHome home;
    PickerFolder folder;
    QtFileDialogs dialogs;
    struct Case {
        const char* name;
    };
    for (const Case& c :
         {Case{"photos.zip"}, Case{"Tavlo.tavloarchive.zip"}, Case{"B.tavloarchive"}, Case{"Holiday"}}) {
        SCOPED_TRACE(c.name);
        // Counted as well as stored, so a completion called twice fails even when both paths are
        // right.
        int calls = 0;
        std::optional<QString> chosen;
        dialogs.chooseFileOrFolder(nullptr, {QStringLiteral("Choose a Tavlo archive"), {}, QStringLiteral("Open")},
                                   folder.root.path(), {}, [&](const std::optional<QString>& path) {
                                       ++calls;
                                       chosen = path;
                                   });
        QFileDialog* dialog = shownPicker();
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(chooseByName(dialog, QString::fromLatin1(c.name)));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(chosen, folder.root.filePath(QString::fromLatin1(c.name)));
        // A dialog still open, for instance because it entered the folder instead of choosing it,
        // would be found again by the next case.
        if (QFileDialog* left = shownPicker())
            left->reject();
    }
}

TEST(RestorePickerFiles, AWrongFileGetsTheMessageAndAPackageTheConfirmation)
{
    test::TempHome home;
    PickerFolder folder;
    QtFileDialogs dialogs;
    BackupTabController::Dependencies dependencies;
    dependencies.dialogs = &dialogs;
    BackupTabController controller(dependencies);

    controller.pickArchiveForRestore();
    QFileDialog* dialog = shownPicker();
    ASSERT_TRUE(dialog);
    // The typed names are relative, so the dialog is moved to the sample folder first.
    dialog->setDirectory(folder.root.path());
    ASSERT_TRUE(chooseByName(dialog, QStringLiteral("photos.zip")));
    EXPECT_EQ(controller.importError(),
              QStringLiteral("That doesn't look like a Tavlo archive (expected .tavloarchive extension)."));
    EXPECT_EQ(controller.pendingRestoreURL(), std::nullopt);

    // The second pick starts from a reset state, so the error checked after it can only be its
    // own.
    controller.resetStates();
    controller.pickArchiveForRestore();
    dialog = shownPicker();
    ASSERT_TRUE(dialog);
    dialog->setDirectory(folder.root.path());
    ASSERT_TRUE(chooseByName(dialog, QStringLiteral("B.tavloarchive")));
    EXPECT_EQ(controller.importError(), std::nullopt);
    EXPECT_EQ(controller.pendingRestoreURL(), folder.root.filePath(QStringLiteral("B.tavloarchive")));
}

TEST(RestorePickerFiles, TheDialogsSettingsFileStaysUnderTavloHome)
{
    // Where Qt would put its settings without TAVLO_HOME.
    QTemporaryDir desktopConfig;
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    // Qt's usual settings location now points at an empty folder, where a stray QtProject.conf
    // would show.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(desktopConfig.path()));
    {
        test::TempHome home;
        PickerFolder folder;
        QtFileDialogs dialogs;
        bool answered = false;
        dialogs.chooseFileOrFolder(nullptr, {QStringLiteral("Title"), {}, {}}, folder.root.path(), {},
                                   [&answered](const std::optional<QString>&) { answered = true; });
        QFileDialog* dialog = shownPicker();
        ASSERT_TRUE(dialog);
        // QFileDialog saves its settings when it is destroyed, so the deletes flushed in
        // chooseByName must come before the two file checks.
        ASSERT_TRUE(chooseByName(dialog, QStringLiteral("photos.zip")));
        EXPECT_TRUE(answered);
        EXPECT_FALSE(QFile::exists(desktopConfig.filePath(QStringLiteral("QtProject.conf"))));
        EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("config/QtProject.conf"))));
    }
    qputenv("XDG_CONFIG_HOME", previous);
}

}  // namespace
}  // namespace tavlo
