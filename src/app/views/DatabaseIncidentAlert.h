#pragma once

#include "db/DatabaseHealth.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <optional>

class QWidget;

namespace tavlo {

// The database incident alert: a message box, modal to `window`, shown
// whenever `health` has an incident pending while the window is on screen
// (set before it appeared or at any time after). Any way out of it
// acknowledges the incident; "Show Copy in File Manager", offered only when
// a damaged copy was kept, also shows that copy. GUI thread; a child of the
// window.
class DatabaseIncidentAlert final : public QObject {
    Q_OBJECT
public:
    explicit DatabaseIncidentAlert(QWidget* window, DatabaseHealth& health = DatabaseHealth::shared());

    // The box on screen, if any.
    QMessageBox* box() const { return box_; }

    // Builds the alert of `incident` (for the window and for screenshots).
    static QMessageBox* makeBox(const DatabaseHealth::Incident& incident, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void finished(bool reveal);

    QWidget* window_;
    DatabaseHealth& health_;
    QPointer<QMessageBox> box_;
    std::optional<DatabaseHealth::Incident> shown_;
};

}  // namespace tavlo
