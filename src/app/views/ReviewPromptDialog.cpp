/*
 * Builds the rating request box and hands the service an action that shows it. The action keeps a
 * guarded pointer to the box it made, so a request while the box is open raises that one, and the
 * pointer turns null once the closed box has deleted itself, which lets the next request build
 * another.
 */
#include "app/views/ReviewPromptDialog.h"

#include "app/SupportMail.h"
#include "engine/ReviewPromptService.h"
#include "platform/Localized.h"
#include "platform/UrlOpener.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace tavlo {

QMessageBox* makeReviewPromptDialog(const QUrl& page, QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("ReviewPromptDialog"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setIconPixmap(QIcon(QStringLiteral(":/app/tavlo.svg")).pixmap(64, 64));
    const QString title = localized("review.prompt.title", "Enjoying Tavlo?");
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(
        localized("review.prompt.message", "If Tavlo helps your typing, a short review helps others find it."));
    auto* rate = box->addButton(localized("review.prompt.rate", "Rate Tavlo…"), QMessageBox::ActionRole);
    rate->setObjectName(QStringLiteral("rate"));
    auto* later = box->addButton(localized("review.prompt.notNow", "Not Now"), QMessageBox::ActionRole);
    later->setObjectName(QStringLiteral("notNow"));
    box->setDefaultButton(rate);
    // Both buttons have ActionRole, from which Qt picks no escape button, so Escape and the title
    // bar's close button need this one named.
    box->setEscapeButton(later);
    QObject::connect(rate, &QPushButton::clicked, box, [page] { UrlOpener::open(page); });
    return box;
}

void installReviewPrompt(QWidget* window, ReviewPromptService& service, const std::optional<QUrl>& page)
{
    if (page) {
        QPointer<QWidget> parent(window);
        // Shared, because the call operator of the lambda is const and copies of the action must
        // all see the same box.
        auto shown = std::make_shared<QPointer<QMessageBox>>();
        service.setReviewAction([parent, shown, url = *page] {
            if (*shown) {
                (*shown)->raise();
                return;
            }
            *shown = makeReviewPromptDialog(url, parent);
            (*shown)->show();
        });
    } else {
        service.setReviewAction({});
    }
    service.recordFirstLaunch();
}

void installReviewPrompt(QWidget* window)
{
    installReviewPrompt(window, ReviewPromptService::shared(), reviewPageURL());
}

}  // namespace tavlo
