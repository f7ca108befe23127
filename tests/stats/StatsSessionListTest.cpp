// The statistics window's row lists share their rows between the held,
// merged, split and filtered lists: a change to one list must never reach
// another, and rows taken from a caller's list must leave it whole.
#include "stats/models/StatsSessionList.h"

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

SessionStore::StatsSession listRow(qint64 wpm, const char* language)
{
    SessionStore::StatsSession s;
    s.id = QUuid::createUuid();
    s.date = QDateTime(QDate(2025, 5, 1), QTime(9, 0)).addSecs(-60 * wpm);
    s.wpm = wpm;
    s.language = QString::fromLatin1(language);
    s.wordSetId = QStringLiteral("en_200");
    return s;
}

}  // namespace

TEST(StatsSessionList, ACopyChangedLeavesTheListItCameFromAsItWas)
{
    const StatsSessionList held{listRow(40, "en"), listRow(41, "de"), listRow(42, "en")};
    const QList<SessionStore::StatsSession> values = held.toList();

    StatsSessionList tab = held;
    tab.removeIf([](const SessionStore::StatsSession& s) { return s.wpm == 41; });
    tab.append(listRow(43, "en"));
    EXPECT_EQ(held, StatsSessionList(values));
    ASSERT_EQ(tab.size(), 3);
    // What stayed is the same row, not a copy of it.
    EXPECT_EQ(&tab.at(0), &held.at(0));
    EXPECT_EQ(&tab.at(1), &held.at(2));

    const StatsSessionList english = held.filtered([](const auto& s) { return s.language == QLatin1String("en"); });
    ASSERT_EQ(english.size(), 2);
    EXPECT_EQ(&english.at(0), &held.at(0));
    EXPECT_EQ(&english.at(1), &held.at(2));
    EXPECT_EQ(held.size(), 3);

    // An id read from the row that leaves stays readable through the walk
    // (the sanitizer build reads freed memory otherwise).
    StatsSessionList own;
    for (qint64 wpm : {44, 45, 46})
        own.append(listRow(wpm, "en"));
    const QUuid& first = own.first().id;
    EXPECT_EQ(own.removeIf([&first](const SessionStore::StatsSession& s) { return s.id == first; }), 1);
    EXPECT_EQ(own.size(), 2);
}

TEST(StatsSessionList, RowsTakenFromAPlainListLeaveTheCallersListWhole)
{
    QList<SessionStore::StatsSession> rows{listRow(50, "en"), listRow(51, "de")};
    const QList<SessionStore::StatsSession> before = rows;
    // The caller's list shares its buffer with `before`: its rows are
    // shared, not moved out from under both, and a change to the caller's
    // list reaches neither.
    const StatsSessionList fromShared(rows);
    EXPECT_EQ(rows, before);
    EXPECT_EQ(rows.first().wordSetId, QStringLiteral("en_200"));
    EXPECT_EQ(fromShared.toList(), before);
    rows.first().wordSetId = QStringLiteral("changed");
    rows.removeLast();
    EXPECT_EQ(fromShared.toList(), before);

    QList<SessionStore::StatsSession> own{listRow(52, "en")};
    const StatsSessionList taken(std::move(own));
    ASSERT_EQ(taken.size(), 1);
    EXPECT_EQ(taken.first().wpm, 52);
    EXPECT_EQ(taken.first().wordSetId, QStringLiteral("en_200"));
    // Equal values in the same order, wherever the rows live.
    EXPECT_EQ(fromShared, StatsSessionList(before));
    EXPECT_FALSE(fromShared == (StatsSessionList{before.at(1), before.at(0)}));
}
