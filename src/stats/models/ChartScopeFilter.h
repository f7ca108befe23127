#pragma once

#include "db/SessionStore.h"
#include "platform/Calendar.h"
#include "stats/models/ProfileChartData.h"
#include "stats/models/StatsVocabulary.h"

#include <QDateTime>
#include <QList>

// Cut a list down to a chart scope. Both keep the kept elements whole and in
// input order; pure, any thread. Callers pass the current moment and
// `Calendar::current()`.
namespace tavlo {

// `today`: elements on or after the start of today (later ones too). `week`
// and `month`: the walk goes from the last entry backwards, noting each new
// day, until 7 or 30 days are met; entries of the day that completed the
// count (or of the last new day met) and later days are kept. Oldest-first
// entries so keep the most recent days with entries. `all`: everything.
QList<ChartEntry> filterChartEntries(const QList<ChartEntry>& entries, const QDateTime& now, const Calendar& calendar,
                                     ChartScopePeriod scope);

// As filterChartEntries, but `week` and `month` keep the 7 or 30 most recent
// distinct days whatever the order of the rows.
QList<SessionStore::StatsSession> filterStatsSessions(const QList<SessionStore::StatsSession>& sessions,
                                                      const QDateTime& now, const Calendar& calendar,
                                                      ChartScopePeriod scope);

}  // namespace tavlo
