/*
 * Shows the controller's waiting states as message boxes and turns the button that closed a box
 * back into a controller call. The four change signals lead to presentNext(), which picks the
 * first state that is set, builds its box with makeBox() and opens it without blocking. When the
 * box finishes, closed() clears the state and carries out the answer, and presentNext() runs
 * again. box_ is the gate: while it points to a box, no other is opened. Buttons are told apart by
 * object name, so the names given in makeBox() and those compared in closed() must stay the same.
 */
#include "backup/views/BackupAlertsModifier.h"

#include "backup/BackupTabController.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace tavlo {
namespace {

// Keeps a button's fixed name, which closed() compares, apart from its label, which follows the
// user's language. A new translation therefore cannot change what a click does.
struct AlertButton {
    QString objectName;
    QString text;
};

// The box owns the new button; it is returned so that the caller can make it the escape or default
// button.
QPushButton* addAlertButton(QMessageBox& box, const AlertButton& button)
{
    // A button reads "&" as its mnemonic mark.
    QPushButton* added =
        box.addButton(QString(button.text).replace(u'&', QStringLiteral("&&")), QMessageBox::ActionRole);
    added->setObjectName(button.objectName);
    // Push buttons in a dialog are auto-default unless told otherwise, and Return could then press
    // one that nobody made the default.
    added->setAutoDefault(false);
    return added;
}

}  // namespace

// The host becomes the QObject parent and so deletes this object with itself. Nothing is presented
// here: a state set earlier waits for the next change signal or for an outside call of
// presentNext().
BackupAlertsModifier::BackupAlertsModifier(BackupTabController& controller, QWidget& host)
    : QObject(&host), controller_(controller), host_(host)
{
    // The slot reads the states afresh and takes nothing from the signal, so it does not matter
    // which one calls it or whether a state was set or cleared.
    connect(&controller_, &BackupTabController::pendingRestoreURLChanged, this, &BackupAlertsModifier::presentNext);
    connect(&controller_, &BackupTabController::importErrorChanged, this, &BackupAlertsModifier::presentNext);
    connect(&controller_, &BackupTabController::pendingClearFolderChanged, this, &BackupAlertsModifier::presentNext);
    connect(&controller_, &BackupTabController::showRelaunchAlertChanged, this, &BackupAlertsModifier::presentNext);
}

BackupAlertsModifier::~BackupAlertsModifier()
{
    // box_ is a QPointer: a box that went with its parent window reads as null here and is not
    // deleted twice.
    if (box_) {
        // The tab goes (a language switch rebuilds it): its box goes with it
        // without answering for the user.
        box_->disconnect(this);
        delete box_.data();
    }
}

void BackupAlertsModifier::presentNext()
{
    // A hidden tab shows nothing: the one a language switch replaced waits
    // hidden for its deletion while the new one takes the states, and the
    // tab's showEvent presents what waits.
    if (box_ || !host_.isVisible())
        return;
    // The order of the tests is the priority. With an import error and a relaunch request both
    // set, the error gets its box first; the request stays set in the controller and is found when
    // that box closes.
    Alert next = Alert::none;
    if (controller_.pendingRestoreURL())
        next = Alert::restore;
    else if (controller_.importError())
        next = Alert::error;
    else if (controller_.pendingClearFolder())
        next = Alert::disableLocal;
    else if (controller_.showRelaunchAlert())
        next = Alert::relaunch;
    if (next == Alert::none)
        return;
    // Copied when the box opens, because closed() clears the state before it restores. What gets
    // restored is then the archive the box named, even if the state changed meanwhile.
    const QString package = controller_.pendingRestoreURL().value_or(QString());
    QMessageBox* box = makeBox(
        next, {package, controller_.importError().value_or(QString()), controller_.notRestored()}, host_.window());
    box_ = box;
    shown_ = next;
    connect(box, &QMessageBox::finished, this, [this, box, next, package] {
        // A box closed without a clicked button counts as "cancel". closed() has no branch for
        // that name, so the state is cleared and nothing more happens.
        const QString clicked = box->clickedButton() ? box->clickedButton()->objectName() : QStringLiteral("cancel");
        // The box is still sending finished here, so it must not be deleted on the spot.
        box->deleteLater();
        // deleteLater() leaves the box alive until control is back in the event loop, so the
        // pointer would not be null yet and presentNext() would refuse to open the next box.
        box_ = nullptr;
        shown_ = Alert::none;
        closed(next, clicked, package);
        // Picks up states whose signals were turned away while the box was up. If closed() has
        // already led to a new box through a signal, this call does nothing.
        presentNext();
    });
    box->open();
}

// Works from its arguments alone and never reads the controller. A given parent owns the box;
// without one the caller does.
QMessageBox* BackupAlertsModifier::makeBox(Alert alert, const Subject& subject, QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("BackupAlert"));
    box->setWindowModality(Qt::WindowModal);
    QString title;
    QString message;
    const AlertButton cancel{QStringLiteral("cancel"),
                             localized(QStringLiteral("common.cancel"), QStringLiteral("Cancel"))};
    switch (alert) {
    case Alert::none:
        break;
    case Alert::restore: {
        box->setIcon(QMessageBox::Warning);
        title = localized(QStringLiteral("settings.backup.alert.restore.title"),
                          QStringLiteral("Restore from This Archive?"));
        // Only the file name is shown: /data/backups/monday.zip reads as monday.zip.
        message = localizedFormat(
            QStringLiteral("settings.backup.alert.restore.message"),
            QStringLiteral("Your current database will be saved alongside as \"tavlo.db.before-restore-…\". You'll "
                           "need to relaunch Tavlo after restoring.\n\nArchive: %@"),
            {QFileInfo(subject.archive).fileName()});
        addAlertButton(*box,
                       {QStringLiteral("restore"),
                        localized(QStringLiteral("settings.backup.alert.restore.confirm"), QStringLiteral("Restore"))});
        // QMessageBox looks for an escape button by role and finds none among two action-role
        // buttons. Without this call, Escape and the window's close button would do nothing.
        box->setEscapeButton(addAlertButton(*box, cancel));
        break;
    }
    case Alert::error: {
        box->setIcon(QMessageBox::Warning);
        title =
            localized(QStringLiteral("settings.backup.alert.importFailed.title"), QStringLiteral("Archive Problem"));
        message = subject.error;
        QPushButton* ok =
            addAlertButton(*box, {QStringLiteral("ok"), localized(QStringLiteral("common.ok"), QStringLiteral("OK"))});
        // Undoes what addAlertButton() set: Return may press this button, since closing the error
        // box only clears the error.
        ok->setAutoDefault(true);
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
        break;
    }
    case Alert::disableLocal:
        box->setIcon(QMessageBox::Warning);
        title = localized(QStringLiteral("settings.backup.alert.disableLocal.title"),
                          QStringLiteral("Stop Local Backups?"));
        message = localized(QStringLiteral("settings.backup.alert.disableLocal.message"),
                            QStringLiteral("Tavlo will stop creating snapshots in this folder. Existing files stay on "
                                           "disk — delete them in your file manager if you no longer need them."));
        addAlertButton(
            *box, {QStringLiteral("disable"), localized(QStringLiteral("common.disable"), QStringLiteral("Disable"))});
        box->setEscapeButton(addAlertButton(*box, cancel));
        break;
    case Alert::relaunch: {
        box->setIcon(QMessageBox::Information);
        title = localized(QStringLiteral("settings.backup.alert.restored.title"), QStringLiteral("Restore Complete"));
        message =
            localized(QStringLiteral("settings.backup.alert.restored.message"),
                      QStringLiteral("Tavlo needs to relaunch to load the restored data. Your previous database "
                                     "has been preserved alongside the new one."))
            + QStringLiteral("\n\n")
            + localized(QStringLiteral("settings.backup.alert.restored.savesPaused"),
                        QStringLiteral("Until you relaunch Tavlo, new sessions and learn progress are not saved."));
        // With nothing left out the paragraph is dropped; two entries "a" and "b" read as "a, b".
        if (!subject.notRestored.isEmpty())
            message += QStringLiteral("\n\n")
                       + localizedFormat(QStringLiteral("settings.backup.alert.restored.notRestored"),
                                         QStringLiteral("Not restored from the archive: %@"),
                                         {subject.notRestored.join(QStringLiteral(", "))});
        box->setEscapeButton(
            addAlertButton(*box, {QStringLiteral("relaunchLater"),
                                  localized(QStringLiteral("settings.backup.alert.restored.relaunchLater"),
                                            QStringLiteral("Relaunch Later"))}));
        addAlertButton(
            *box, {QStringLiteral("quitNow"),
                   localized(QStringLiteral("settings.backup.alert.restored.quitNow"), QStringLiteral("Quit Now"))});
        break;
    }
    }
    box->setWindowTitle(title);
    // The heading is also the main text, so it is seen where the platform leaves out a message
    // box's window title, as macOS does.
    box->setText(title);
    box->setInformativeText(message);
    return box;
}

// Each state is cleared whichever button was clicked; otherwise presentNext() would open the same
// box again. Clearing comes before the action, so a state that the action sets is not wiped
// afterwards.
void BackupAlertsModifier::closed(Alert alert, const QString& clicked, const QString& package)
{
    switch (alert) {
    case Alert::none:
        break;
    case Alert::restore:
        controller_.setPendingRestoreURL(std::nullopt);
        if (clicked == QLatin1String("restore"))
            controller_.restoreArchive(package);
        break;
    case Alert::error:
        controller_.setImportError(std::nullopt);
        break;
    case Alert::disableLocal:
        controller_.setPendingClearFolder(false);
        if (clicked == QLatin1String("disable"))
            controller_.clearBackupFolder();
        break;
    case Alert::relaunch:
        controller_.setShowRelaunchAlert(false);
        if (clicked == QLatin1String("quitNow"))
            controller_.quit();
        break;
    }
}

}  // namespace tavlo
