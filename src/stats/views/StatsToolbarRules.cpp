/*
 * Works out, from its arguments and without state of its own, which controls the statistics bar
 * has and how languages, layouts and years are labelled. The year 0 stands for all years, both in
 * the labels and as the checked choice.
 */
#include "stats/views/StatsToolbarRules.h"

#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/LogicalKeyboardLayout.h"
#include "model/Language.h"
#include "platform/Localized.h"
#include "stats/SessionFormatters.h"

namespace tavlo {

StatsBarControls statsBarControls(ProfileTab tab, bool hasProfileModel, int yearCount)
{
    StatsBarControls controls;
    controls.learnFilters = tab == ProfileTab::learnProgress && hasProfileModel;
    controls.practiceFilters = tab == ProfileTab::practiceStats && hasProfileModel;
    controls.periodButton = tab == ProfileTab::allHistory && hasProfileModel;
    controls.yearButton = tab == ProfileTab::allHistory && yearCount >= 2;
    return controls;
}

StatsActionControls statsActionControls(bool hasProfileModel, bool isModeTabSelected)
{
    StatsActionControls controls;
    controls.exportButton = hasProfileModel && isModeTabSelected;
    return controls;
}

std::optional<QString> languageFlag(const QString& code)
{
    if (const auto language = Language::fromRawValue(code))
        return language->flag();
    return std::nullopt;
}

QString layoutName(const QString& identifier, const KeyboardLayoutProvider* provider)
{
    // A null provider and a provider without a layout for the identifier both fall through to the
    // display name.
    if (provider) {
        if (const std::optional<LogicalKeyboardLayout> layout = provider->logicalLayout(identifier))
            return layout->name;
    }
    return layoutDisplayName(identifier);
}

QString yearLabel(int year)
{
    if (year == 0)
        return localized(QStringLiteral("toolbar.year.all"), QStringLiteral("All"));
    return QString::number(year);
}

QList<YearRow> yearRows(const QList<int>& years, int calendarYear)
{
    // The years {2025, 2024} with a calendarYear of 2024 give All, 2025 and 2024, the last one
    // checked. A calendarYear other than 0 that is not in the list leaves every row unchecked.
    QList<YearRow> rows{{0, yearLabel(0), calendarYear == 0}};
    for (int year : years)
        rows.append({year, yearLabel(year), year == calendarYear});
    return rows;
}

}  // namespace tavlo
