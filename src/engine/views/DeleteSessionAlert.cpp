/*
 * Asks whether to delete a session and turns the click into an Answer. ask() has makeBox() build
 * the complete dialog, runs it in a nested event loop, and reads the result from the clicked
 * button's role, so the translated labels play no part in the decision.
 */
#include "engine/views/DeleteSessionAlert.h"

#include "platform/Localized.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

namespace tavlo {

DeleteSessionAlert::DeleteSessionAlert(QWidget* window) : window_(window) {}

std::unique_ptr<QMessageBox> DeleteSessionAlert::makeBox(QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(QMessageBox::Warning);
    box->setWindowModality(Qt::ApplicationModal);
    box->setText(
        localized(QStringLiteral("session.alert.deleteSession.title"), QStringLiteral("Delete this session?")));
    box->setInformativeText(localized(
        QStringLiteral("session.alert.deleteSession.message"),
        QStringLiteral("This session will be permanently removed from your statistics. If it was a Learn session, "
                       "the stage's personal-best records will be recomputed from the remaining sessions.")));
    // The message box takes ownership of the check box.
    box->setCheckBox(new QCheckBox(localized(QStringLiteral("session.alert.deleteSession.dontShowAgain"),
                                             QStringLiteral("Don't show this again"))));
    QPushButton* remove =
        box->addButton(localized(QStringLiteral("common.remove"), QStringLiteral("Remove")), QMessageBox::AcceptRole);
    box->addButton(localized(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), QMessageBox::RejectRole);
    box->setDefaultButton(remove);
    return box;
}

ConfirmDeleteAlert::Answer DeleteSessionAlert::ask()
{
    // window_ turns null when its widget is destroyed, and the active window then stands in.
    QWidget* parent = window_ ? window_.data() : QApplication::activeWindow();
    const std::unique_ptr<QMessageBox> box = makeBox(parent);
    box->exec();
    QAbstractButton* clicked = box->clickedButton();
    Answer answer;
    // clickedButton() is null when the box closed without a button; that counts as not confirmed.
    answer.confirmed = clicked && box->buttonRole(clicked) == QMessageBox::AcceptRole;
    // Ticking the box and then choosing Cancel leaves both fields false, so a refusal never
    // silences the question.
    answer.suppress = answer.confirmed && box->checkBox()->isChecked();
    return answer;
}

}  // namespace tavlo
