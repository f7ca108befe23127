/*
 * Shows a pending database incident as a window-modal box and acknowledges it once the user leaves
 * the box. A health signal and the window's Show event both lead to refresh(), which compares the
 * pending incident with the one on screen and opens, replaces or removes the box. The box's own
 * signals lead to finished(), the one place that acknowledges.
 */
#include "app/views/DatabaseIncidentAlert.h"

#include "platform/LocalizedFormat.h"
#include "platform/RevealFile.h"

#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace tavlo {

DatabaseIncidentAlert::DatabaseIncidentAlert(QWidget* window, DatabaseHealth& health)
    : QObject(window), window_(window), health_(health)
{
    connect(&health_, &DatabaseHealth::pendingIncidentChanged, this, &DatabaseIncidentAlert::refresh);
    window_->installEventFilter(this);
    // An incident may have been pending before the connection above was made, and its signal is
    // then already past.
    refresh();
}

QMessageBox* DatabaseIncidentAlert::makeBox(const DatabaseHealth::Incident& incident, QWidget* parent)
{
    const bool kept = !incident.quarantinedPath.isEmpty();
    const QString hint =
        kept ? localized("app.alert.dbCorruption.preservedHint",
                         "The corrupted copy has been preserved alongside the new database. If you have a backup, "
                         "restore from there.")
             : localized("app.alert.dbCorruption.emptyDbHint",
                         "Tavlo started with an empty database and is writing new sessions to a fresh file.");
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("DatabaseIncidentAlert"));
    box->setIcon(QMessageBox::Warning);
    const QString title = localized("app.alert.dbCorruption.title", "Tavlo had a problem with its history database");
    box->setWindowTitle(title);
    box->setText(title);
    // The hint fills the first place and the reason the second: the fallback text reads as the
    // hint, an empty line, then "Reason: " and the reason.
    box->setInformativeText(
        localizedFormat("app.alert.dbCorruption.message", "%1$@\n\nReason: %2$@", {hint, incident.reason}));
    if (kept) {
        auto* reveal = box->addButton(localized("app.alert.dbCorruption.revealInFinder", "Show Copy in File Manager"),
                                      QMessageBox::ActionRole);
        reveal->setObjectName(QStringLiteral("reveal"));
    }
    auto* ok = box->addButton(localized("common.ok", "OK"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    return box;
}

void DatabaseIncidentAlert::refresh()
{
    const std::optional<DatabaseHealth::Incident>& incident = health_.pendingIncident();
    // A repeated signal for the same incident leaves the open box alone.
    if (box_ && shown_ == incident)
        return;
    if (box_) {
        // Gone or replaced without the user: no acknowledgement.
        QMessageBox* old = box_;
        box_ = nullptr;
        // Must come before close(), which emits the box's finished signal and would otherwise
        // acknowledge an incident nobody answered.
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    shown_.reset();
    // With the window hidden the incident stays pending, and the next Show event brings control
    // back here.
    if (!incident || !window_->isVisible())
        return;
    shown_ = incident;
    box_ = makeBox(*incident, window_);
    box_->setWindowModality(Qt::WindowModal);
    connect(box_, &QMessageBox::buttonClicked, this,
            [this](QAbstractButton* button) { finished(button->objectName() == QLatin1String("reveal")); });
    // Escape or the window's close button.
    connect(box_, &QMessageBox::finished, this, [this] { finished(false); });
    box_->open();
}

void DatabaseIncidentAlert::finished(bool reveal)
{
    // A button click emits buttonClicked and then finished. The first call clears box_, so the
    // incident is acknowledged once and the reveal answer is not overridden.
    if (!box_)
        return;
    const QString path = shown_ ? shown_->quarantinedPath : QString();
    QMessageBox* box = box_;
    box_ = nullptr;
    shown_.reset();
    box->disconnect(this);
    box->deleteLater();
    if (reveal && !path.isEmpty())
        RevealFile::reveal(path);
    // Comes last, with box_ and shown_ already cleared, so a refresh it sets off starts from a
    // clean state.
    health_.acknowledge();
}

bool DatabaseIncidentAlert::eventFilter(QObject* watched, QEvent* event)
{
    // Queued, so the box opens after the window has handled its Show event and not in the middle
    // of it.
    if (watched == window_ && event->type() == QEvent::Show)
        QMetaObject::invokeMethod(this, &DatabaseIncidentAlert::refresh, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

}  // namespace tavlo
