// Faults from outside the manager: a stop between two renames, a failed
// rename, a full disk, a failed snapshot, a second process on the same folder.
#include "DbTestSupport.h"
#include "ForwardingWriter.h"

#include "db/DatabaseError.h"
#include "platform/Files.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// SQLite keeps these two files beside a database, under its name plus the suffix. Committed rows
// may sit in the WAL alone, so the main file and its WAL have to stay paired under one name.
const QString kWal = QStringLiteral("-wal");
const QString kShm = QStringLiteral("-shm");

// A database at `path` whose table t holds `rows` rows that exist only in
// its WAL, as a process killed before its checkpoint leaves it.
void writeDatabaseWithRowsInWal(const QString& path, int rows)
{
    QTemporaryDir staging;
    const QString source = staging.filePath(QStringLiteral("x.db"));
    Connection c(source, Connection::Mode::readWrite, ConnectionConfiguration{});
    // The table is created before the switch to WAL and so lies in the main file, while the rows
    // stay in the log because automatic checkpoints are off. A database parted from its WAL
    // therefore still opens, but shows 0 rows.
    c.execute(QStringLiteral("CREATE TABLE t(v INTEGER)"));
    c.execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    c.execute(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    for (int i = 0; i < rows; ++i)
        c.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {i});
    // Copied while c is still open: closing the last connection would checkpoint the rows into the
    // main file and remove the WAL. Old targets are removed first since QFile::copy does not
    // overwrite.
    for (const QString& suffix : {QString(), kWal, kShm}) {
        QFile::remove(path + suffix);
        if (!QFile::copy(source + suffix, path + suffix))
            throw std::runtime_error("cannot copy " + (source + suffix).toStdString());
    }
}

// Rows of table t in the database at `path` (with its WAL, if any).
qint64 rowsIn(const QString& path)
{
    // Opening in this mode creates a missing file, as the staging database above relies on, so
    // absence is answered before the open. Opening and closing can also fold the WAL into the main
    // file, so look at the sidecar files before calling this.
    if (!QFileInfo::exists(path))
        return 0;
    Connection c(path, Connection::Mode::readWrite, ConnectionConfiguration{});
    return c.tableExists(QStringLiteral("t")) ? c.fetchValue(QStringLiteral("SELECT COUNT(*) FROM t"))->integerValue()
                                              : 0;
}

qint64 rowsIn(DatabaseWriter& db)
{
    return db.read([](Connection& c) {
        return c.tableExists(QStringLiteral("t"))
                   ? c.fetchValue(QStringLiteral("SELECT COUNT(*) FROM t"))->integerValue()
                   : 0;
    });
}

// Not derived from std::exception, so a handler for that type lets it through. Unlike a real kill,
// it still runs destructors on its way out.
struct Killed {};

// File moves that stop the process (throw Killed) before move number
// `stopBefore` (1-based), or refuse the moves that `refuse` names.
struct FaultyMoves {
    int stopBefore = 0;
    std::function<bool(const QString& from)> refuse;
    int calls = 0;

    // The returned function holds a pointer to this object, which therefore has to stay in place
    // and outlive the manager that uses it.
    DatabaseManager::MoveFile moveFile()
    {
        return [this](const QString& from, const QString& to, QString* error) {
            // Refused moves count too. With stopBefore 3, moves 1 and 2 have been dealt with and
            // the third has not begun; with 0 there is no stop, as the count starts at 1.
            if (++calls == stopBefore)
                throw Killed{};
            if (refuse && refuse(from)) {
                *error = QStringLiteral("refused by the test");
                return false;
            }
            return QFile::rename(from, to);
        };
    }
};

// Opens with the real pool, except that opening `failing` throws `error`
// the first `times` times.
DatabaseManager::Opener failingOpener(const QString& failing, DatabaseError error, int times = 1,
                                      std::function<void()> before = {})
{
    // Held through a pointer so that copies of the opener draw on one count. Once it reaches 0,
    // and for other paths from the start, the real pool opens, which lets a fresh or fallback
    // database come up after the faked failure.
    auto left = std::make_shared<int>(times);
    return {[=](const QString& path) -> std::shared_ptr<DatabaseWriter> {
                if (path == failing && *left > 0) {
                    --*left;
                    if (before)
                        before();
                    throw error;
                }
                return std::make_shared<DatabasePool>(path, DatabaseManager::configuration());
            },
            {}};
}

}  // namespace

// The folder holds only a restore's set-aside copy, which the manager brings back under the main
// name. Stops 1 to 3 must each throw and 4 must not, so the test also fixes the number of moves at
// three: database, WAL and shm. A fourth file to move would need a longer loop.
TEST(OrphanRecovery, NoStopBetweenTheRenamesOfAnInterruptedRestoreLosesARow)
{
    for (int stopBefore = 1; stopBefore <= 4; ++stopBefore) {  // 4: no stop
        SCOPED_TRACE(stopBefore);
        DbFixture f;
        const QString copy = f.path(QStringLiteral("tavlo.db.before-restore-1"));
        writeDatabaseWithRowsInWal(copy, 5);

        FaultyMoves moves{stopBefore, {}};
        auto deps = f.dependencies();
        deps.moveFile = moves.moveFile();
        if (stopBefore <= 3) {
            EXPECT_THROW(DatabaseManager{deps}, Killed);
        } else {
            DatabaseManager completed(deps);
        }

        DatabaseManager next(f.dependencies());
        EXPECT_EQ(next.dbPool()->path(), f.dbPath());
        EXPECT_EQ(rowsIn(*next.dbPool()), 5);
        EXPECT_FALSE(QFileInfo::exists(copy));
    }
}

TEST(OrphanRecovery, NoStopBetweenTheRenamesOfAQuarantineLosesARow)
{
    for (int stopBefore = 1; stopBefore <= 4; ++stopBefore) {  // 4: no stop
        SCOPED_TRACE(stopBefore);
        DbFixture f;
        writeDatabaseWithRowsInWal(f.dbPath(), 5);
        const QString quarantined = f.path(QStringLiteral("tavlo.db.corrupt-") + f.stamp());

        FaultyMoves moves{stopBefore, {}};
        auto deps = f.dependencies();
        deps.moveFile = moves.moveFile();
        // The damage is only claimed, so the files stay readable and their rows can be counted
        // afterwards. It is reported once: the open that follows the quarantine reaches the real
        // pool.
        deps.opener =
            failingOpener(f.dbPath(), DatabaseError(SQLITE_CORRUPT, SQLITE_CORRUPT, QStringLiteral("faked damage")));
        if (stopBefore <= 3) {
            EXPECT_THROW(DatabaseManager{deps}, Killed);
        } else {
            DatabaseManager completed(deps);
        }

        {
            // Stopped before the last move: the database stays and is whole.
            // Otherwise the quarantined copy holds everything.
            DatabaseManager next(f.dependencies());
            // Stops 1 to 3 come before the main file has moved, so the next launch must still get
            // all 5 rows, even when the WAL has already been renamed. With 4 the quarantine is
            // complete and the fresh database has none.
            EXPECT_EQ(rowsIn(*next.dbPool()), stopBefore <= 3 ? 5 : 0);
        }
        EXPECT_EQ(rowsIn(quarantined), stopBefore <= 3 ? 0 : 5);
    }
}

TEST(OrphanRecovery, AFailedMainMoveLeavesTheCopyWhole)
{
    // Refuses the main file but lets the sidecars go, the case in which a database could end up
    // parted from its WAL.
    const auto isMain = [](const QString& from) { return !from.endsWith(kWal) && !from.endsWith(kShm); };
    {
        SCOPED_TRACE("quarantine");
        DbFixture f;
        writeDatabaseWithRowsInWal(f.dbPath(), 5);
        FaultyMoves moves{0, isMain};
        auto deps = f.dependencies();
        deps.moveFile = moves.moveFile();
        deps.opener =
            failingOpener(f.dbPath(), DatabaseError(SQLITE_NOTADB, SQLITE_NOTADB, QStringLiteral("faked damage")));
        {
            DatabaseManager manager(deps);
            EXPECT_NE(manager.dbPool()->path(), f.dbPath());  // the damaged file is not reopened
        }
        // All three files must end up under their own names. The listing comes before rowsIn,
        // whose open and close can change the sidecars.
        EXPECT_EQ(entries(f.folder), (QStringList{QStringLiteral("tavlo.db"), QStringLiteral("tavlo.db-shm"),
                                                  QStringLiteral("tavlo.db-wal")}));
        EXPECT_EQ(rowsIn(f.dbPath()), 5);
    }
    {
        SCOPED_TRACE("orphan recovery");
        DbFixture f;
        const QString copy = f.path(QStringLiteral("tavlo.db.before-restore-1"));
        writeDatabaseWithRowsInWal(copy, 5);
        FaultyMoves moves{0, isMain};
        auto deps = f.dependencies();
        deps.moveFile = moves.moveFile();
        {
            DatabaseManager manager(deps);
            EXPECT_EQ(rowsIn(*manager.dbPool()), 0);  // a fresh database; the copy stays for the user
        }
        EXPECT_TRUE(QFileInfo::exists(copy + kWal));
        EXPECT_TRUE(QFileInfo::exists(copy + kShm));
        EXPECT_EQ(rowsIn(copy), 5);
    }
}

TEST(OrphanRecovery, AStrayWalIsNeverDeletedByANewDatabase)
{
    // A WAL whose database is nowhere: set aside, then a fresh database.
    {
        DbFixture f;
        // SQLite discards a WAL it finds beside a new, empty database, so creating tavlo.db with
        // this file in place would destroy its bytes.
        writeFile(f.dbPath() + kWal, "wal bytes");
        DatabaseManager manager(f.dependencies());
        EXPECT_EQ(manager.dbPool()->path(), f.dbPath());
        const QString aside = f.path(QStringLiteral("tavlo.db.stray-") + f.stamp() + kWal);
        EXPECT_EQ(*Files::readCapped(aside, 100), QByteArray("wal bytes"));
    }
    // When it cannot be moved, the canonical database is not created at all.
    {
        DbFixture f;
        writeFile(f.dbPath() + kWal, "wal bytes");
        // With each move refused, the WAL keeps its name and the manager has to work in the
        // temporary folder instead, leaving an incident that gives the cause.
        FaultyMoves moves{0, [](const QString&) { return true; }};
        auto deps = f.dependencies();
        deps.moveFile = moves.moveFile();
        DatabaseManager manager(deps);
        EXPECT_TRUE(manager.dbPool()->path().startsWith(f.temporary));
        EXPECT_EQ(entries(f.folder), QStringList{QStringLiteral("tavlo.db-wal")});
        EXPECT_EQ(*Files::readCapped(f.dbPath() + kWal, 100), QByteArray("wal bytes"));
        const auto incident = manager.loadUnacknowledgedIncident();
        ASSERT_TRUE(incident);
        EXPECT_TRUE(incident->reason.contains(QStringLiteral("tavlo.db-wal is present without its database")))
            << incident->reason.toStdString();
    }
}

TEST(DbFaults, OnlyDamageMovesTheDatabaseAside)
{
    struct Case {
        int code;
        bool damage;
    };
    // Full disk, I/O, open, lock and read-only errors do not say that the content is bad, so the
    // file stays in place and the run uses a temporary database. The last two codes speak of the
    // content itself and lead to quarantine.
    const Case cases[] = {{SQLITE_FULL, false},  {SQLITE_IOERR, false},    {SQLITE_CANTOPEN, false},
                          {SQLITE_BUSY, false},  {SQLITE_READONLY, false}, {SQLITE_NOTADB, true},
                          {SQLITE_CORRUPT, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        DbFixture f;
        writeDatabaseWithRowsInWal(f.dbPath(), 5);
        auto deps = f.dependencies();
        deps.opener =
            failingOpener(f.dbPath(), DatabaseError(k.code, k.code, QString::fromUtf8(sqlite3_errstr(k.code))));
        {
            DatabaseManager manager(deps);
            const auto incident = manager.loadUnacknowledgedIncident();
            ASSERT_TRUE(incident);
            // For SQLITE_FULL, which is 13, the reason begins with "open failed: SQLite error 13:
            // ".
            EXPECT_TRUE(incident->reason.startsWith(QStringLiteral("open failed: SQLite error %1: ").arg(k.code)))
                << incident->reason.toStdString();
            const QString quarantined = f.path(QStringLiteral("tavlo.db.corrupt-") + f.stamp());
            EXPECT_EQ(QFileInfo::exists(quarantined), k.damage);
            EXPECT_EQ(incident->quarantinedPath, k.damage ? quarantined : QString());
            if (k.damage) {
                EXPECT_EQ(manager.dbPool()->path(), f.dbPath());
                EXPECT_EQ(rowsIn(quarantined), 5);
            } else {
                EXPECT_TRUE(manager.dbPool()->path().startsWith(f.temporary + QStringLiteral("/tavlo_fallback_")));
                EXPECT_TRUE(incident->reason.endsWith(QStringLiteral("\nSessions of this run will not be kept.")));
            }
        }
        if (!k.damage) {
            // The next launch, with the fault gone, finds the whole history.
            DatabaseManager next(f.dependencies());
            EXPECT_EQ(rowsIn(*next.dbPool()), 5);
        }
    }
}

TEST(DbFaults, AFullDiskLeavesNoEmptyDatabaseBehind)
{
    // SQLite creates the file before the first write fails.
    const DatabaseError full(SQLITE_FULL, SQLITE_FULL, QStringLiteral("database or disk is full"));
    {
        SCOPED_TRACE("first launch");
        DbFixture f;
        auto deps = f.dependencies();
        // The hook leaves an empty tavlo.db before the throw. It must be gone afterwards, or the
        // next launch would meet an empty file where there should be none.
        deps.opener = failingOpener(f.dbPath(), full, 1, [&f] { writeFile(f.dbPath(), ""); });
        DatabaseManager manager(deps);
        EXPECT_TRUE(manager.dbPool()->path().startsWith(f.temporary));
        EXPECT_TRUE(entries(f.folder).isEmpty()) << entries(f.folder).join(' ').toStdString();
    }
    {
        SCOPED_TRACE("fresh database after a quarantine");
        DbFixture f;
        // These bytes are no SQLite database, so the first open fails in the real pool and the
        // file is quarantined. The short-circuit makes opens count this path alone; its second
        // open, for the fresh database, is the one that hits the full disk.
        writeFile(f.dbPath(), QByteArray(3000, 'g'));
        int opens = 0;
        auto deps = f.dependencies();
        deps.opener.openPool = [&](const QString& path) -> std::shared_ptr<DatabaseWriter> {
            if (path == f.dbPath() && ++opens == 2) {
                writeFile(path, "");
                throw full;
            }
            return std::make_shared<DatabasePool>(path, DatabaseManager::configuration());
        };
        DatabaseManager manager(deps);
        EXPECT_TRUE(manager.dbPool()->path().startsWith(f.temporary));
        EXPECT_EQ(entries(f.folder), QStringList{QStringLiteral("tavlo.db.corrupt-") + f.stamp()});
    }
}

TEST(DbFaults, AFailedSnapshotNeverPushesOutAGoodOne)
{
    DbFixture f;
    {
        // Stopping at an older migration leaves work for the manager, which takes its snapshot
        // ahead of that. The scope closes the pool before the copies below are made.
        auto v8 = std::make_shared<DatabasePool>(f.dbPath(), DatabaseManager::configuration());
        DatabaseManager::makeMigrator(f.clock).migrate(*v8, QStringLiteral("v8_session_fact_stamp"));
    }
    const QStringList good = {QStringLiteral("tavlo.db.pre-migration-2020-01-01-000000"),
                              QStringLiteral("tavlo.db.pre-migration-2021-01-01-000000")};
    // These are copies of a real database, since an empty file would be treated as cut short;
    // their file times match their names.
    for (int i = 0; i < good.size(); ++i) {
        QFile::copy(f.dbPath(), f.path(good[i]));
        setModified(f.path(good[i]), QDateTime(QDate(2020 + i, 1, 1), QTime(0, 0), Qt::UTC));
    }

    // The disk fills up while the copy is written.
    class FullDuringBackup final : public ForwardingWriter {
    public:
        using ForwardingWriter::ForwardingWriter;
        // Fails partway, with a partial journal left beside the destination. The manager must
        // still open, and the list checked below may show neither the broken snapshot nor its
        // journal.
        void backup(Connection& destination) override
        {
            writeFile(destination.path() + QStringLiteral("-journal"), "partial");
            throw DatabaseError(SQLITE_FULL, SQLITE_FULL, QStringLiteral("database or disk is full"));
        }
    };
    auto deps = f.dependencies();
    deps.opener.openPool = [](const QString& path) -> std::shared_ptr<DatabaseWriter> {
        return std::make_shared<FullDuringBackup>(
            std::make_shared<DatabasePool>(path, DatabaseManager::configuration()));
    };
    DatabaseManager manager(deps);
    EXPECT_EQ(entries(f.folder).filter(QStringLiteral("pre-migration")), good);

    // A cut-short copy left by an earlier run is pruned before any good one,
    // however new it is.
    const QString cut = f.path(QStringLiteral("tavlo.db.pre-migration-2022-01-01-000000"));
    writeFile(cut, "");
    setModified(cut, QDateTime(QDate(2022, 1, 1), QTime(0, 0), Qt::UTC));
    // Three copies, two to keep: by date alone 2022 and 2021 would stay and 2020 would go. The
    // empty one has to go instead.
    DatabaseManager::prunePreMigrationSnapshots(f.folder, 2);
    EXPECT_EQ(entries(f.folder).filter(QStringLiteral("pre-migration")), good);
}

TEST(DbFaults, TwoManagersOnOneFreshFolderRecordNoMigrationFailure)
{
    // The second opening starts its migrations while this one is between
    // reading what was applied and its first write transaction.
    DbFixture f;
    DeferredExecutor background;
    std::unique_ptr<DatabaseManager> other;
    class InterleavingWriter final : public ForwardingWriter {
    public:
        InterleavingWriter(std::shared_ptr<DatabaseWriter> inner, std::function<void()> interleave)
            : ForwardingWriter(std::move(inner)), interleave_(std::move(interleave))
        {
        }

    protected:
        // Watches the statements that body runs on the raw connection. A transaction begun before
        // body is called is not seen; the BEGIN IMMEDIATE of interest is one issued inside it.
        void runWrite(const Body& body, bool inTransaction) override
        {
            ForwardingWriter::runWrite(
                [&](Connection& c) {
                    sqlite3* handle = c.database().getHandle();
                    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &InterleavingWriter::onStatement, this);
                    try {
                        body(c);
                    } catch (...) {
                        // The trace holds a pointer to this writer, so it is taken off on the
                        // failing path as well as on the normal one.
                        sqlite3_trace_v2(handle, 0, nullptr, nullptr);
                        throw;
                    }
                    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
                },
                inTransaction);
        }

    private:
        static int onStatement(unsigned, void* context, void*, void* sql)
        {
            auto* self = static_cast<InterleavingWriter*>(context);
            // SQLite reports a statement as it starts to run, so this transaction holds no write
            // lock yet and the second manager can complete its migrations. std::exchange empties
            // the callback before calling it, so it fires once.
            if (self->interleave_ && qstrcmp(static_cast<const char*>(sql), "BEGIN IMMEDIATE") == 0)
                std::exchange(self->interleave_, {})();
            return 0;
        }
        std::function<void()> interleave_;
    };

    auto deps = f.dependencies(background.executor());
    deps.opener.openPool = [&](const QString& path) -> std::shared_ptr<DatabaseWriter> {
        return std::make_shared<InterleavingWriter>(
            std::make_shared<DatabasePool>(path, DatabaseManager::configuration()),
            [&] { other = std::make_unique<DatabaseManager>(f.dependencies(background.executor())); });
    };
    DatabaseManager manager(deps);
    // Without this check the test could pass with no overlap having taken place.
    ASSERT_TRUE(other);

    EXPECT_EQ(f.dbEvents(QStringLiteral("incident")), 0);
    EXPECT_FALSE(manager.loadUnacknowledgedIncident());
    const QStringList applied = manager.dbPool()->read([](Connection& c) { return Migrator::appliedIdentifiers(c); });
    // Comparing the whole list shows that no migration is missing or recorded twice, although both
    // managers set out to apply them.
    EXPECT_EQ(applied, DatabaseManager::makeMigrator(f.clock).identifiers());
}

TEST(DbFaults, ColumnTypeProbeTakesAnyFiniteNumberAsADate)
{
    struct Case {
        const char* date;
        std::optional<QString> failure;
    };
    // 1e999 overflows to infinity, which SQLite holds as a REAL, hence the type in that message;
    // the finite numbers pass whatever their size or sign.
    const Case cases[] = {
        {"1700000000123456", std::nullopt},  // microseconds
        {"1.7e15", std::nullopt},
        {"-1.7e15", std::nullopt},
        {"9e18", std::nullopt},
        {"1e999", QStringLiteral("column type mismatch: could not decode column date: cannot read REAL as date")},
        {"x'00'", QStringLiteral("column type mismatch: could not decode column date: cannot read BLOB as date")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.date);
        auto db = std::make_shared<InMemoryDatabase>(DatabaseManager::configuration());
        db->write([&](Connection& c) {
            // Columns without a type have no affinity, so each value keeps the storage class of
            // its literal: 1700000000123456 stays INTEGER, 1.7e15 REAL and x'00' BLOB. For the
            // same reason the date is put into the SQL text below and not bound.
            c.execute(QStringLiteral("CREATE TABLE sessions(id, date, wpm, accuracy, consistency, duration, "
                                     "targetDuration, language, layoutId, wordSetId)"));
            c.execute(QStringLiteral("INSERT INTO sessions VALUES ('A', %1, 50, 97.5, 90, 30, 30, 'en', 'q', 'w')")
                          .arg(QLatin1String(k.date)));
        });
        expectProbeResult(*db, k.failure);
    }
}

// Only regular files are kept copies: a folder that happens to carry such a
// name is neither taken for the database nor counted among the copies.
TEST(KeptCopiesFilesOnly, AFolderNamedLikeACopyIsNeverPromotedOrPruned)
{
    {
        SCOPED_TRACE("orphan recovery");
        DbFixture f;
        const QString copy = f.path(QStringLiteral("tavlo.db.before-restore-2023-01-01-000000"));
        writeDatabaseWithRowsInWal(copy, 3);
        setModified(copy, QDateTime(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC));
        // Newer than the copy: made just now.
        const QString folder = f.path(QStringLiteral("tavlo.db.before-restore-2023-06-01-000000"));
        // By name and by file time this folder is the newest candidate, so a choice that ignored
        // the kind of entry would take it and miss the 3 rows.
        ASSERT_TRUE(QDir().mkpath(folder));
        DatabaseManager manager(f.dependencies());
        EXPECT_EQ(manager.dbPool()->path(), f.dbPath());
        EXPECT_EQ(rowsIn(*manager.dbPool()), 3);
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }
    {
        SCOPED_TRACE("pruning");
        DbFixture f;
        writeFile(f.path(QStringLiteral("tavlo.db.corrupt-2023-01-01-000000")), QByteArray(100, 'x'));
        writeFile(f.path(QStringLiteral("tavlo.db.corrupt-2023-02-01-000000")), QByteArray(200, 'x'));
        // A folder lists with a size of its own (4096 here), above both files.
        ASSERT_TRUE(QDir().mkpath(f.path(QStringLiteral("tavlo.db.corrupt-2023-03-01-000000"))));
        // One copy may stay. Were the folder counted, it could take that place and both files
        // would go; instead only the 100-byte file goes and the folder is left alone.
        DatabaseManager::pruneQuarantinedCopies(f.folder, 1);
        EXPECT_EQ(entries(f.folder), (QStringList{QStringLiteral("tavlo.db.corrupt-2023-02-01-000000"),
                                                  QStringLiteral("tavlo.db.corrupt-2023-03-01-000000")}));
    }
}
