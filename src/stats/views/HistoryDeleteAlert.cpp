#include "stats/views/HistoryDeleteAlert.h"

#include "platform/Localized.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

namespace tavlo {
namespace {

// Room a window frame takes beside its title for its buttons.
constexpr int kTitleBarButtons = 150;
// No text line grows the box past this; longer ones wrap.
constexpr int kWidestLine = 480;

// Qt sizes a message box to its texts wrapped as narrow as they go (188 px
// here), and a frame then cuts the title: each text keeps one line, and the
// box has room for its title beside the frame's buttons.
void sizeToTexts(QMessageBox& box)
{
    for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        if (auto* label = box.findChild<QLabel*>(QString::fromLatin1(name))) {
            const int line = QFontMetrics(label->font()).horizontalAdvance(label->text()) + 2;
            label->setMinimumWidth(std::min(line, kWidestLine));
        }
    }
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int titleRoom = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(std::min(titleRoom, kWidestLine), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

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
    QPushButton* cancel =
        box->addButton(localized(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), QMessageBox::RejectRole);
    const QPointer<QPushButton> remove = box->addButton(
        localized(QStringLiteral("common.delete"), QStringLiteral("Delete")), QMessageBox::DestructiveRole);
    box->setEscapeButton(cancel);
    box->setDefaultButton(cancel);
    sizeToTexts(*box);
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
