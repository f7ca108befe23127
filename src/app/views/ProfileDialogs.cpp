/*
 * Builds and runs the modal profile dialogs and turns the button that ended them into a plain
 * value. The name prompt is built apart from being run, so it can be examined without blocking.
 * The other calls block in a nested event loop until the user answers, while the rest of the app
 * keeps handling events, so callers must recheck objects they hold across a call.
 */
#include "app/views/ProfileDialogs.h"

#include "settings/LocalizedText.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace tavlo {

// Without a parent the caller owns the returned dialog; the widgets inside belong to the dialog
// and go with it.
QDialog* ModalProfileDialogs::makeNamePrompt(const QString& title, const QString& message, const QString& initialText,
                                             QWidget* parent)
{
    auto* dialog = new QDialog(parent);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(title, dialog);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    layout->addWidget(new QLabel(message, dialog));
    auto* field = new QLineEdit(initialText, dialog);
    // askName() finds the field by this name, so the two must change together.
    field->setObjectName(QStringLiteral("profileName"));
    field->setFixedSize(240, 24);
    field->setPlaceholderText(
        localizedText(QStringLiteral("menu.profiles.namePlaceholder"), QStringLiteral("Profile name")));
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(localizedText(QStringLiteral("common.ok"), QStringLiteral("OK")),
                                         QDialogButtonBox::AcceptRole);
    buttons->addButton(localizedText(QStringLiteral("common.cancel"), QStringLiteral("Cancel")),
                       QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    // The box only emits signals for its button roles; these connections end the dialog and give
    // exec() its result.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    field->setFocus();
    return dialog;
}

std::optional<QString> ModalProfileDialogs::askName(const QString& title, const QString& message,
                                                    const QString& initialText)
{
    std::unique_ptr<QDialog> dialog(makeNamePrompt(title, message, initialText));
    // Escape and closing the window reject the dialog too, so they count as Cancel.
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    // Read while the dialog still exists. An empty field gives an empty string, not none; trimming
    // is left to the caller.
    return dialog->findChild<QLineEdit*>(QStringLiteral("profileName"))->text();
}

void ModalProfileDialogs::showWriteError(const QString& title, const QString& message)
{
    QMessageBox box(QMessageBox::Warning, title, title);
    box.setInformativeText(message);
    box.setWindowModality(Qt::ApplicationModal);
    box.addButton(localizedText(QStringLiteral("common.ok"), QStringLiteral("OK")), QMessageBox::AcceptRole);
    box.exec();
}

bool ModalProfileDialogs::confirmDeletion(const QString& title, const QString& message)
{
    QMessageBox box(QMessageBox::Warning, title, title);
    box.setInformativeText(message);
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* remove = box.addButton(localizedText(QStringLiteral("common.delete"), QStringLiteral("Delete")),
                                        QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(localizedText(QStringLiteral("common.cancel"), QStringLiteral("Cancel")),
                                        QMessageBox::RejectRole);
    // Return therefore deletes, while Escape or closing the box counts as Cancel.
    box.setDefaultButton(remove);
    box.setEscapeButton(cancel);
    box.exec();
    // Compared by button because exec() returns no standard button value for buttons added with
    // custom text.
    return box.clickedButton() == remove;
}

}  // namespace tavlo
