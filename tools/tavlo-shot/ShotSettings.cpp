// settings [--tab general|themes|backup] [--open help] [--lang CODE]: the
// settings window's client area on a tab, fitted to it. --theme dark
// commits Dracula, light commits Latte (hidden, so no row is marked).
#include "ShotRegistry.h"
#include "platform/AccessibilityPrefs.h"
#include "settings/LocalizationManager.h"
#include "settings/SettingsTabState.h"
#include "settings/ThemeManager.h"
#include "settings/views/SettingsHelpButton.h"
#include "settings/views/SettingsWindowController.h"
#include "ui/kit/SolidPopoverButton.h"

namespace tavlo::shot {
namespace {

const Registrar registrar({
    QStringLiteral("settings"),
    QStringLiteral("[--tab general|themes|backup] [--open help] [--lang CODE]"),
    [](const ShotRequest& request, QString* error) {
        const auto tab = SettingsTab::fromRawValue(optionValue(request.options, QStringLiteral("--tab"),
                                                               QStringLiteral("general")));
        if (!tab) {
            *error = QStringLiteral("--tab takes general, themes or backup");
            return ShotView{};
        }
        const QString open = optionValue(request.options, QStringLiteral("--open"));
        if (!open.isEmpty() && open != QLatin1String("help")) {
            *error = QStringLiteral("--open takes help");
            return ShotView{};
        }
        const QString lang = optionValue(request.options, QStringLiteral("--lang"));
        if (!lang.isEmpty()) {
            if (!LocalizationManager::supportedCodes().contains(lang)) {
                *error = QStringLiteral("--lang takes one of the offered language codes");
                return ShotView{};
            }
            LocalizationManager::shared().setAppLanguage(lang);
        }
        ThemeManager::shared().setCommittedThemeId(request.lightTheme ? ThemeId(ThemeId::latte)
                                                                      : ThemeId(ThemeId::dracula));
        // The fitted size at once, not a frame of the animation.
        AccessibilityPrefs::shared().setReduceMotion(true);
        auto window = std::make_unique<SettingsWindow>(SettingsServices{}, *tab);
        SettingsWindow* raw = window.get();
        const QSize size = raw->size();
        return ShotView{std::move(window), size, [raw, open] {
                            raw->refit();
                            if (open == QLatin1String("help")) {
                                if (auto* help = raw->findChild<SettingsHelpButton*>())
                                    help->popover().setOpen(true);
                            }
                        }};
    },
});

}  // namespace
}  // namespace tavlo::shot
