#include "stats/models/StatsSessionList.h"

namespace tavlo {

StatsSessionList::StatsSessionList(QList<StatsSession> rows)
{
    // The rows stay where they are, in one block that every row's pointer
    // keeps alive: no row is copied or allocated again, and a row leaves
    // memory with the last row of its block. A block shared with the
    // caller's list stays as it is when the caller changes that list.
    const auto block = std::make_shared<const QList<StatsSession>>(std::move(rows));
    rows_.reserve(block->size());
    for (const StatsSession& row : *block)
        rows_.append(Row(block, &row));
}

StatsSessionList::StatsSessionList(std::initializer_list<StatsSession> rows)
    : StatsSessionList(QList<StatsSession>(rows))
{
}

SessionStore::StatsSession StatsSessionList::value(qsizetype i) const
{
    return i >= 0 && i < rows_.size() ? *rows_.at(i) : StatsSession{};
}

QList<SessionStore::StatsSession> StatsSessionList::toList() const
{
    QList<StatsSession> list;
    list.reserve(rows_.size());
    for (const Row& row : rows_)
        list.append(*row);
    return list;
}

bool operator==(const StatsSessionList& a, const StatsSessionList& b)
{
    if (a.rows_.size() != b.rows_.size())
        return false;
    for (qsizetype i = 0; i < a.rows_.size(); ++i) {
        const StatsSessionList::Row& x = a.rows_.at(i);
        const StatsSessionList::Row& y = b.rows_.at(i);
        if (x != y && !(*x == *y))
            return false;
    }
    return true;
}

}  // namespace tavlo
