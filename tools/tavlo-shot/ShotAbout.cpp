// about: the About panel's content with every link configured.
#include "ShotRegistry.h"
#include "app/views/AboutWindow.h"

namespace tavlo::shot {
namespace {

const Registrar registrar({
    QStringLiteral("about"),
    QStringLiteral("[--name NAME] [--bare]"),
    [](const ShotRequest& request, QString*) {
        AboutConfig config;
        config.appName = optionValue(request.options, QStringLiteral("--name"), config.appName);
        if (!hasFlag(request.options, QStringLiteral("--bare"))) {
            config.madeInLabel = QStringLiteral("Made in Europe");
            config.websiteURL = QUrl(QStringLiteral("https://example.org/tavlo"));
            config.supportEmail = QStringLiteral("help@example.org");
            config.privacyURL = QUrl(QStringLiteral("https://example.org/tavlo/privacy"));
            config.termsURL = QUrl(QStringLiteral("https://example.org/tavlo/terms"));
        }
        auto view = std::make_unique<AboutView>(config);
        view->setAutoFillBackground(true);
        // adjustSize would cap a long name at two thirds of the screen.
        const QSize size = view->sizeHint();
        return ShotView{std::move(view), size};
    },
});

}  // namespace
}  // namespace tavlo::shot
