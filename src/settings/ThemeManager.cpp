/*
 * Keeps a committed and a preview theme and derives the effective one from them. Both setters note
 * the effective theme, change their own field, announce it, and then announce the effective theme
 * only if it differs.
 */
#include "settings/ThemeManager.h"

#include "settings/SettingDeclarations.h"

namespace tavlo {
namespace {

struct LegacyTheme {
    const char* rawValue;
    ThemeId::Case theme;
};

// Names earlier versions stored for themes that were merged since.
constexpr LegacyTheme kLegacyThemes[] = {
    {"Nord (High Contrast)", ThemeId::nord},
    {"Solarized Dark (High Contrast)", ThemeId::solarized},
};

// The declared default must name a theme, because the result is dereferenced untested.
ThemeId defaultTheme()
{
    return *ThemeManager::themeNamed(QString::fromUtf8(Setting::selectedTheme.defaultValue));
}

}  // namespace

ThemeManager::ThemeManager(UserDefaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults), committed_(defaultTheme())
{
    // The setter stores even an equal theme, which is how "Nord (High Contrast)" becomes "Nord" in
    // the store.
    if (const std::optional<ThemeId> theme = storedTheme())
        setCommittedThemeId(*theme);
}

ThemeManager& ThemeManager::shared()
{
    // Kept until the process ends: views may draw during teardown.
    static ThemeManager* manager = new ThemeManager(Setting::standardStore());
    return *manager;
}

std::optional<ThemeId> ThemeManager::themeNamed(const QString& stored)
{
    for (const LegacyTheme& legacy : kLegacyThemes) {
        if (stored == QLatin1String(legacy.rawValue))
            return ThemeId(legacy.theme);
    }
    return ThemeId::fromRawValue(stored);
}

std::optional<ThemeId> ThemeManager::storedTheme() const
{
    const std::optional<QString> stored = Setting::stored(Setting::selectedTheme, defaults_);
    return stored ? themeNamed(*stored) : std::nullopt;
}

void ThemeManager::setCommittedThemeId(ThemeId theme)
{
    Setting::set(Setting::selectedTheme, theme.rawValue(), defaults_);
    if (theme == committed_)
        return;
    // Taken before the assignment, as the comparison needs the old value. With a preview of Nord
    // showing, committing Nord leaves the effective theme unchanged.
    const ThemeId before = effectiveThemeId();
    committed_ = theme;
    Q_EMIT committedThemeIdChanged();
    announceEffectiveChange(before);
}

void ThemeManager::setPreviewThemeId(std::optional<ThemeId> theme)
{
    if (theme == preview_)
        return;
    const ThemeId before = effectiveThemeId();
    preview_ = theme;
    Q_EMIT previewThemeIdChanged();
    announceEffectiveChange(before);
}

void ThemeManager::reloadForActiveProfile()
{
    // A profile without a usable choice gets the default, which is also written to the store if it
    // differs from the current theme.
    const ThemeId theme = storedTheme().value_or(defaultTheme());
    if (theme != committed_)
        setCommittedThemeId(theme);
}

void ThemeManager::announceEffectiveChange(ThemeId before)
{
    if (effectiveThemeId() != before)
        Q_EMIT effectiveThemeIdChanged();
}

}  // namespace tavlo
