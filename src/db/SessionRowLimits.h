#pragma once

#include "model/SessionLimits.h"

#include <QString>
#include <initializer_list>

namespace tavlo::SessionRowLimits {

// A column of `sessions` that a statistics read takes its figures from.
enum class Column { wpm, accuracy, consistency, duration, targetDuration, correctChars, incorrectChars };

// SQL terms, each beginning " AND ", that hold for a row whose named
// columns are within SessionLimits, each value taken as SUM and AVG take
// it (CAST as a real): a read adds those of the columns it takes, and
// leaves out a row an older version took in with a value past its limit.
// An expression is no term the planner chooses an index by; an index that
// holds the columns still covers the read.
QString within(std::initializer_list<Column> columns);

// The figures of the summary, the day rows and the charts: speed,
// accuracy, consistency and duration (all in the statistics index).
const QString& headline();

// Whether `check(key, value)` holds for every entry of a row's map, in any
// form a read gives it: a map, a list of (key, value), or the rebuild's
// entries (`utf8` and `text` lists).
template <typename Entries, typename Check>
bool allEntries(const Entries& entries, const Check& check)
{
    if constexpr (requires {
                      entries.utf8;
                      entries.text;
                  }) {
        return allEntries(entries.utf8, check) && allEntries(entries.text, check);
    } else if constexpr (requires { entries.cbegin().key(); }) {
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            if (!check(it.key(), it.value()))
                return false;
        }
        return true;
    } else {
        for (const auto& [key, value] : entries) {
            if (!check(key, value))
                return false;
        }
        return true;
    }
}

// A stored count map: keys of at most `keyLength` units, counts within
// SessionLimits::kCount (a read sees no duration to hold them to).
template <typename Entries>
bool countsWithin(const Entries& entries, qsizetype keyLength)
{
    return allEntries(entries, [keyLength](const auto& key, qint64 count) {
        return SessionLimits::isKey(key, keyLength) && SessionLimits::isCount(count);
    });
}

// A stored time map: keys as above, times within a key's limit.
template <typename Entries>
bool timesWithin(const Entries& entries, qsizetype keyLength)
{
    return allEntries(entries, [keyLength](const auto& key, double milliseconds) {
        return SessionLimits::isKey(key, keyLength) && SessionLimits::isKeyTime(milliseconds);
    });
}

// A stored map with an entry past its limits reads as empty, as a payload
// that does not decode does: the row's other figures still count.
template <typename Entries>
void emptyUnless(bool within, Entries& entries)
{
    if (within)
        return;
    if constexpr (requires {
                      entries.utf8;
                      entries.text;
                  }) {
        entries.utf8.clear();
        entries.text.clear();
    } else {
        entries = Entries();
    }
}
template <typename Entries>
void keepCountsWithin(Entries& entries, qsizetype keyLength)
{
    emptyUnless(countsWithin(entries, keyLength), entries);
}
template <typename Entries>
void keepTimesWithin(Entries& entries, qsizetype keyLength)
{
    emptyUnless(timesWithin(entries, keyLength), entries);
}

}  // namespace tavlo::SessionRowLimits
