#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

namespace tavlo {

class BackupTabController;

// The backup tab's alerts: for whichever of the controller's states is set,
// a window-modal box opened with open(), one at a time in this order: the
// restore confirmation, the error, the confirmation to stop local backups,
// the relaunch request. Closing a box clears the state that raised it, then
// the next waiting state gets its box. Every button takes the action role,
// so the desktop's style keeps their order; only the error box has a
// default button, so Return never restores or disables by accident.
// GUI thread.
class BackupAlertsModifier final : public QObject {
    Q_OBJECT
public:
    enum class Alert { none, restore, error, disableLocal, relaunch };

    // `host`: the widget whose window the boxes stand over.
    BackupAlertsModifier(BackupTabController& controller, QWidget& host);
    ~BackupAlertsModifier() override;

    // What a box shows besides its fixed texts.
    struct Subject {
        QString archive;          // the package a restore would read
        QString error;            // the error box's message, already localized
        QStringList notRestored;  // what the last restore left out
    };

    Alert shown() const { return shown_; }
    QMessageBox* box() const { return box_; }
    // Looks at the states and opens the first waiting box, unless one is up
    // or the host is hidden.
    void presentNext();

    // One box, window-modal over `parent`'s window (none: a window of its
    // own), not yet opened.
    static QMessageBox* makeBox(Alert alert, const Subject& subject, QWidget* parent);

private:
    void closed(Alert alert, const QString& clicked, const QString& package);

    BackupTabController& controller_;
    QWidget& host_;
    QPointer<QMessageBox> box_;
    Alert shown_ = Alert::none;
};

}  // namespace tavlo
