// attributions: the attributions window's content, optionally in high
// contrast (reduce transparency on).
#include "ShotRegistry.h"
#include "app/views/ThirdPartyComponentsWindow.h"
#include "platform/AccessibilityPrefs.h"

namespace tavlo::shot {
namespace {

// Registers a shot that sets the shared accessibility preference, then builds the attributions
// view on it at its minimum width.
const Registrar registrar({
    QStringLiteral("attributions"),
    QStringLiteral("[--high-contrast]"),
    [](const ShotRequest& request, QString*) {
        AccessibilityPrefs::shared().setReduceTransparency(hasFlag(request.options, QStringLiteral("--high-contrast")));
        auto view = std::make_unique<ThirdPartyComponentsView>(AccessibilityPrefs::shared());
        view->setAutoFillBackground(true);
        const int width = ThirdPartyComponentsView::kMinimumWidth;
        // Wrapped text needs a height worked out for this exact width; the size hint's height
        // serves only when the view has none to give.
        const QSize size(width, view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height());
        return ShotView{std::move(view), size};
    },
});

}  // namespace
}  // namespace tavlo::shot
