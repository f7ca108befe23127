/*
 * Converts the history filter and sort choices to fixed texts and back, and gives the mode filter
 * its display title. The spellings are written out by hand, so a new enum case needs an entry both
 * in allCases and in rawValue.
 */
#include "db/HistoryFilters.h"

#include "model/RawValueCases.h"
#include "platform/Localized.h"

namespace tavlo {

std::optional<SessionModeFilter> SessionModeFilter::fromRawValue(const QString& rawValue)
{
    return caseWithRawValue<SessionModeFilter>(rawValue);
}

const QList<SessionModeFilter>& SessionModeFilter::allCases()
{
    static const QList<SessionModeFilter> cases{learn, practice};
    return cases;
}

QString SessionModeFilter::rawValue() const
{
    // Everything but learn gives "Practice", so a third case would share that text until it has
    // its own branch.
    return case_ == learn ? QStringLiteral("Learn") : QStringLiteral("Practice");
}

QString SessionModeFilter::title() const
{
    // Goes through localized, unlike rawValue, so the result is for display and not for storing.
    if (case_ == learn)
        return localized(QStringLiteral("profile.tab.learn"), QStringLiteral("Learn"));
    return localized(QStringLiteral("profile.tab.practice"), QStringLiteral("Practice"));
}

std::optional<SortColumn> SortColumn::fromRawValue(const QString& rawValue)
{
    return caseWithRawValue<SortColumn>(rawValue);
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
    // Reached only when case_ holds no listed enumerator, for instance after an integer cast.
    return QStringLiteral("date");
}

}  // namespace tavlo
