/*
 * Runs the import of per-session files into the SQLite history and checks what it leaves in both
 * places. A test puts files into a fresh home, starts the import, waits for it, and then looks at
 * the rows, the daily totals, the log, the two folders and the completion flag. Tests that hold
 * the task back in a DeferredExecutor run it at a moment they choose, before or after the store is
 * gone. SQLite hooks count statements and inserts in one shared log, which has to be reset after
 * the setup and before the import.
 */
#include "SessionFileSupport.h"

#include "db/DatabaseError.h"
#include "db/SessionStore.h"
#include "db/StatisticsStore.h"
#include "platform/AppPaths.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"

#include <QFile>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <limits>
#include <sqlite3.h>
#include <vector>

using namespace tavlo;
using namespace tavlo::test;

namespace {

const QString kLegacyImportCategory = QStringLiteral("com.tavlo.SessionStore.Migration");
// The key under which the import records that it is done. While it is false, a launch tries again.
const QString kFlag = QStringLiteral("dbMigrationComplete");
const QDateTime kLegacyImportMorning(QDate(2024, 3, 2), QTime(1, 0), Qt::UTC);  // 10:00 in Tokyo

// The folders of the per-session files under a fresh TAVLO_HOME.
struct ImportHome {
    // Must stay the first member: members are initialised in the order of declaration, and the
    // paths below are worked out from the home that this one sets up.
    TempHome home;
    QString support = AppPaths::applicationSupportDir();
    QString sessions = support + QStringLiteral("/sessions");
    QString backup = support + QStringLiteral("/sessions_backup");
    UserDefaults defaults;

    // The import runs as a background task. Waiting for it here means that the checks after the
    // call see its final state, flag included.
    void import(SessionStore& store)
    {
        store.migrateLegacySessionsIfNeeded(defaults);
        finishBackgroundWork();
    }
    bool complete() const { return defaults.boolean(kFlag); }
};

// Statements and commits of the connection, and how many session rows each
// committed transaction inserted.
struct WriteLog {
    int statements = 0;
    // Rows inserted since the last commit; the commit hook moves the number into the list and
    // starts again from zero.
    int sessionInserts = 0;
    std::vector<int> insertsPerCommit;
};
// Global because the hooks are passed as C function pointers and so cannot capture anything. Every
// watched connection adds to it, including while its schema is built, so tests assign {} just
// before the part they measure.
WriteLog writes;

void watchWrites(Connection& c)
{
    sqlite3* handle = c.database().getHandle();
    sqlite3_trace_v2(
        handle, SQLITE_TRACE_STMT, [](unsigned, void*, void*, void*) { return ++writes.statements, 0; }, nullptr);
    // Called for each changed row of any table, so the operation and the table name are both
    // tested. Daily totals written in the same transaction are not counted.
    sqlite3_update_hook(
        handle,
        [](void*, int operation, const char*, const char* table, sqlite3_int64) {
            writes.sessionInserts += operation == SQLITE_INSERT && std::string(table) == "sessions";
        },
        nullptr);
    sqlite3_commit_hook(
        handle,
        [](void*) {
            // The hook runs as a transaction is about to commit. After 500 inserts it appends 500
            // and leaves 0 for the next transaction. Returning 0 lets the commit go on; another
            // value would turn it into a rollback.
            writes.insertsPerCommit.push_back(std::exchange(writes.sessionInserts, 0));
            return 0;
        },
        nullptr);
}

QByteArray sealedSession(const SessionResult& result)
{
    return BundleCrypto::seal(sessionJson(result));
}

// Sorted by the stored text of the id, the order idsOf gives, so that the two lists can be
// compared directly.
QStringList storedIds(StoreOnMemory& s)
{
    return s.db->read(
        [](Connection& c) { return c.fetchTexts(QStringLiteral("SELECT id FROM sessions ORDER BY id")); });
}

QStringList idsOf(QList<SessionResult> results)
{
    QStringList ids;
    for (const SessionResult& r : results)
        ids.append(DatabaseUuid::toStored(r.id));
    ids.sort();
    return ids;
}

// Every entry, hidden ones and links that lead nowhere included.
QStringList allEntries(const QString& folder)
{
    // A link whose target is missing is listed under QDir::System, and names with a leading dot
    // under QDir::Hidden. Without these flags such entries could stay behind or vanish unnoticed.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

int warnings(const LogCapture& log)
{
    int n = 0;
    for (const auto& line : log.lines(kLegacyImportCategory))
        n += line.type == QtWarningMsg;
    return n;
}

}  // namespace

TEST(LegacyImport, NothingToImportSetsTheFlagWithoutTouchingTheDatabase)
{
    struct Case {
        const char* name;
        bool folder;
        QStringList files;
    };
    const Case cases[] = {
        {"no folder", false, {}},
        {"an empty folder", true, {}},
        {"no accepted file", true, {".hidden.json", "A.JSON", "notes.txt", "old.tvl.bak"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportHome h;
        StoreOnMemory s(watchWrites);
        if (c.folder)
            QDir().mkpath(h.sessions);
        for (const QString& name : c.files)
            putFile(h.sessions, name, sessionJson(resultAt(kLegacyImportMorning)));
        // The setup has already run statements on this connection, so the count starts here.
        writes = {};

        h.import(*s.store);

        EXPECT_TRUE(h.complete());
        // Not even a read is allowed: with no file to import, the database must be left alone.
        EXPECT_EQ(writes.statements, 0);
        EXPECT_EQ(allEntries(h.sessions), c.files);
        EXPECT_FALSE(QFileInfo::exists(h.backup));
    }
}

TEST(LegacyImport, DecodedFilesAreStoredAndMovedToTheBackupWhileOtherFilesStay)
{
    ImportHome h;
    StoreOnMemory s;
    // Imported rows go to the profile set on the store, as the row count and the id of the daily
    // totals below confirm.
    s.store->setProfileId(QStringLiteral("anna"));
    const QList<SessionResult> results = {resultAt(kLegacyImportMorning, 40),
                                          resultAt(kLegacyImportMorning.addSecs(60), 50),
                                          resultAt(kLegacyImportMorning.addSecs(120), 60)};
    putFile(h.sessions, QStringLiteral("a.json"), sessionJson(results[0]));
    putFile(h.sessions, QStringLiteral("b.v1.json"), sessionJson(results[1]));
    putFile(h.sessions, QStringLiteral("c.tvl"), sealedSession(results[2]));
    // Both this file and D.JSON hold a session that would decode, so their names alone keep them
    // out. The extension has to match in lower case.
    putFile(h.sessions, QStringLiteral("notes.txt"), sessionJson(resultAt(kLegacyImportMorning)));
    putFile(h.sessions, QStringLiteral("D.JSON"), sessionJson(resultAt(kLegacyImportMorning)));
    LogCapture log;

    h.import(*s.store);

    EXPECT_EQ(storedIds(s), idsOf(results));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE profileId = 'anna'")), 3);
    // All three sessions fall on one day, so they add up in a single row whose id is made of the
    // profile and the day.
    EXPECT_EQ(s.count(QStringLiteral("SELECT sessionCount FROM dailyStats WHERE id = 'anna:2024-03-02'")), 3);
    EXPECT_TRUE(log.contains(kLegacyImportCategory, QStringLiteral("Migrating 3 session files to SQLite")));
    EXPECT_TRUE(log.contains(kLegacyImportCategory, QStringLiteral("Migrated 3 sessions to SQLite")));
    EXPECT_EQ(entries(h.backup), (QStringList{"a.json", "b.v1.json", "c.tvl"}));
    EXPECT_EQ(entries(h.sessions), (QStringList{"D.JSON", "notes.txt"}));
    EXPECT_TRUE(h.complete());
}

TEST(LegacyImport, FilesThatGiveNoSessionAreSkippedSilentlyAndMoveOnlyAfterAStoredOne)
{
    ImportHome h;
    StoreOnMemory s;
    QByteArray damaged = sealedSession(resultAt(kLegacyImportMorning));
    // Flipping one bit in the middle keeps the length, so the file can be refused on its content
    // but not on its size.
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x01);
    const QByteArray json = sessionJson(resultAt(kLegacyImportMorning));
    putFile(h.sessions, QStringLiteral("short.tvl"), QByteArray(27, '\x01'));
    putFile(h.sessions, QStringLiteral("damaged.qv7"), damaged);
    putFile(h.sessions, QStringLiteral("other.json"), R"({"name": "not a session"})");
    // Readable JSON under the extension of sealed files: it must not be taken as plain text when
    // it cannot be unsealed.
    putFile(h.sessions, QStringLiteral("plain-sealed.tvl"), json);
    // Exactly 2,000,000 bytes: a session padded with spaces, JSON that decodes.
    putFile(h.sessions, QStringLiteral("big.json"), json + QByteArray(2'000'000 - json.size(), ' '));
    QFile::link(h.sessions + QStringLiteral("/nowhere"), h.sessions + QStringLiteral("/gone.json"));  // cannot be read
    const QStringList skipped = allEntries(h.sessions);
    ASSERT_EQ(skipped.size(), 6);
    LogCapture log;

    h.import(*s.store);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 0);
    // The flag is set although nothing was stored. Files that cannot be decoded would fail again
    // at the next launch, so they do not hold the import open.
    EXPECT_TRUE(h.complete());
    EXPECT_EQ(allEntries(h.sessions), skipped);
    EXPECT_EQ(warnings(log), 0);
    EXPECT_FALSE(log.contains(kLegacyImportCategory, QStringLiteral("Migrated 0 sessions to SQLite")));

    // With one file that decodes, the skipped ones go to the backup with it.
    const SessionResult good = resultAt(kLegacyImportMorning);
    putFile(h.sessions, QStringLiteral("good.json"), sessionJson(good));
    // A separate set of defaults without the flag, because the first import has already set it in
    // the home's own and a second call would stop there.
    UserDefaults firstLaunch;
    s.store->migrateLegacySessionsIfNeeded(firstLaunch);
    finishBackgroundWork();
    EXPECT_EQ(storedIds(s), idsOf({good}));
    EXPECT_TRUE(allEntries(h.sessions).isEmpty());
    // The backup must hold the six skipped files and the good one. Once a session has been stored,
    // the listed files move together.
    QStringList moved = skipped + QStringList{"good.json"};
    moved.sort();
    EXPECT_EQ(allEntries(h.backup), moved);
}

// The earlier product's files are outside input too: a session with a value
// past its limit stays out of the history, with one line, and its file goes
// to the backup with the rest.
TEST(ValuesAtTheDoor, ALegacySessionFileWithAValuePastItsLimitStaysOut)
{
    ImportHome h;
    StoreOnMemory s;
    const SessionResult good = resultAt(kLegacyImportMorning);
    SessionResult fast = resultAt(kLegacyImportMorning.addSecs(60));
    // The largest 64-bit number is a valid integer, so the file decodes and it is the check of the
    // value that has to refuse it.
    fast.wpm = std::numeric_limits<qint64>::max();
    SessionResult huge = resultAt(kLegacyImportMorning.addSecs(120));
    // A single key of 100,000 characters tests the limit on a key's length, where the other file
    // tests a number.
    huge.correctByCharacter.insert(QString(100'000, QLatin1Char('k')), 3);
    putFile(h.sessions, QStringLiteral("good.json"), sessionJson(good));
    putFile(h.sessions, QStringLiteral("fast.tvl"), sealedSession(fast));
    putFile(h.sessions, QStringLiteral("huge.json"), sessionJson(huge));
    LogCapture log;

    h.import(*s.store);

    EXPECT_EQ(storedIds(s), idsOf({good}));
    EXPECT_EQ(s.count(QStringLiteral("SELECT sessionCount FROM dailyStats")), 1);
    // Two sessions are refused but one warning is logged, so the log does not grow with the number
    // of bad files.
    EXPECT_EQ(warnings(log), 1);
    EXPECT_EQ(allEntries(h.backup), (QStringList{"fast.tvl", "good.json", "huge.json"}));
    EXPECT_TRUE(h.complete());
}

TEST(LegacyImport, ManyFilesAreInsertedInChunksOf500)
{
    ImportHome h;
    StoreOnMemory s(watchWrites);
    const SessionResult base = resultAt(kLegacyImportMorning);
    QDir().mkpath(h.sessions);
    for (int i = 0; i < 1200; ++i) {
        SessionResult r = base;
        // Each copy needs its own id. With the id of the base session the 1200 files would all
        // describe one session.
        r.id = QUuid::createUuid();
        r.date = kLegacyImportMorning.addSecs(i);
        putFile(h.sessions, QStringLiteral("%1.json").arg(i), sessionJson(r));
    }
    writes = {};

    h.import(*s.store);

    // 1200 rows make two chunks of 500 and one of 200, each in its own transaction. The zeros are
    // commits before and after them that insert no session row.
    EXPECT_EQ(writes.insertsPerCommit, (std::vector<int>{0, 500, 500, 200, 0}));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 1200);
    EXPECT_EQ(entries(h.backup).size(), 1200);
    EXPECT_TRUE(h.complete());
}

TEST(LegacyImport, AnInterruptedInsertIsRetriedWithoutDuplicatesOrRevivingADeletedSession)
{
    ImportHome h;
    StoreOnMemory s;
    const QList<SessionResult> results = {resultAt(kLegacyImportMorning, 40),
                                          resultAt(kLegacyImportMorning.addSecs(60), 50),
                                          resultAt(kLegacyImportMorning.addSecs(120), 60)};
    for (const SessionResult& r : results)
        putFile(h.sessions, DatabaseUuid::toStored(r.id) + QStringLiteral(".tvl"), sealedSession(r));
    const QStringList files = entries(h.sessions);
    // The rows are written, then the write of the daily totals fails: what
    // a launch killed between the two writes leaves behind.
    s.db->write([](Connection& c) {
        // The trigger aborts the first insert into the daily totals. The session rows are already
        // committed by then and survive, which is the half-finished state that a retry has to cope
        // with.
        c.execute(QStringLiteral("CREATE TEMP TRIGGER disk_full BEFORE INSERT ON dailyStats\n"
                                 "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    });
    LogCapture log;

    h.import(*s.store);
    ASSERT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 3);
    // The error's text is masked in the log, so the test can match the fixed part and the mark in
    // its place.
    EXPECT_TRUE(
        log.contains(kLegacyImportCategory, QStringLiteral("Migration failed, will retry next launch: <private>")));
    EXPECT_FALSE(h.complete());
    // The files move after the database work has succeeded. If they had gone to the backup now,
    // the next launch would find nothing to retry.
    EXPECT_EQ(entries(h.sessions), files);
    EXPECT_FALSE(QFileInfo::exists(h.backup));

    s.db->write([](Connection& c) { c.execute(QStringLiteral("DROP TRIGGER disk_full")); });
    // Deleted between the two attempts while its file is still in the folder. The retry reads that
    // file again and must not bring the session back.
    s.store->deleteSession(results[1].id);
    h.import(*s.store);

    EXPECT_EQ(storedIds(s), idsOf({results[0], results[2]}));
    // The first attempt wrote no totals and the second finds its rows already there, so a total of
    // 2 shows that the remaining sessions are counted, and counted once.
    EXPECT_EQ(s.count(QStringLiteral("SELECT sessionCount FROM dailyStats WHERE id = 'default:2024-03-02'")), 2);
    EXPECT_TRUE(h.complete());
    EXPECT_TRUE(entries(h.sessions).isEmpty());
    EXPECT_EQ(entries(h.backup), files);
}

TEST(LegacyImport, AFileWhoseNameIsTakenInTheBackupStaysInPlace)
{
    ImportHome h;
    StoreOnMemory s;
    const SessionResult a = resultAt(kLegacyImportMorning);
    const SessionResult b = resultAt(kLegacyImportMorning.addSecs(60));
    putFile(h.sessions, QStringLiteral("a.json"), sessionJson(a));
    putFile(h.sessions, QStringLiteral("b.json"), sessionJson(b));
    putFile(h.backup, QStringLiteral("a.json"), "an older backup");

    h.import(*s.store);

    EXPECT_EQ(storedIds(s), idsOf({a, b}));
    // The move does not overwrite: the older backup keeps its content and the new file stays where
    // it was. Its session is stored all the same, and the import still counts as complete.
    EXPECT_EQ(entries(h.sessions), QStringList{"a.json"});
    EXPECT_EQ(readAll(h.backup + QStringLiteral("/a.json")), "an older backup");
    EXPECT_EQ(entries(h.backup), (QStringList{"a.json", "b.json"}));
    EXPECT_TRUE(h.complete());
}

TEST(LegacyImport, OnlyAnIncompleteImportStartsATask)
{
    ImportHome h;
    StoreOnMemory s;
    putFile(h.sessions, QStringLiteral("a.json"), sessionJson(resultAt(kLegacyImportMorning)));
    DeferredExecutor jobs;

    h.defaults.setBool(kFlag, true);
    s.store->migrateLegacySessionsIfNeeded(h.defaults, jobs.executor());
    EXPECT_TRUE(jobs.tasks.empty());

    h.defaults.setBool(kFlag, false);
    s.store->migrateLegacySessionsIfNeeded(h.defaults, jobs.executor());
    // One task is queued and nothing has run yet, since the executor holds tasks until runAll().
    ASSERT_EQ(jobs.tasks.size(), 1u);
    jobs.runAll();
    // The task's result comes back through the event loop, so the flag is set while the events are
    // processed and not when the task returns.
    QCoreApplication::processEvents();
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 1);
    EXPECT_TRUE(h.complete());
}

TEST(LegacyImport, AnImportThatStartsAfterItsStoreIsGoneDoesNothing)
{
    ImportHome h;
    putFile(h.sessions, QStringLiteral("a.json"), sessionJson(resultAt(kLegacyImportMorning)));
    DeferredExecutor jobs;
    {
        StoreOnMemory s;
        // The task is queued while the store exists and runs after the block has destroyed it. It
        // has to notice this and leave both the files and the flag alone.
        s.store->migrateLegacySessionsIfNeeded(h.defaults, jobs.executor());
    }
    jobs.runAll();
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.complete());
    EXPECT_EQ(entries(h.sessions), QStringList{"a.json"});
}

// The import ended but the app quit before it landed: the flag waits for
// the next launch, which finds the files already moved and completes.
TEST(LegacyImport, AStoreGoneBeforeItsImportLandedCompletesAtTheNextLaunch)
{
    ImportHome h;
    putFile(h.sessions, QStringLiteral("a.json"), sessionJson(resultAt(kLegacyImportMorning)));
    DeferredExecutor jobs;
    {
        StoreOnMemory s;
        s.store->migrateLegacySessionsIfNeeded(h.defaults, jobs.executor());
        // The task does all its work while the store is alive: the row is written and the file is
        // moved. Its result is still waiting in the event loop when the block ends, so nobody is
        // left to set the flag.
        jobs.runAll();
        EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 1);
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.complete());
    EXPECT_EQ(entries(h.backup), QStringList{"a.json"});

    // A new store in the same home finds no file to import, which is enough to complete. The file
    // already in the backup is not touched.
    StoreOnMemory next;
    h.import(*next.store);
    EXPECT_TRUE(h.complete());
    EXPECT_EQ(entries(h.backup), QStringList{"a.json"});
}

TEST(LegacyImport, Qv7FilesMovedInAtTheSameLaunchAreImported)
{
    ImportHome h;
    StoreOnMemory s;
    // The folder lies beside the application's support folder and not inside it, so the import has
    // to look there as well.
    const QString qv7 = QFileInfo(h.support).absolutePath() + QStringLiteral("/QV7/sessions");
    const SessionResult old = resultAt(kLegacyImportMorning);
    putFile(qv7, QStringLiteral("old.qv7"), sealedSession(old));
    // The statistics store's own move has not run yet when the import lists.
    DeferredExecutor statisticsJobs;
    StatisticsStore statistics(h.support, QString(), statisticsJobs.executor());

    h.import(*s.store);
    // The late move finds its work already done by the import. It must neither fail nor bring the
    // folder back.
    statisticsJobs.runAll();

    EXPECT_EQ(storedIds(s), idsOf({old}));
    EXPECT_EQ(entries(h.backup), QStringList{"old.qv7"});
    EXPECT_FALSE(QFileInfo::exists(qv7));
    EXPECT_TRUE(h.complete());
}

TEST(LegacyImport, ASessionKeptAsPlainJsonIsImported)
{
    ImportHome h;
    StoreOnMemory s;
    StatisticsStore statistics;
    const SessionResult unsealable = unsealableSession();
    statistics.saveSession(unsealable);
    finishBackgroundWork();
    // The statistics store falls back to a .json file when it cannot seal a session. Checking the
    // name first makes sure that the import below really meets that case.
    ASSERT_EQ(entries(h.sessions), QStringList{DatabaseUuid::toStored(unsealable.id) + QStringLiteral(".json")});

    h.import(*s.store);

    // The whole row is decoded again, because what matters is that the unusual speed history
    // survives the way through the file and the database.
    const auto stored = s.db->read([&](Connection& c) {
        return SessionStore::decodeSessionResult(
            *c.fetchOne(QStringLiteral("SELECT * FROM sessions WHERE id = ?"), {unsealable.id}));
    });
    EXPECT_EQ(stored.wpmHistory, unsealable.wpmHistory);
    EXPECT_EQ(entries(h.backup).size(), 1);
}

// A session store over a manager's database, as a launch makes it.
struct StoreOnManager {
    // Declared before the store, which keeps a pointer to it. Members are destroyed in reverse
    // order, so the store lets go of its reference first.
    RecordingCloudSync cloud;
    std::shared_ptr<SessionStore> store;

    StoreOnManager(DatabaseManager& manager, DbFixture& f)
    {
        SessionStore::Dependencies d;
        // The pool is fetched once and held by the lambda, so the store works on the database that
        // the manager had when this object was made.
        d.dbProvider = [db = manager.dbPool()] { return db; };
        d.clock = &f.clock;
        d.health = &f.health;
        d.cloudSync = &cloud;
        store = std::make_shared<SessionStore>(std::move(d));
    }
};

QStringList storedIds(DatabaseManager& manager)
{
    return manager.dbPool()->read(
        [](Connection& c) { return c.fetchTexts(QStringLiteral("SELECT id FROM sessions ORDER BY id")); });
}

// A launch whose database file cannot be opened runs on a temporary one (or
// in memory): rows imported there are lost with it, while the files would
// already sit in the backup and the flag would say done.
TEST(LegacyImportRealDatabase, AnImportWaitsForTheLaunchThatOpensTheRealFile)
{
    struct Case {
        const char* name;
        bool temporaryOpens;  // else the fallback is memory
    };
    // The loop variable is a copy, which the opener's lambda captures by value.
    for (const Case c : {Case{"temporary file", true}, Case{"memory", false}}) {
        SCOPED_TRACE(c.name);
        ImportHome h;
        DbFixture f;
        const QDateTime morning(QDate(2024, 3, 2), QTime(1, 0), Qt::UTC);
        const QList<SessionResult> results = {resultAt(morning, 40), resultAt(morning.addSecs(60), 50)};
        for (const SessionResult& r : results)
            putFile(h.sessions, DatabaseUuid::toStored(r.id) + QStringLiteral(".tvl"), sealedSession(r));
        const QStringList files = entries(h.sessions);
        {
            SCOPED_TRACE("first launch: the disk is full");
            auto deps = f.dependencies();
            // Opening fails with a full disk for the real path, and for the other case at any
            // path. This leads the manager to a temporary file in the first run and to memory in
            // the second.
            deps.opener.openPool = [&f, c](const QString& path) -> std::shared_ptr<DatabaseWriter> {
                if (path == f.dbPath() || !c.temporaryOpens)
                    throw DatabaseError(SQLITE_FULL, SQLITE_FULL, QStringLiteral("database or disk is full"));
                return std::make_shared<DatabasePool>(path, DatabaseManager::configuration());
            };
            DatabaseManager manager(deps);
            // Makes sure that the manager did fall back. On the real file the import would rightly
            // go ahead and the checks below would be wrong.
            ASSERT_NE(manager.dbPool()->path(), f.dbPath());
            StoreOnManager s(manager, f);
            h.import(*s.store);
            EXPECT_TRUE(storedIds(manager).isEmpty());
            EXPECT_FALSE(h.complete());
            EXPECT_EQ(entries(h.sessions), files);
            EXPECT_FALSE(QFileInfo::exists(h.backup));
        }
        {
            SCOPED_TRACE("second launch");
            // The first manager and its store ended with their block, and the plain dependencies
            // now let the real file open. The same files are still in place, so this launch
            // imports them in full.
            DatabaseManager manager(f.dependencies());
            ASSERT_EQ(manager.dbPool()->path(), f.dbPath());
            StoreOnManager s(manager, f);
            h.import(*s.store);
            EXPECT_EQ(storedIds(manager), idsOf(results));
            EXPECT_TRUE(h.complete());
            EXPECT_TRUE(entries(h.sessions).isEmpty());
            EXPECT_EQ(entries(h.backup), files);
        }
    }
}
