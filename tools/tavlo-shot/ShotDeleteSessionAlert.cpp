// delete-session-alert: the question before the shown session is deleted,
// as Command-Delete on the results screen opens it (checkbox off).
#include "ShotRegistry.h"
#include "engine/views/DeleteSessionAlert.h"

#include <QMessageBox>

namespace tavlo::shot {
namespace {

const Registrar registrar({
    QStringLiteral("delete-session-alert"),
    QString(),
    [](const ShotRequest&, QString*) {
        std::unique_ptr<QMessageBox> box = DeleteSessionAlert::makeBox(nullptr);
        // Shown as a window of its own here, not over the main window.
        box->setWindowModality(Qt::NonModal);
        return ShotView{std::move(box), QSize()};
    },
});

}  // namespace
}  // namespace tavlo::shot
