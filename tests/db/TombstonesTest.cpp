/*
 * These tests run the store's deletion records against a database in memory: pruning by age,
 * repeated recording, looking up which of many ids are recorded, and the queue of deletions still
 * to be sent. Rows are put in through the static SessionStore calls or plain SQL inside a write,
 * and the outcome is read back through the store or a query. Times are seconds on the fixture's
 * clock, so ages are taken from it and not from the real time. The test of the oversized lists
 * also counts SQL statements in a global, which it compares before and after a call.
 */
#include "DbTestSupport.h"

#include "db/SessionStore.h"
#include "support/LogCapture.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// In seconds: 180 days of 86,400 each.
constexpr double kAge = 15'552'000;

// The number is padded to twelve digits, so uuid(2) ends in 000000000002 and the ids sort as text
// in the order of their numbers.
QUuid uuid(int n)
{
    return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

QStringList ids(StoreOnMemory& s, const QString& table)
{
    return s.db->read(
        [&](Connection& c) { return c.fetchTexts(QStringLiteral("SELECT id FROM %1 ORDER BY id").arg(table)); });
}

// A global, because SQLite calls a plain function that can capture nothing. It also counts the
// statements of the set-up, so it is of use just as a difference.
int statementCount = 0;

int countStatement(unsigned, void*, void*, void*)
{
    ++statementCount;
    return 0;
}

}  // namespace

TEST(Tombstones, PruneRemovesOnlyRowsOlderThanTheCutoffFromBothTables)
{
    StoreOnMemory s;
    const double cutoff = s.clock.now() - kAge;
    // Both tables get the same four ids and ages, so one expected list serves for both.
    s.db->write([&](Connection& c) {
        for (const char* table : {"session_tombstones", "pending_cloud_deletions"}) {
            const QString time = QLatin1String(table) == QLatin1String("session_tombstones")
                                     ? QStringLiteral("deleted_at")
                                     : QStringLiteral("queued_at");
            const QString insert =
                QStringLiteral("INSERT INTO %1 (id, %2) VALUES (?, ?)").arg(QLatin1String(table), time);
            c.execute(insert, {uuid(1), cutoff});          // exactly at the cutoff: stays
            c.execute(insert, {uuid(2), cutoff - 0.001});  // a millisecond older: goes
            c.execute(insert, {uuid(3), s.clock.now()});
            c.execute(insert, {uuid(4), 1'000.0});  // long ago, never sent
        }
    });
    s.store->pruneTombstones(kAge);
    const QStringList kept = {DatabaseUuid::toStored(uuid(1)), DatabaseUuid::toStored(uuid(3))};
    EXPECT_EQ(ids(s, QStringLiteral("session_tombstones")), kept);
    EXPECT_EQ(ids(s, QStringLiteral("pending_cloud_deletions")), kept);
}

// The tombstone is old enough to be pruned, but the second table is gone. Its survival shows that
// half a prune is not committed, and the log line shows the error's own text withheld.
TEST(Tombstones, AFailedPruneIsLoggedAndRolledBack)
{
    StoreOnMemory s;
    s.db->write([&](Connection& c) {
        SessionStore::recordTombstone(uuid(1), 1'000.0, c);
        c.execute(QStringLiteral("DROP TABLE pending_cloud_deletions"));
    });
    LogCapture log;
    EXPECT_NO_THROW(s.store->pruneTombstones(kAge));
    EXPECT_EQ(ids(s, QStringLiteral("session_tombstones")), QStringList{DatabaseUuid::toStored(uuid(1))});
    const auto lines = log.lines(QStringLiteral("com.tavlo.SessionStore"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first().type, QtWarningMsg);
    EXPECT_EQ(lines.first().message, QStringLiteral("pruneTombstones failed: <private>"));
}

TEST(Tombstones, ASecondTombstoneKeepsTheLaterTime)
{
    StoreOnMemory s;
    s.db->write([&](Connection& c) { SessionStore::recordTombstone(uuid(1), 100.5, c); });
    s.db->write([&](Connection& c) { SessionStore::recordTombstone(uuid(1), 200.25, c); });
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM session_tombstones")), 1);
    // Both times are exact in binary, so the comparison needs no tolerance.
    const double time = s.db->read([](Connection& c) {
        return c.fetchValue(QStringLiteral("SELECT deleted_at FROM session_tombstones"))->toReal();
    });
    EXPECT_EQ(time, 200.25);
}

TEST(Tombstones, TombstonedIdsOfEmptyMixedAndOversizedLists)
{
    // Fewer host parameters than identifiers, so one IN list cannot hold them.
    StoreOnMemory s([](Connection& c) {
        sqlite3_limit(c.database().getHandle(), SQLITE_LIMIT_VARIABLE_NUMBER, 100);
        sqlite3_trace_v2(c.database().getHandle(), SQLITE_TRACE_STMT, countStatement, nullptr);
    });
    // Of 250 ids six are recorded: 1, 60, 120, 180, 240 and 250. They include both ends of the
    // list and lie in each hundred, so a part lost when the list is split would show.
    QList<QUuid> all;
    QSet<QUuid> deleted;
    for (int n = 1; n <= 250; ++n) {
        all.append(uuid(n));
        if (n % 60 == 0 || n == 1 || n == 250)
            deleted.insert(uuid(n));
    }
    s.db->write([&](Connection& c) {
        for (const QUuid& id : std::as_const(deleted))
            SessionStore::recordTombstone(id, 1.0, c);
        c.execute(QStringLiteral("INSERT INTO session_tombstones (id, deleted_at) VALUES ('not-a-uuid', 1)"));
    });

    s.db->write([&](Connection& c) {
        const int before = statementCount;
        EXPECT_TRUE(SessionStore::tombstonedIds({}, c).isEmpty());
        EXPECT_EQ(statementCount, before) << "an empty list runs no statement";

        EXPECT_EQ(SessionStore::tombstonedIds({uuid(1), uuid(2)}, c), QSet<QUuid>{uuid(1)});
        EXPECT_EQ(SessionStore::tombstonedIds(all, c), deleted);
    });
}

// Queued at 300, 100 and 200, the ids come back as 2, 3, 1, by time and not by insertion. The row
// 'abc' is the oldest of all but is no UUID, and it is left out without spoiling the rest.
TEST(Tombstones, PendingDeletionsComeOldestFirstAndClearOneByOne)
{
    StoreOnMemory s;
    s.db->write([&](Connection& c) {
        SessionStore::queuePendingCloudDeletion(uuid(1), 300, c);
        SessionStore::queuePendingCloudDeletion(uuid(2), 100, c);
        SessionStore::queuePendingCloudDeletion(uuid(3), 200, c);
        c.execute(QStringLiteral("INSERT INTO pending_cloud_deletions (id, queued_at) VALUES ('abc', 50)"));
    });
    EXPECT_EQ(s.store->pendingCloudDeletionIds(), (QList<QUuid>{uuid(2), uuid(3), uuid(1)}));

    s.db->write([&](Connection& c) { SessionStore::clearPendingCloudDeletion(uuid(3), c); });
    EXPECT_EQ(s.store->pendingCloudDeletionIds(), (QList<QUuid>{uuid(2), uuid(1)}));
}
