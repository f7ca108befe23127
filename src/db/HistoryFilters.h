#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <optional>

namespace tavlo {

// Restricts a history list to learn or to practice sessions; where the
// filter is optional, none means both. Raw values are stored and shown.
class SessionModeFilter {
public:
    enum Case { learn, practice };

    constexpr SessionModeFilter(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }

    // Exactly "Learn" or "Practice".
    static std::optional<SessionModeFilter> fromRawValue(const QString& rawValue);
    static const QList<SessionModeFilter>& allCases();
    QString rawValue() const;
    // Looked up at every call.
    QString title() const;

private:
    Case case_;
};

inline size_t qHash(SessionModeFilter filter, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(static_cast<SessionModeFilter::Case>(filter)), seed);
}

// The column a history list is sorted by; each names the sessions column of
// the same name (`duration` is the session's actual length). The statistics
// window's model takes this type as its own, so the history queries need
// no view-model header.
class SortColumn {
public:
    enum Case { date, wpm, accuracy, consistency, duration };

    constexpr SortColumn(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }

    // The case's own name, exactly.
    static std::optional<SortColumn> fromRawValue(const QString& rawValue);
    static const QList<SortColumn>& allCases();
    QString rawValue() const;

private:
    Case case_;
};

inline size_t qHash(SortColumn column, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(static_cast<SortColumn::Case>(column)), seed);
}

}  // namespace tavlo
