#pragma once

#include "db/SessionStore.h"
#include "stats/models/StatsSessionList.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace tavlo {

// Sessions counted by language and by layout within it: what the language
// and layout pickers offer, without a walk over tens of thousands of rows
// on the GUI thread. Built where the rows are (a worker), kept up to date
// one row at a time when a deletion takes a row out. Any thread; a value.
class LanguageLayoutIndex {
public:
    static LanguageLayoutIndex of(const StatsSessionList& rows);

    void add(const SessionStore::StatsSession& row);
    // A language or layout whose last session leaves is no longer offered.
    void remove(const SessionStore::StatsSession& row);

    // In QString order, as the pickers list them.
    QStringList languages() const { return counts_.keys(); }
    QStringList layouts(const QString& language) const { return counts_.value(language).keys(); }

    friend bool operator==(const LanguageLayoutIndex&, const LanguageLayoutIndex&) = default;

private:
    QMap<QString, QMap<QString, qint64>> counts_;
};

}  // namespace tavlo
