// update-available: what a requested update check tells the user.
#include "ShotRegistry.h"
#include "app/views/UpdateDialog.h"

#include <QMessageBox>

namespace tavlo::shot {
namespace {

const Registrar registrar({
    QStringLiteral("update-available"),
    QStringLiteral("[--title T]"),
    [](const ShotRequest& request, QString*) {
        UpdateCheckResult result;
        result.kind = UpdateCheckResult::Kind::available;
        result.title = optionValue(request.options, QStringLiteral("--title"), QStringLiteral("1.2.0"));
        result.link = QUrl(QStringLiteral("https://example.org/tavlo/releases/1.2.0"));
        QMessageBox* box = makeUpdateResultBox(result, nullptr);
        // The shot owns it.
        box->setAttribute(Qt::WA_DeleteOnClose, false);
        return ShotView{std::unique_ptr<QWidget>(box), QSize()};
    },
});

}  // namespace
}  // namespace tavlo::shot
