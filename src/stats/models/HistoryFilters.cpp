/*
 * Converts the mode filter and the sort column to and from raw strings. Parsing compares the input
 * with the `rawValue()` of each entry in `allCases()`, so a case missing from that list can't be
 * parsed.
 */
#include "stats/models/HistoryFilters.h"

namespace tavlo {

std::optional<SessionModeFilter> SessionModeFilter::fromRawValue(const QString& rawValue)
{
    // The match is exact and case-sensitive: "Learn" gives `learn`, while "learn" gives no filter.
    for (SessionModeFilter filter : allCases()) {
        if (filter.rawValue() == rawValue)
            return filter;
    }
    return std::nullopt;
}

const QList<SessionModeFilter>& SessionModeFilter::allCases()
{
    static const QList<SessionModeFilter> cases{learn, practice};
    return cases;
}

QString SessionModeFilter::rawValue() const
{
    return case_ == learn ? QStringLiteral("Learn") : QStringLiteral("Practice");
}

std::optional<SortColumn> SortColumn::fromRawValue(const QString& rawValue)
{
    for (SortColumn column : allCases()) {
        if (column.rawValue() == rawValue)
            return column;
    }
    return std::nullopt;
}

const QList<SortColumn>& SortColumn::allCases()
{
    static const QList<SortColumn> cases{date, wpm, accuracy, consistency, duration};
    return cases;
}

QString SortColumn::rawValue() const
{
    switch (case_) {
    case date:
        return QStringLiteral("date");
    case wpm:
        return QStringLiteral("wpm");
    case accuracy:
        return QStringLiteral("accuracy");
    case consistency:
        return QStringLiteral("consistency");
    case duration:
        return QStringLiteral("duration");
    }
    // Reached only if `case_` holds none of the five values above; it then reads as the date
    // column.
    return QStringLiteral("date");
}

}  // namespace tavlo
