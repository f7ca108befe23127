/*
 * Checks how the session store takes in and hands out cloud data: fetched batches, links to cloud
 * records, tombstones, and the lists of what is still to be sent. Each test opens its own
 * StoreOnMemory, changes it through the store or the CloudSyncDriver over it, then reads the
 * tables back with plain SQL, so a wrong return value and a wrong row both show. Tests that watch
 * the SQL fill one global statement list, which must be cleared after the store is opened. Tests
 * of the reload token must run the Qt event loop before they compare it.
 */
#include "CloudSyncDriver.h"
#include "DbTestSupport.h"

#include "db/SessionStore.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <limits>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// The day rows read below are keyed 2024-03-02 for this instant. Adding a minute or two stays on
// that day, while addDays moves to another day row.
const QDateTime kMorning(QDate(2024, 3, 2), QTime(1, 0), Qt::UTC);  // 10:00 in Tokyo
const QString kStoreCategory = QStringLiteral("com.tavlo.SessionStore");
const QString kInvalidProfile = QStringLiteral("applyCloudBatch: skipping row with invalid profileId");
constexpr double kDay = 86'400;
// The limit passed to pruneTombstones, in seconds. The tombstone test steps across it, from 179
// days old to 181.
constexpr double kTombstoneAge = 180 * kDay;

// Every statement the connection runs, as written.
std::vector<std::string> statements;

// Called by SQLite as each statement starts. For SQLITE_TRACE_STMT the last argument is the SQL
// text with its placeholders unexpanded, so a prefix can be matched whatever values are bound.
int recordStatement(unsigned, void*, void*, void* sql)
{
    // The string is copied here, because SQLite's pointer is not ours to keep after the callback
    // returns.
    statements.emplace_back(static_cast<const char*>(sql));
    // SQLite asks trace callbacks to return zero.
    return 0;
}

void traceStatements(Connection& c)
{
    // The context pointer is null because the callback writes to the global list. Handed to
    // StoreOnMemory's constructor, this also traces statements run while the store is being set
    // up, hence the clear() in the tests that use it.
    sqlite3_trace_v2(c.database().getHandle(), SQLITE_TRACE_STMT, recordStatement, nullptr);
}

int statementsStartingWith(const std::string& prefix)
{
    // rfind with position 0 can match only at the start of the string, so this is a prefix test.
    // It is exact in case and spacing: the prefix must be written as the store writes its SQL.
    int n = 0;
    for (const std::string& s : statements)
        n += s.rfind(prefix, 0) == 0;
    return n;
}

FetchedSessionUpsert fetched(const SessionResult& result, const QString& profile = QStringLiteral("default"),
                             const QString& record = QStringLiteral("record"))
{
    // The struct takes the record before the profile, the reverse of this function's parameters.
    // Both are QStrings, so a swap would still compile.
    return {result, record, profile};
}

QList<FetchedSessionDeletion> deletionsOf(const QList<QUuid>& ids)
{
    // Order and duplicates are kept, since one test counts an id that is listed twice.
    QList<FetchedSessionDeletion> out;
    for (const QUuid& id : ids)
        out.append({id});
    return out;
}

qint64 rowsOf(StoreOnMemory& s, const QUuid& id)
{
    // There is no filter on the profile, so a session that moved to another profile is still
    // found.
    return s.count(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE id = ?"), {id});
}

bool hasTombstone(StoreOnMemory& s, const QUuid& id)
{
    return s.count(QStringLiteral("SELECT COUNT(*) FROM session_tombstones WHERE id = ?"), {id}) == 1;
}

// sessionCount of a day row, 0 when the row is missing.
qint64 sessionsOfDay(StoreOnMemory& s, const QString& profile, const QString& day)
{
    // MAX over no rows yields one row holding NULL, which COALESCE turns into 0. A missing day and
    // a day with a zero count therefore look the same here; tests that care about the row itself
    // count dailyStats rows. The id is profile and day, as in "default:2024-03-02".
    return s.count(QStringLiteral("SELECT COALESCE(MAX(sessionCount), 0) FROM dailyStats WHERE id = ?"),
                   {profile + QLatin1Char(':') + day});
}

std::optional<Row> sessionRow(StoreOnMemory& s, const QUuid& id)
{
    return s.db->read([&](Connection& c) {
        return c.fetchOne(
            QStringLiteral("SELECT profileId, wpm, cloudkit_record_id, synced_at FROM sessions WHERE id = ?"), {id});
    });
}

void addProfile(StoreOnMemory& s, const QString& profile)
{
    // ensureProfileRow works on the caller's connection, so it is run inside a write.
    s.db->write([&](Connection& c) { s.store->ensureProfileRow(c, profile); });
}

}  // namespace

TEST(CloudLinkage, TwoEmptyListsReturnZeroWithoutAnyStatement)
{
    StoreOnMemory s(traceStatements);
    // Drops what opening the store, or an earlier test in the same process, left in the global
    // list.
    statements.clear();
    // Lowered first, so that the check at the end can tell whether the empty batch raised it.
    s.store->setStatsDirty(false);
    EXPECT_EQ(s.store->applyCloudBatch({}, {}), (CloudBatchCounts{0, 0}));
    // The message is evaluated only when the expectation fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(statements.empty()) << statements.front();
    EXPECT_FALSE(s.store->isStatsDirty());
}

TEST(CloudLinkage, AnIdBothUpsertedAndDeletedInOneBatchEndsDeletedWithOneSkipLogged)
{
    StoreOnMemory s;
    const SessionResult local = resultAt(kMorning);
    ASSERT_TRUE(s.store->saveSession(local));
    LogCapture log;

    // The deletion wins although the upsert carries the very values held here: no upsert is
    // counted, one deletion is, and the row that was saved goes.
    EXPECT_EQ(s.store->applyCloudBatch({fetched(local)}, deletionsOf({local.id})), (CloudBatchCounts{0, 1}));
    EXPECT_EQ(rowsOf(s, local.id), 0);
    EXPECT_TRUE(hasTombstone(s, local.id));
    EXPECT_EQ(sessionsOfDay(s, QStringLiteral("default"), QStringLiteral("2024-03-02")), 0);
    int skips = 0;
    for (const auto& line : log.lines(kStoreCategory))
        skips += line.message == QStringLiteral("applyCloudBatch: skipped 1 tombstoned upsert(s)");
    EXPECT_EQ(skips, 1);
}

TEST(CloudLinkage, ATombstoneBlocksAnUpsertUntilItIsPruned)
{
    StoreOnMemory s;
    const SessionResult result = resultAt(kMorning);
    // 179 days old, one day short of the limit, so the tombstone is still within the age that
    // pruning keeps.
    s.db->write([&](Connection& c) { SessionStore::recordTombstone(result.id, s.clock.now() - 179 * kDay, c); });

    // Refused, and the folder is told again that it is deleted.
    EXPECT_EQ(s.store->applyCloudBatch({fetched(result)}, {}), (CloudBatchCounts{0, 0, {result.id}}));
    EXPECT_EQ(rowsOf(s, result.id), 0);
    // The refused id is queued as a deletion to send, besides being returned as the third member
    // of the counts.
    EXPECT_EQ(s.store->pendingCloudDeletionIds(), QList<QUuid>{result.id});

    // 179 + 2 = 181 days, now past the 180 that pruning allows. The same upsert then goes in as a
    // new row.
    s.clock.advance(2 * kDay);
    s.store->pruneTombstones(kTombstoneAge);
    ASSERT_FALSE(hasTombstone(s, result.id));
    EXPECT_EQ(s.store->applyCloudBatch({fetched(result)}, {}), (CloudBatchCounts{1, 0}));
    EXPECT_EQ(rowsOf(s, result.id), 1);
}

TEST(CloudLinkage, UpsertsWithAnInvalidProfileOrAnUnencodablePayloadAreDroppedAndTheRestApplies)
{
    struct Case {
        QString profile;
        bool valid;
    };
    // 60 letters and 4 digits make 64 characters, the longest id accepted here; the next case adds
    // one more and is refused.
    const QString sixtyFour = QString(60, QLatin1Char('a')) + QStringLiteral("0123");
    // Letters and digits outside ASCII pass, as do the hyphen and the underscore. An empty id, a
    // capital, a space, a dot and a slash do not.
    const std::vector<Case> cases = {
        {sixtyFour, true},
        {sixtyFour + QLatin1Char('b'), false},
        {QString(), false},
        {QStringLiteral("Anna"), false},
        {QStringLiteral("é"), true},
        {QStringLiteral("x-\u0663_"), true},  // Arabic-Indic digit three
        {QStringLiteral("a b"), false},
        {QStringLiteral("a.b"), false},
        {QStringLiteral("a/b"), false},
    };
    StoreOnMemory s;
    QList<FetchedSessionUpsert> upserts;
    SessionResult unencodable = resultAt(kMorning);
    // An infinite value in the history makes the payload encoding fail, while the profile of this
    // upsert stays valid, so the two reasons for dropping a row are told apart.
    unencodable.wpmHistory[0] = std::numeric_limits<double>::infinity();
    // Placed first, so that every valid upsert comes after a failure and shows that the batch went
    // on. It also shifts the cases by one, hence the index i + 1 below.
    upserts.append(fetched(unencodable));
    for (const Case& c : cases)
        upserts.append(fetched(resultAt(kMorning), c.profile));
    LogCapture log;

    const CloudBatchCounts counts = s.store->applyCloudBatch(upserts, {});

    int invalid = 0;
    int valid = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].profile.toStdString());
        EXPECT_EQ(rowsOf(s, upserts.at(static_cast<qsizetype>(i) + 1).result.id), cases[i].valid ? 1 : 0);
        (cases[i].valid ? valid : invalid) += 1;
    }
    // Three of the nine profiles are valid, so three upserts are counted. The six others must each
    // leave one warning, and the payload failure a line of its own.
    EXPECT_EQ(counts, (CloudBatchCounts{valid, 0}));
    EXPECT_EQ(rowsOf(s, unencodable.id), 0);
    int invalidLines = 0;
    int encodeLines = 0;
    for (const auto& line : log.lines(kStoreCategory)) {
        invalidLines += line.message == kInvalidProfile && line.type == QtWarningMsg;
        encodeLines += line.message.startsWith(QStringLiteral("applyCloudBatch: payload encode failed for ")
                                               + DatabaseUuid::toStored(unencodable.id) + QStringLiteral(": "));
    }
    EXPECT_EQ(invalidLines, invalid);
    EXPECT_EQ(encodeLines, 1);
}

TEST(CloudLinkage, AReceivedRowReplacesTheLocalOneOfAnyProfileAndRecountsBothDays)
{
    StoreOnMemory s;
    SessionResult local = resultAt(kMorning, 60);
    ASSERT_TRUE(s.store->saveSession(local));
    addProfile(s, QStringLiteral("anna"));
    // An older version from another profile and another day still wins.
    SessionResult received = local;
    // Three days before 2 March 2024 is 28 February, as that year has a 29th. The received row
    // therefore leaves one day and one profile and lands in another of each.
    received.date = kMorning.addDays(-3);
    received.wpm = 80;
    received.wordSetId = QStringLiteral("de_1k");

    EXPECT_EQ(s.store->applyCloudBatch({fetched(received, QStringLiteral("anna"), QStringLiteral("rec-1"))}, {}),
              (CloudBatchCounts{1, 0}));

    const auto row = sessionRow(s, local.id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(QStringLiteral("profileId")), QStringLiteral("anna"));
    EXPECT_EQ(row->integer(QStringLiteral("wpm")), 80);
    EXPECT_EQ(row->text(QStringLiteral("cloudkit_record_id")), QStringLiteral("rec-1"));
    // Exact equality holds because the link is stamped from the test's clock, which this test does
    // not advance.
    EXPECT_EQ(row->real(QStringLiteral("synced_at")), s.clock.now());
    // The day the session left must be recounted as well as the one it arrived in, otherwise it
    // would be counted under both profiles.
    EXPECT_EQ(sessionsOfDay(s, QStringLiteral("default"), QStringLiteral("2024-03-02")), 0)
        << "the profile that lost the session still counts it";
    EXPECT_EQ(sessionsOfDay(s, QStringLiteral("anna"), QStringLiteral("2024-02-28")), 1);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 1);
}

// Every fetched version reaches the store, this computer's own saves too:
// the one it holds already is only linked; one of other values, or of
// another profile, is taken.
TEST(CloudLinkage, TheVersionHeldIsOnlyLinkedAndAnotherIsTaken)
{
    StoreOnMemory s;
    const SessionResult local = resultAt(kMorning, 60);
    ASSERT_TRUE(s.store->saveSession(local));
    // saveSession may leave the flag raised; lowering it makes the later check speak for the batch
    // alone.
    s.store->setStatsDirty(false);

    // The values and the profile match the held row, so only the record id is written. It is not
    // counted as an upsert, and the stats stay clean because no day changed.
    EXPECT_EQ(s.store->applyCloudBatch({fetched(local, QStringLiteral("default"), QStringLiteral("rec-1"))}, {}),
              (CloudBatchCounts{0, 0}));
    auto row = sessionRow(s, local.id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(QStringLiteral("cloudkit_record_id")), QStringLiteral("rec-1"));
    EXPECT_FALSE(s.store->isStatsDirty());

    SessionResult other = local;
    other.wpm = 61;
    addProfile(s, QStringLiteral("anna"));
    // The passes build on each other. The first changes wpm from 60 to 61 under the same profile;
    // the second then meets a row of 61 under "default" and brings 60 under "anna". Each must
    // count as one upsert.
    for (const auto& [result, profile] :
         {std::pair{other, QStringLiteral("default")}, std::pair{local, QStringLiteral("anna")}}) {
        EXPECT_EQ(s.store->applyCloudBatch({fetched(result, profile, QStringLiteral("rec-1"))}, {}),
                  (CloudBatchCounts{1, 0}));
        row = sessionRow(s, local.id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->text(QStringLiteral("profileId")), profile);
        EXPECT_EQ(row->integer(QStringLiteral("wpm")), result.wpm);
    }
}

TEST(CloudLinkage, EveryListedDeletionCountsAndLeavesATombstoneBeyondTheHostParameterLimit)
{
    // Lowers SQLite's limit on bound parameters to 100 for this connection. A statement naming all
    // 252 ids at once would be refused, so the batch has to work in smaller portions.
    StoreOnMemory s([](Connection& c) { sqlite3_limit(c.database().getHandle(), SQLITE_LIMIT_VARIABLE_NUMBER, 100); });
    addProfile(s, QStringLiteral("anna"));
    QList<SessionResult> local;
    for (int i = 0; i < 120; ++i)
        local.append(resultAt(kMorning.addSecs(i)));
    s.store->batchInsertSessions(local, 500);
    const SessionResult annas = resultAt(kMorning.addDays(1));
    // Inserted directly, because insertSessionRow takes the profile as an argument. The fetched
    // deletions name no profile, so this row must be found by its id alone.
    s.db->write([&](Connection& c) {
        s.store->insertSessionRow(annas, SessionStore::encodePayload(annas), QStringLiteral("anna"), c);
    });

    QList<QUuid> ids;
    for (const SessionResult& r : std::as_const(local))
        ids.append(r.id);
    ids.append(annas.id);
    for (int i = 0; i < 130; ++i)
        ids.append(QUuid::createUuid());  // never stored here
    ids.append(local.front().id);         // listed twice

    // 120 local ids, one of anna's, 130 unknown and one repeated make 252 listed deletions. Each
    // is counted, even when no row existed, but the repeated id shares one tombstone, which leaves
    // 251.
    EXPECT_EQ(s.store->applyCloudBatch({}, deletionsOf(ids)), (CloudBatchCounts{0, 252}));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 0);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM session_tombstones")), 251);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM dailyStats")), 0);
}

TEST(CloudLinkage, ANewProfileIsCreatedOncePerBatchNamedByItsId)
{
    StoreOnMemory s(traceStatements);
    statements.clear();
    EXPECT_EQ(s.store->applyCloudBatch({fetched(resultAt(kMorning), QStringLiteral("zoe")),
                                        fetched(resultAt(kMorning.addSecs(60)), QStringLiteral("zoe"))},
                                       {}),
              (CloudBatchCounts{2, 0}));

    // Two upserts name the new profile, yet its insert runs once. The rows alone could not show
    // this, since INSERT OR IGNORE would hide a second try.
    EXPECT_EQ(statementsStartingWith("INSERT OR IGNORE INTO profiles"), 1);
    const auto row = s.db->read([](Connection& c) {
        return c.fetchOne(QStringLiteral("SELECT displayName, sortOrder, createdAt FROM profiles WHERE id = 'zoe'"));
    });
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(QStringLiteral("displayName")), QStringLiteral("zoe"));
    EXPECT_EQ(row->integer(QStringLiteral("sortOrder")), 0);
    EXPECT_EQ(row->date(QStringLiteral("createdAt")), s.clock.nowDate());
    EXPECT_EQ(sessionsOfDay(s, QStringLiteral("zoe"), QStringLiteral("2024-03-02")), 2);
}

TEST(CloudLinkage, AFetchedDeletionRecountsItsDayOrRemovesIt)
{
    StoreOnMemory s;
    const SessionResult alone = resultAt(kMorning.addDays(1), 50);
    // Two sessions share 2 March and one stands alone on the 3rd, so the deletions cover both a
    // day that shrinks and a day that empties.
    const SessionResult slow = resultAt(kMorning, 40);
    const SessionResult fast = resultAt(kMorning.addSecs(60), 90);
    for (const SessionResult& r : {alone, slow, fast})
        ASSERT_TRUE(s.store->saveSession(r));

    EXPECT_EQ(s.store->applyCloudBatch({}, deletionsOf({alone.id, fast.id})), (CloudBatchCounts{0, 2}));

    // The row itself is counted here, because sessionsOfDay would give 0 for an emptied row left
    // behind too.
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM dailyStats WHERE id = 'default:2024-03-03'")), 0);
    EXPECT_EQ(sessionsOfDay(s, QStringLiteral("default"), QStringLiteral("2024-03-02")), 1);
    // The best speed falls from 90 to 40, which a simple decrement of the count could not give:
    // the day is worked out again from the sessions that remain.
    EXPECT_EQ(s.count(QStringLiteral("SELECT bestWpm FROM dailyStats WHERE id = 'default:2024-03-02'")), 40);
}

TEST(CloudLinkage, AFailingStatementMidBatchStoresNothingAndTheDeliveryReportsNoChange)
{
    StoreOnMemory s;
    const SessionResult local = resultAt(kMorning);
    ASSERT_TRUE(s.store->saveSession(local));
    SessionResult undated = resultAt(kMorning);
    undated.date = QDateTime();  // binds NULL into the NOT NULL date column
    CloudSyncDriver driver(*s.store);
    const qint64 token = s.store->reloadToken();
    LogCapture log;

    // The first upsert is good and brings a new profile, the second fails on its date, and the
    // deletion names a stored session. Whatever ran before the failure must be undone with it, the
    // new profile included. The driver reports false and the error is logged rather than thrown to
    // the caller.
    EXPECT_FALSE(driver.deliver({fetched(resultAt(kMorning), QStringLiteral("new")), fetched(undated)},
                                deletionsOf({local.id})));

    EXPECT_EQ(rowsOf(s, local.id), 1);
    EXPECT_FALSE(hasTombstone(s, local.id));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 1);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM profiles WHERE id = 'new'")), 0);
    EXPECT_EQ(sessionsOfDay(s, QStringLiteral("default"), QStringLiteral("2024-03-02")), 1);
    bool logged = false;
    for (const auto& line : log.lines())
        logged |= line.message.startsWith(QStringLiteral("applyCloudBatch failed (2 upserts, 1 deletes): "));
    EXPECT_TRUE(logged);
    // A raise of the token would arrive through the event loop, so the queue is run before
    // checking that none came.
    QCoreApplication::processEvents();
    EXPECT_EQ(s.store->reloadToken(), token);
}

TEST(CloudLinkage, UnsyncedIdsComeNewestFirstTenThousandAtATimeAcrossProfiles)
{
    StoreOnMemory s;
    addProfile(s, QStringLiteral("anna"));
    // Writes rows 0 to 12000, 12001 in all, one second apart so that their order by date is
    // definite. Even rows belong to "default" and odd ones to "anna", which makes every page a mix
    // of both profiles.
    s.db->write([](Connection& c) {
        c.execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 12000)\n"
            "INSERT INTO sessions (id, date, duration, targetDuration, wpm, rawWpm, cpm, accuracy, consistency,\n"
            "  correctChars, incorrectChars, extraChars, missedChars, language, layoutId, wordSetId,\n"
            "  punctuation, numbers, capitals, profileId)\n"
            "SELECT printf('%08X-0000-4000-8000-%012X', i, i),\n"
            "  strftime('%Y-%m-%d %H:%M:%f', 1700000000 + i, 'unixepoch'), 30, 30, 50, 50, 250, 95, 90,\n"
            "  100, 5, 0, 0, 'en', 'qwerty_en', 'en_1k', 0, 0, 0, CASE i % 2 WHEN 0 THEN 'default' ELSE 'anna' END\n"
            "FROM n"));
        // The oldest row's id is no UUID, which is never an error.
        c.execute(
            QStringLiteral("UPDATE sessions SET id = 'not-a-uuid' WHERE id = '00000000-0000-4000-8000-000000000000'"));
    });
    // Builds the id the SQL gave row i. The hex digits are lower case here and upper case there;
    // parsed as QUuid, both are the same value.
    const auto idOf = [](int i) {
        return QUuid::fromString(
            QStringLiteral("%1-0000-4000-8000-%2").arg(i, 8, 16, QLatin1Char('0')).arg(i, 12, 16, QLatin1Char('0')));
    };

    const QList<QUuid> first = s.store->unsyncedSessionIds();
    ASSERT_EQ(first.size(), 10000);
    EXPECT_EQ(first.front(), idOf(12000));
    // Rows 12000 down to 2001 are exactly 10000 ids.
    EXPECT_EQ(first.back(), idOf(2001));
    EXPECT_EQ(s.store->unsyncedCount(), 12001);

    QList<SessionLinkPair> pairs;
    for (const QUuid& id : first)
        pairs.append({id, DatabaseUuid::toStored(id)});
    pairs.append({QUuid::createUuid(), QStringLiteral("gone")});  // no row: changes nothing
    s.store->markSynced(pairs, 5.0);

    // Linking the first page is what moves the list on: there is no offset, so the next call
    // starts at row 2000. Row 0 is passed over because its id is not a UUID, leaving 2000 ids.
    const QList<QUuid> rest = s.store->unsyncedSessionIds();
    ASSERT_EQ(rest.size(), 2000);
    EXPECT_EQ(rest.front(), idOf(2000));
    EXPECT_EQ(rest.back(), idOf(1));
    // One more than the ids listed, because the count includes row 0, whose id cannot be returned.
    EXPECT_EQ(s.store->unsyncedCount(), 2001);
}

TEST(CloudLinkage, OutboundReadGivesAnyProfilesSessionWithItsProfileAndNoneForAMissingId)
{
    StoreOnMemory s;
    addProfile(s, QStringLiteral("anna"));
    const SessionResult annas = resultAt(kMorning);
    s.db->write([&](Connection& c) {
        s.store->insertSessionRow(annas, SessionStore::encodePayload(annas), QStringLiteral("anna"), c);
    });

    // An unknown id gives an empty result, not an error.
    EXPECT_FALSE(s.store->fetchFullForOutbound(QUuid::createUuid()));
    const auto outbound = s.store->fetchFullForOutbound(annas.id);
    ASSERT_TRUE(outbound);
    EXPECT_EQ(outbound->profileId, QStringLiteral("anna"));
    EXPECT_EQ(outbound->result.id, annas.id);
    // The history is part of the encoded payload, so this checks that the payload is read back as
    // well as the plain columns.
    EXPECT_EQ(outbound->result.wpmHistory, annas.wpmHistory);
    EXPECT_EQ(outbound->result.date, annas.date);
}

TEST(CloudLinkage, MarkSyncedRollsBackAtItsFirstFailure)
{
    StoreOnMemory s;
    const SessionResult a = resultAt(kMorning);
    const SessionResult b = resultAt(kMorning.addSecs(60));
    ASSERT_TRUE(s.store->saveSession(a));
    ASSERT_TRUE(s.store->saveSession(b));
    // Makes the second link fail inside SQLite while the first succeeds. A TEMP trigger belongs to
    // the connection that created it, so it fires only because markSynced writes over that same
    // connection.
    s.db->write([&](Connection& c) {
        c.execute(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF cloudkit_record_id ON sessions\n"
                                 "WHEN NEW.cloudkit_record_id = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });

    EXPECT_THROW(s.store->markSynced({{a.id, QStringLiteral("ok")}, {b.id, QStringLiteral("bad")}}, 5.0),
                 DatabaseError);
    // Both sessions are still unlinked, so the link to "ok", written before the failure, was
    // rolled back too.
    EXPECT_EQ(s.store->unsyncedCount(), 2);
}

TEST(CloudLinkage, TheSyncServicesCallSequences)
{
    StoreOnMemory s;
    CloudSyncDriver driver(*s.store);
    const SessionResult local = resultAt(kMorning);
    const SessionResult uploadedThenDeleted = resultAt(kMorning.addSecs(60));
    ASSERT_TRUE(s.store->saveSession(local));
    ASSERT_TRUE(s.store->saveSession(uploadedThenDeleted));

    // Backfill: both local sessions are to be saved, nothing to delete yet.
    auto backfill = driver.backfill();
    EXPECT_TRUE(backfill.deletions.isEmpty());
    // Newest first, as unsyncedSessionIds gives them: the session saved a minute later leads.
    EXPECT_EQ(backfill.saves, (QList<QUuid>{uploadedThenDeleted.id, local.id}));

    EXPECT_EQ(driver.recordsSent({{local.id, QStringLiteral("r1")}, {uploadedThenDeleted.id, QStringLiteral("r2")}}, {},
                                 s.clock.now()),
              0);
    // Deleting a session that has been linked queues its deletion for the cloud. It stays in the
    // backfill until recordsSent confirms it, two steps below.
    s.store->deleteSession(uploadedThenDeleted.id);
    EXPECT_EQ(driver.backfill().deletions, QList<QUuid>{uploadedThenDeleted.id});
    EXPECT_EQ(driver.recordsSent({}, {uploadedThenDeleted.id}, s.clock.now()), 0);
    EXPECT_TRUE(driver.backfill().deletions.isEmpty());

    // A delivery that changes nothing leaves the views alone; one that does
    // raises the reload token on the GUI thread.
    QCoreApplication::processEvents();
    // Taken after the event loop has run, so that raises queued by the saves and the deletion
    // above do not count against the deliveries below.
    const qint64 token = s.store->reloadToken();
    // The session was deleted here, so its tombstone refuses the upsert and the delivery reports
    // no change.
    EXPECT_FALSE(driver.deliver({fetched(uploadedThenDeleted)}, {}));
    QCoreApplication::processEvents();
    EXPECT_EQ(s.store->reloadToken(), token);
    const SessionResult remote = resultAt(kMorning.addDays(-1));
    EXPECT_TRUE(driver.deliver({fetched(remote, QStringLiteral("default"), QStringLiteral("r3"))}, {}));
    // The raise is queued, not made inside deliver, so the token still has its old value until the
    // event loop runs.
    EXPECT_EQ(s.store->reloadToken(), token) << "raised before the GUI thread ran";
    QCoreApplication::processEvents();
    EXPECT_EQ(s.store->reloadToken(), token + 1);

    // Sign-out: every session is unsynced again.
    EXPECT_EQ(s.store->unsyncedCount(), 0);
    // The two rows left are the local session linked as r1 and the remote one linked as r3; the
    // deleted one has no row. Signing out removes both links, but keeps the sessions.
    driver.signOut();
    EXPECT_EQ(s.store->unsyncedCount(), s.count(QStringLiteral("SELECT COUNT(*) FROM sessions")));
    EXPECT_EQ(s.store->unsyncedCount(), 2);
}
