/*
 * Turns the outcome of an update check into a message box that deletes itself on close. The kind
 * of result decides the buttons, and the presenter shows the box with show(), which returns at
 * once instead of waiting for an answer.
 */
#include "app/views/UpdateDialog.h"

#include "platform/Localized.h"
#include "platform/UrlOpener.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tavlo {

QMessageBox* makeUpdateResultBox(const UpdateCheckResult& result, QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("UpdateResultBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIconPixmap(QIcon(QStringLiteral(":/app/tavlo.svg")).pixmap(64, 64));
    box->setWindowTitle(localized("update.windowTitle", "Software Update"));
    box->setText(result.message());
    if (result.kind == UpdateCheckResult::Kind::available) {
        auto* open = box->addButton(localized("update.openReleasePage", "Open Release Page"), QMessageBox::ActionRole);
        open->setObjectName(QStringLiteral("openReleasePage"));
        auto* later = box->addButton(localized("update.later", "Later"), QMessageBox::ActionRole);
        later->setObjectName(QStringLiteral("later"));
        box->setDefaultButton(open);
        // Qt picks no escape button among ActionRole buttons, so "Later" is named for Escape and
        // the close button.
        box->setEscapeButton(later);
        // The link is copied, since `result` is a reference and the click comes after this
        // function has returned.
        QObject::connect(open, &QPushButton::clicked, box, [link = result.link] { UrlOpener::open(link); });
    } else {
        auto* ok = box->addButton(localized("common.ok", "OK"), QMessageBox::AcceptRole);
        ok->setObjectName(QStringLiteral("ok"));
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
    }
    return box;
}

void UpdateDialogPresenter::presentUpdateResult(const UpdateCheckResult& result)
{
    // With no active window the parent is null and the box stands alone.
    makeUpdateResultBox(result, QApplication::activeWindow())->show();
}

}  // namespace tavlo
