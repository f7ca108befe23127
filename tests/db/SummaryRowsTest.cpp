// The summary's rows: summed in their order they must give the database's
// own totals to the bit, and updated by the journal's changes they must be
// the rows a fresh read gives.
#include "DbTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

const QDateTime kStart(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);

// Values whose plain sums round differently when added in another order,
// each within the limits of a duration, an accuracy and a consistency.
const double kAwkward[] = {0.1, 0.2, 0.3, 95.123456789, 1e-9, 33.3333333, 0.7, 99.999999999, 88.8, 60.3};

SessionResult awkwardResult(int i, qint64 minute, const QString& wordSetId = QStringLiteral("en_1k"))
{
    SessionResult r = resultAt(kStart.addSecs(60 * minute), 40 + (i * 7) % 11, wordSetId, kAwkward[i % 10]);
    r.duration = kAwkward[(i + 7) % 10];
    r.consistency = kAwkward[(i + 3) % 10];
    return r;
}

// Ten completed rows, four of them at one instant and two at another (told
// apart by their other figures), a learn row among them, a cancelled and a
// zero-speed row, and a row of another profile; ids in save order.
QList<QUuid> saveAwkwardHistory(StoreOnMemory& m)
{
    const int minutes[] = {0, 1, 1, 1, 1, 2, 3, 3, 4, 5};
    QList<QUuid> ids;
    for (int i = 0; i < 10; ++i) {
        const SessionResult r =
            awkwardResult(i, minutes[i], i == 6 ? QStringLiteral("learn") : QStringLiteral("en_1k"));
        EXPECT_TRUE(m.store->saveSession(r));
        ids.append(r.id);
    }
    SessionResult cancelled = awkwardResult(3, 2);
    cancelled.cancelled = true;
    EXPECT_TRUE(m.store->saveSession(cancelled));
    EXPECT_TRUE(m.store->saveSession(resultAt(kStart.addSecs(150), 0)));
    m.db->write([&](Connection& c) { m.store->ensureProfileRow(c, QStringLiteral("other")); });
    EXPECT_TRUE(m.store->saveSession(awkwardResult(4, 1), QStringLiteral("other")));
    return ids;
}

SessionStore::SharedSummaryRows readRows(StoreOnMemory& m)
{
    return m.db->read([&](Connection& c) { return m.store->fetchSummaryRows(c); });
}

SessionStore::SummaryStats readStats(StoreOnMemory& m)
{
    return m.db->read([&](Connection& c) { return m.store->fetchSummaryStats(c); });
}

QList<QUuid> idsOf(const SessionStore::SummaryRows& rows)
{
    QList<QUuid> ids;
    for (const SessionStore::SummaryRow& row : rows.rows())
        ids.append(row.id);
    return ids;
}

// The same rows in blocks of `size`, so updates cross and empty blocks.
SessionStore::SharedSummaryRows inBlocksOf(const SessionStore::SharedSummaryRows& rows, size_t size)
{
    auto out = std::make_shared<SessionStore::SummaryRows>();
    out->bestWpm = rows->bestWpm;
    const std::vector<SessionStore::SummaryRow> all = rows->rows();
    for (size_t i = 0; i < all.size(); i += size) {
        const auto end = all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), i + size));
        out->blocks.push_back(std::make_shared<const SessionStore::SummaryRows::Block>(
            all.begin() + static_cast<std::ptrdiff_t>(i), end));
    }
    return out;
}

}  // namespace

TEST(StatsIncrementalSummary, TheRowsSumToTheDatabasesOwnFiguresToTheBit)
{
    StoreOnMemory m;
    EXPECT_EQ(readRows(m)->stats(), readStats(m));

    const QList<QUuid> ids = saveAwkwardHistory(m);
    const auto rows = readRows(m);
    const SessionStore::SummaryStats sql = readStats(m);
    EXPECT_EQ(rows->stats(), sql);
    EXPECT_EQ(sql.totalSessions, 10);
    EXPECT_EQ(sql.learnSessions, 1);
    // The figures depend on the order: the same rows reversed give others.
    const std::vector<SessionStore::SummaryRow> all = rows->rows();
    const SessionStore::SummaryRows reversed{
        {std::make_shared<const SessionStore::SummaryRows::Block>(all.rbegin(), all.rend())}, rows->bestWpm};
    EXPECT_NE(reversed.stats(), sql);

    // Stored forms the app never writes: text in a real column (a number's
    // prefix, or none), a whole number, a real speed, an unreadable id.
    m.db->write([&](Connection& c) {
        c.execute(QStringLiteral("UPDATE sessions SET accuracy = 'n/a' WHERE id = ?"), {ids[1]});
        c.execute(QStringLiteral("UPDATE sessions SET duration = '12.5abc' WHERE id = ?"), {ids[2]});
        c.execute(QStringLiteral("UPDATE sessions SET consistency = 7 WHERE id = ?"), {ids[3]});
        c.execute(QStringLiteral("UPDATE sessions SET wpm = 57.25 WHERE id = ?"), {ids[4]});
        c.execute(QStringLiteral("UPDATE sessions SET id = 'not-an-id' WHERE id = ?"), {ids[5]});
    });
    const auto odd = readRows(m);
    EXPECT_EQ(odd->stats(), readStats(m));
    EXPECT_EQ(odd->rows().size(), 10u);
    EXPECT_TRUE(idsOf(*odd).contains(QUuid()));
}

TEST(StatsIncrementalSummary, UpdatedRowsAreThoseOfAFreshReadAfterEveryWrite)
{
    StoreOnMemory m;
    QList<QUuid> ids = saveAwkwardHistory(m);
    struct Step {
        const char* what;
        std::function<void()> write;
    };
    QUuid savedTwice;
    const Step steps[] = {
        {"a new newest row", [&] { EXPECT_TRUE(m.store->saveSession(awkwardResult(11, 9))); }},
        {"a row in the past, at an instant other rows share",
         [&] { EXPECT_TRUE(m.store->saveSession(awkwardResult(12, 1))); }},
        {"the first row, a middle row and the newest deleted",
         [&] {
             m.store->deleteSession(ids.takeFirst());
             m.store->deleteSession(ids.takeAt(3));
             m.store->deleteSession(ids.takeLast());
         }},
        {"a row replaced with other figures and another date",
         [&] {
             SessionResult r = awkwardResult(13, 0);
             r.id = ids.at(2);
             EXPECT_TRUE(m.store->saveSession(r));
         }},
        {"two rows before the oldest, one just after the other",
         [&] {
             EXPECT_TRUE(m.store->saveSession(awkwardResult(14, -3)));
             EXPECT_TRUE(m.store->saveSession(awkwardResult(15, -2)));
         }},
        {"a row saved cancelled, one of another profile, one saved and deleted",
         [&] {
             SessionResult cancelled = awkwardResult(16, 2);
             cancelled.cancelled = true;
             EXPECT_TRUE(m.store->saveSession(cancelled));
             EXPECT_TRUE(m.store->saveSession(awkwardResult(17, 2), QStringLiteral("other")));
             const SessionResult gone = awkwardResult(18, 2);
             EXPECT_TRUE(m.store->saveSession(gone));
             m.store->deleteSession(gone.id);
         }},
        {"a completed row saved cancelled",
         [&] {
             SessionResult r = awkwardResult(19, 3);
             r.id = ids.at(4);
             r.cancelled = true;
             EXPECT_TRUE(m.store->saveSession(r));
         }},
        {"an id nobody has deleted", [&] { m.store->deleteSession(QUuid::createUuid()); }},
    };
    // As read, and in blocks of one and of two rows.
    const auto read = readRows(m);
    SessionStore::SharedSummaryRows held[] = {read, inBlocksOf(read, 1), inBlocksOf(read, 2)};
    quint64 generation = m.store->statsDirtyGeneration();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.write();
        const auto changes = m.store->statsChangesSince(generation);
        ASSERT_TRUE(changes);
        const auto fresh = readRows(m);
        for (auto& rows : held) {
            SCOPED_TRACE(rows->blocks.size());
            const QList<QUuid> kept = idsOf(*rows);
            const auto updated =
                m.db->read([&](Connection& c) { return m.store->updateSummaryRows(c, rows, *changes); });
            ASSERT_TRUE(updated);
            // The rows updated from stay as they were: they are shared.
            EXPECT_EQ(idsOf(*rows), kept);
            EXPECT_EQ(idsOf(*updated), idsOf(*fresh));
            EXPECT_EQ(updated->stats(), readStats(m));
            for (const auto& block : updated->blocks)
                EXPECT_FALSE(block->empty());
            rows = updated;
        }
        generation = m.store->statsDirtyGeneration();
    }

    // Rows read after a write the changes still name (a read that raced the
    // journal): the row is put back once, not twice.
    const quint64 before = m.store->statsDirtyGeneration();
    const SessionResult late = awkwardResult(20, 4);
    EXPECT_TRUE(m.store->saveSession(late));
    const auto alreadyIn = readRows(m);
    const auto again = m.db->read(
        [&](Connection& c) { return m.store->updateSummaryRows(c, alreadyIn, *m.store->statsChangesSince(before)); });
    ASSERT_TRUE(again);
    EXPECT_EQ(idsOf(*again), idsOf(*alreadyIn));
    EXPECT_EQ(again->stats(), readStats(m));
}

TEST(StatsIncrementalSummary, ARowPlacedNextToOneTheChangesDoNotNameIsReadWhole)
{
    StoreOnMemory m;
    saveAwkwardHistory(m);
    const auto held = readRows(m);
    const quint64 generation = m.store->statsDirtyGeneration();

    // Nothing changed: the held rows themselves.
    const auto same = m.db->read(
        [&](Connection& c) { return m.store->updateSummaryRows(c, held, *m.store->statsChangesSince(generation)); });
    EXPECT_EQ(same, held);

    // Two new rows, the journal read after the first: the second, newer,
    // follows a row the held ones do not have.
    EXPECT_TRUE(m.store->saveSession(awkwardResult(11, 8)));
    const auto named = m.store->statsChangesSince(generation);
    ASSERT_TRUE(named);
    EXPECT_TRUE(m.store->saveSession(awkwardResult(12, 9)));
    SessionStore::StatsChanges laterOnly;
    laterOnly.saved = m.store->statsChangesSince(generation)->saved.mid(1);
    EXPECT_FALSE(m.db->read([&](Connection& c) { return m.store->updateSummaryRows(c, held, laterOnly); }));
    // The first alone falls in place: the second is newer than it.
    const auto first = m.db->read([&](Connection& c) { return m.store->updateSummaryRows(c, held, *named); });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->rows().size(), held->rows().size() + 1);
}
