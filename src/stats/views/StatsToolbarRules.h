#pragma once

// The statistics bar's pure rules: which controls exist, the labels of
// languages, layouts and years, and the year rows.

#include "stats/SessionFormatters.h"
#include "stats/models/StatsVocabulary.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

namespace tavlo {

class KeyboardLayoutProvider;

// The controls of the bar, left to right; one that is false does not exist.
struct StatsBarControls {
    bool tabButton = true;
    bool learnFilters = false;     // language, then layout
    bool practiceFilters = false;  // language, then layout
    bool periodButton = false;
    bool yearButton = false;
    bool operator==(const StatsBarControls&) const = default;
};

// The filters and the period need the statistics model; the year button
// only needs two years of activity on the Trends tab.
StatsBarControls statsBarControls(ProfileTab tab, bool hasProfileModel, int yearCount);

// The actions at the right: Export on the Learn and Practice tabs (with a
// model), the Return hint always.
struct StatsActionControls {
    bool exportButton = false;
    bool returnHint = true;
    bool operator==(const StatsActionControls&) const = default;
};
StatsActionControls statsActionControls(bool hasProfileModel, bool isModeTabSelected);

// languageName and capitalizedWords: stats/SessionFormatters.h.
// The flag of one of the 21 languages; none for any other code.
std::optional<QString> languageFlag(const QString& code);
// The provider's name of the layout, else its display name ("QWERTZ DE").
QString layoutName(const QString& identifier, const KeyboardLayoutProvider* provider);

// "All" for 0, else the year's plain digits ("2025").
QString yearLabel(int year);

struct YearRow {
    int year = 0;  // 0: all years
    QString title;
    bool checked = false;
    bool operator==(const YearRow&) const = default;
};
// "All" first, then the years in the given order; the row of `calendarYear`
// is checked.
QList<YearRow> yearRows(const QList<int>& years, int calendarYear);

}  // namespace tavlo
