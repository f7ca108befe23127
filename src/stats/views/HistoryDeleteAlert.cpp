#include "stats/views/HistoryDeleteAlert.h"

#include "platform/Localized.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace tavlo {

bool HistoryDeleteAlert::ask(QWidget* parent)
{
    QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("HistoryDeleteAlert"));
    // A standard window: the desktop's palette, not the statistics theme
    // its parent paints with.
    box->setPalette(QApplication::palette());
    box->setIcon(QMessageBox::Warning);
    const QString title = localized(QStringLiteral("alert.deleteSession.title"), QStringLiteral("Delete Session?"));
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(localized(QStringLiteral("alert.deleteSession.message"),
                                      QStringLiteral("This session will be permanently removed.")));
    QPushButton* cancel = box->addButton(localized(QStringLiteral("common.cancel"), QStringLiteral("Cancel")),
                                         QMessageBox::RejectRole);
    const QPointer<QPushButton> remove =
        box->addButton(localized(QStringLiteral("common.delete"), QStringLiteral("Delete")),
                       QMessageBox::DestructiveRole);
    box->setEscapeButton(cancel);
    box->setDefaultButton(cancel);
    box->exec();
    // The parent may have taken the box with it.
    if (!box)
        return false;
    const bool confirmed = remove && box->clickedButton() == remove;
    delete box;
    return confirmed;
}

void PendingDeletion::present(QWidget* owner, const std::function<void(const QUuid&)>& onDelete)
{
    if (!sessionToDelete)
        return;
    const QUuid id = *sessionToDelete;
    const QPointer<QWidget> guard(owner);
    // A copy: the owner, and this object with it, may go while the question is
    // up.
    const ConfirmDeleteFn confirm = confirm_;
    const bool confirmed = confirm && confirm(owner);
    if (owner && !guard)
        return;
    if (confirmed && onDelete)
        onDelete(id);
    if (owner && !guard)
        return;
    sessionToDelete.reset();
}

}  // namespace tavlo
