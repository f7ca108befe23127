#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavlo {

// A tab of the settings window, in toolbar order.
class SettingsTab {
public:
    enum Case { general, themes, backup };

    constexpr SettingsTab(Case c = general) : case_(c) {}
    constexpr operator Case() const { return case_; }

    // Exact match of a raw value ("general", "themes", "backup").
    static std::optional<SettingsTab> fromRawValue(const QString& rawValue);
    // The tab of a toolbar item identifier; none for any other string.
    static std::optional<SettingsTab> fromToolbarItemIdentifier(const QString& identifier);
    static const QList<SettingsTab>& allCases();

    QString rawValue() const;
    // Looked up in the interface language at each call.
    QString title() const;
    // "tavlo.settings.tab.<raw value>"; also the toolbar action's object name.
    QString toolbarItemIdentifier() const;
    // The symbol name of the toolbar item.
    QString symbolName() const;

private:
    Case case_;
};

// The three toolbar item identifiers in tab order.
const QStringList& settingsToolbarItemIdentifiers();

}  // namespace tavlo

Q_DECLARE_METATYPE(tavlo::SettingsTab)
