// The real folder dialog, offscreen: shown without blocking anything, its
// texts as given, and its completion called exactly once.
#include "platform/views/QtFileDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace tavlo {
namespace {

// Opens the folder dialog and ends it in three ways: a folder is accepted, the dialog is rejected,
// or its parent window is destroyed. In each block the call returns while the dialog is open, the
// test finds it or closes its parent, and the completion writes to an Answers that outlives the
// dialog. Exactly one call is expected each time, with a path only for the accepted folder.
QFileDialog* openDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// The count is needed beside the value: an empty `last` alone can't tell a cancelled dialog from
// one that never answered.
struct Answers {
    int calls = 0;
    std::optional<QString> last;
};

TEST(RollingBackupFileDialogs, ChooseFolderIsNonModalAndAnswersOnce)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("Backups"));
    QDir().mkpath(folder);
    QtFileDialogs dialogs;
    {
        SCOPED_TRACE("a typed folder");
        Answers answers;
        dialogs.chooseFolder(
            nullptr, {QStringLiteral("Choose a backup folder"), QStringLiteral("Weekly."), QStringLiteral("Choose")},
            root.path(), [&answers](const std::optional<QString>& path) {
                ++answers.calls;
                answers.last = path;
            });
        // A QPointer turns null when its object is deleted, which lets the end of this block prove
        // that the dialog was not leaked.
        QPointer<QFileDialog> dialog = openDialog();
        ASSERT_TRUE(dialog);
        EXPECT_FALSE(dialog->isModal());
        EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose a backup folder"));
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Choose"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setText(folder);
        // accept() is a protected slot of QFileDialog, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(answers.calls, 1);
        EXPECT_EQ(answers.last, folder);
        EXPECT_FALSE(dialog);
    }
    {
        SCOPED_TRACE("rejected");
        Answers answers;
        dialogs.chooseFolder(nullptr, {QStringLiteral("Title"), {}, {}}, root.path(),
                             [&answers](const std::optional<QString>& path) {
                                 ++answers.calls;
                                 answers.last = path;
                             });
        QFileDialog* dialog = openDialog();
        ASSERT_TRUE(dialog);
        dialog->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(answers.calls, 1);
        EXPECT_EQ(answers.last, std::nullopt);
    }
    {
        SCOPED_TRACE("its parent window closes first");
        Answers answers;
        // Held by pointer so the test can destroy the window at a chosen moment, while the dialog
        // is still open.
        auto parent = std::make_unique<QWidget>();
        parent->show();
        dialogs.chooseFolder(parent.get(), {QStringLiteral("Title"), {}, {}}, root.path(),
                             [&answers](const std::optional<QString>& path) {
                                 ++answers.calls;
                                 answers.last = path;
                             });
        // The answer must come during the destruction itself, since no events are processed
        // between this line and the checks.
        parent.reset();
        EXPECT_EQ(answers.calls, 1);
        EXPECT_EQ(answers.last, std::nullopt);
    }
}

}  // namespace
}  // namespace tavlo
