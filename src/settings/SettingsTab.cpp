/*
 * Maps each settings tab between its enum value, raw name, toolbar identifier, title and symbol.
 * One table, kTabs, supplies the texts, and the enum value doubles as the index into that table
 * and the identifier list built from it. allCases() must keep the same order, so a new tab needs
 * an enumerator, a row and a list entry at the same position.
 */
#include "settings/SettingsTab.h"

#include "settings/LocalizedText.h"

namespace tavlo {
namespace {

struct TabRow {
    const char* raw;
    LocalizedKey title;
    const char* symbol;
};

// Indexed by SettingsTab::Case.
constexpr TabRow kTabs[] = {
    {"general", LocalizedKey{"settings.tab.general", "General"}, "gearshape"},
    {"themes", LocalizedKey{"settings.tab.themes", "Themes"}, "paintbrush"},
    {"backup", LocalizedKey{"settings.tab.backup", "Backup"}, "externaldrive.badge.timemachine"},
};

}  // namespace

const QList<SettingsTab>& SettingsTab::allCases()
{
    static const QList<SettingsTab> cases{general, themes, backup};
    return cases;
}

std::optional<SettingsTab> SettingsTab::fromRawValue(const QString& rawValue)
{
    for (SettingsTab tab : allCases()) {
        if (rawValue == QLatin1String(kTabs[tab].raw))
            return tab;
    }
    return std::nullopt;
}

std::optional<SettingsTab> SettingsTab::fromToolbarItemIdentifier(const QString& identifier)
{
    // Positions here and in allCases() agree: "tavlo.settings.tab.backup" is found at index 2,
    // which is backup. An unknown string gives -1, so no tab.
    const qsizetype index = settingsToolbarItemIdentifiers().indexOf(identifier);
    if (index < 0)
        return std::nullopt;
    return allCases().at(index);
}

QString SettingsTab::rawValue() const
{
    return QString::fromLatin1(kTabs[case_].raw);
}

QString SettingsTab::title() const
{
    return kTabs[case_].title.text();
}

QString SettingsTab::toolbarItemIdentifier() const
{
    return settingsToolbarItemIdentifiers().at(case_);
}

QString SettingsTab::symbolName() const
{
    return QString::fromLatin1(kTabs[case_].symbol);
}

const QStringList& settingsToolbarItemIdentifiers()
{
    static const QStringList identifiers = [] {
        QStringList list;
        for (const TabRow& row : kTabs)
            list << QStringLiteral("tavlo.settings.tab.") + QLatin1String(row.raw);
        return list;
    }();
    return identifiers;
}

}  // namespace tavlo
