// incident-alert: the database incident alert, with or without a kept copy
// of the damaged file.
#include "ShotRegistry.h"
#include "app/views/DatabaseIncidentAlert.h"

#include <QMessageBox>

namespace tavlo::shot {
namespace {

const Registrar registrar({
    QStringLiteral("incident-alert"),
    QStringLiteral("[--kept] [--reason TEXT]"),
    [](const ShotRequest& request, QString*) {
        DatabaseHealth::Incident incident;
        // The current time, so a time shown in the box differs from run to run.
        incident.occurredAt = QDateTime::currentDateTimeUtc();
        incident.reason = optionValue(request.options, QStringLiteral("--reason"),
                                      QStringLiteral("database disk image is malformed"));
        // Without the flag the path keeps its default, which is the case with no kept copy.
        if (hasFlag(request.options, QStringLiteral("--kept")))
            incident.quarantinedPath = QStringLiteral("/home/user/.local/share/Tavlo/tavlo.db.corrupt-20261214-115500");
        // Made without a parent, so the unique_ptr is its only owner. The default QSize is invalid
        // and names no fixed size.
        return ShotView{std::unique_ptr<QWidget>(DatabaseIncidentAlert::makeBox(incident, nullptr)), QSize()};
    },
});

}  // namespace
}  // namespace tavlo::shot
