#pragma once

#include "settings/ThemeColors.h"
#include "settings/ThemeId.h"

#include <QObject>
#include <optional>

namespace tavlo {

class UserDefaults;

// The theme in force. The committed theme is the active profile's choice,
// stored as its raw value (Setting::selectedTheme); a
// preview overrides it while the user hovers a choice and is never stored.
// Views draw with effectiveThemeId().colors(). Lives on the GUI thread.
class ThemeManager : public QObject {
    Q_OBJECT
public:
    // Restores the active profile's stored choice. Nothing stored, or a
    // string that names no theme, leaves the default and writes nothing; a
    // legacy name is mapped and stored under its new name.
    explicit ThemeManager(UserDefaults& defaults, QObject* parent = nullptr);

    // The theme a stored name names: its raw value, or a name an earlier
    // version stored (mapped); none for any other text.
    static std::optional<ThemeId> themeNamed(const QString& stored);

    // The process's manager over the standard defaults, created on first use
    // and kept until the process ends. Create it on the GUI thread first.
    static ThemeManager& shared();

    ThemeId committedThemeId() const { return committed_; }
    // Stores the raw value for the active profile every time, changed or not;
    // announces only a change.
    void setCommittedThemeId(ThemeId theme);

    std::optional<ThemeId> previewThemeId() const { return preview_; }
    void setPreviewThemeId(std::optional<ThemeId> theme);

    // The preview when set, else the committed theme.
    ThemeId effectiveThemeId() const { return preview_.value_or(committed_); }

    // After the active profile changed: takes its stored choice (the default
    // when none or unknown). An equal theme writes nothing, even when the stored
    // string was a legacy name.
    void reloadForActiveProfile();

Q_SIGNALS:
    void committedThemeIdChanged();
    void previewThemeIdChanged();
    void effectiveThemeIdChanged();

private:
    // The stored string read as a theme: a legacy name mapped, none when
    // nothing is stored or the string names no theme.
    std::optional<ThemeId> storedTheme() const;
    void announceEffectiveChange(ThemeId before);

    UserDefaults& defaults_;
    ThemeId committed_;
    std::optional<ThemeId> preview_;
};

}  // namespace tavlo
