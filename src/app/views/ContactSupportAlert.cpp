/*
 * Asks whether a diagnostics log should go with a support mail and passes the answer on. The box
 * is built by one function, which gives each button an object name; the other runs it modally,
 * reads back the clicked button's name and turns it into a choice. The names tie the two together,
 * because the titles change with the language.
 */
#include "app/views/ContactSupportAlert.h"

#include "app/SupportMail.h"
#include "platform/Localized.h"

#include <QMessageBox>
#include <QPushButton>
#include <memory>

namespace tavlo {

QMessageBox* makeContactSupportAlert(QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("ContactSupportAlert"));
    box->setIcon(QMessageBox::Question);
    const QString title = localized("support.diag.title", "Attach a diagnostics log?");
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(localized("support.diag.body",
                                      "If something went wrong, you can attach an anonymous log of what happened "
                                      "today — it helps me find the problem faster. The log never includes what "
                                      "you typed."));
    // One role for all three: the desktop's button order (Cancel first on
    // some) would otherwise reorder them.
    // A button reads "&" as its mnemonic mark.
    const QString saveTitle =
        localized("support.diag.saveAndWrite", "Save Log & Write…").replace(u'&', QStringLiteral("&&"));
    auto* save = box->addButton(saveTitle, QMessageBox::ActionRole);
    save->setObjectName(QStringLiteral("saveAndWrite"));
    auto* write = box->addButton(localized("support.diag.justWrite", "Just Write Email"), QMessageBox::ActionRole);
    write->setObjectName(QStringLiteral("justWrite"));
    auto* cancel = box->addButton(localized("common.cancel", "Cancel"), QMessageBox::ActionRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    box->setDefaultButton(save);
    // Needed because all three buttons share ActionRole: Qt finds no escape button by itself among
    // them, and Escape would then do nothing.
    box->setEscapeButton(cancel);
    return box;
}

void showContactSupportAlert(QWidget* parent, DiagnosticLogger* logger)
{
    std::unique_ptr<QMessageBox> box(makeContactSupportAlert(parent));
    box->exec();
    // Copied out as a string, since the button goes with the box on the next line. No clicked
    // button gives an empty name, which ends in the cancel branch below.
    const QString clicked = box->clickedButton() ? box->clickedButton()->objectName() : QString();
    box.reset();
    if (clicked == QLatin1String("saveAndWrite"))
        handleContactSupportChoice(ContactSupportChoice::saveLogAndWrite, logger);
    else if (clicked == QLatin1String("justWrite"))
        handleContactSupportChoice(ContactSupportChoice::justWrite, logger);
    else
        handleContactSupportChoice(ContactSupportChoice::cancel, logger);
}

}  // namespace tavlo
