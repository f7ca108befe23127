// support-alert and review-prompt: the contact-support alert and our own
// request for a rating.
#include "ShotRegistry.h"
#include "app/views/ContactSupportAlert.h"
#include "app/views/ReviewPromptDialog.h"

#include <QMessageBox>

namespace tavlo::shot {
namespace {

const Registrar supportAlert({
    QStringLiteral("support-alert"),
    QString(),
    [](const ShotRequest&, QString*) {
        return ShotView{std::unique_ptr<QWidget>(makeContactSupportAlert(nullptr)), QSize()};
    },
});

const Registrar reviewPrompt({
    QStringLiteral("review-prompt"),
    QString(),
    [](const ShotRequest&, QString*) {
        QMessageBox* box = makeReviewPromptDialog(QUrl(QStringLiteral("https://example.org/review")), nullptr);
        // The shot owns it.
        box->setAttribute(Qt::WA_DeleteOnClose, false);
        return ShotView{std::unique_ptr<QWidget>(box), QSize()};
    },
});

}  // namespace
}  // namespace tavlo::shot
