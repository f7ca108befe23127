/*
 * Checks how the database layer judges a database file, sets damaged or leftover copies aside, and
 * tells the user about trouble. Most tests build a DatabaseManager over a DbFixture, whose folder,
 * defaults, manual clock and health object are its whole surroundings. The manager and the health
 * object share the same defaults, so an incident stored through one can be acknowledged through
 * the other. Building a manager already opens the database and may record events or an incident,
 * so files the opening must see are written before it, and diagnostics are cleared after it where
 * events are counted. Background work runs inline unless a test passes a DeferredExecutor.
 */
#include "DbTestSupport.h"

#include "db/DatabaseError.h"
#include "platform/Files.h"
#include "settings/LocalizedText.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

constexpr qint64 MB = 1'000'000;

// Uses the app's connection configuration but runs no migrations, so the schema is exactly what
// sql creates. An empty sql leaves a database without tables.
std::shared_ptr<DatabaseWriter> memoryWith(const QString& sql)
{
    auto db = std::make_shared<InMemoryDatabase>(DatabaseManager::configuration());
    if (!sql.isEmpty())
        db->write([&](Connection& c) { c.execute(sql); });
    return db;
}

}  // namespace

TEST(DbHealth, ColumnTypeProbe)
{
    // The columns declare no type, so SQLite keeps each value in the type of its literal. With
    // declared types, column affinity could convert a value on insert and hide the mismatch a case
    // is meant to store.
    const QString table = QStringLiteral("CREATE TABLE sessions(id, date, wpm, accuracy, consistency, duration, "
                                         "targetDuration, language, layoutId, wordSetId);");
    const QString good =
        QStringLiteral("'A', '2025-03-07 21:04:59.250', 50, 97.5, 90, 30, 30, 'en', 'qwerty', 'en_200'");
    struct Case {
        const char* name;
        QString sql;
        std::optional<QString> failure;  // none: ok
    };
    // A date may be text or a number: 1741381499.5 is 2025-03-07 21:04:59.5 UTC. Text such as
    // 'fast' in wpm still passes, while NULL there fails. In the last case the second row is all
    // NULL and would fail if it were read, so the ok result shows that the probe stops after one
    // row.
    const Case cases[] = {
        {"no sessions table", QString(), std::nullopt},
        {"empty table", table, std::nullopt},
        {"good row", table + QStringLiteral("INSERT INTO sessions VALUES (%1)").arg(good), std::nullopt},
        {"date as seconds",
         table
             + QStringLiteral("INSERT INTO sessions VALUES ('A', 1741381499.5, 50, 97.5, 90, 30, 30, 'en', 'q', 'w')"),
         std::nullopt},
        // Other columns convert as SQLite converts them.
        {"text numbers",
         table + QStringLiteral("INSERT INTO sessions VALUES (7, '2025-03-07', 'fast', 'x', 90, 30, 30, 1, 2, 3)"),
         std::nullopt},
        {"date not a date",
         table + QStringLiteral("INSERT INTO sessions VALUES ('A', 'yesterday', 50, 97.5, 90, 30, 30, 'en', 'q', 'w')"),
         QStringLiteral("column type mismatch: could not decode column date: not a date: yesterday")},
        {"date blob",
         table + QStringLiteral("INSERT INTO sessions VALUES ('A', x'0102', 50, 97.5, 90, 30, 30, 'en', 'q', 'w')"),
         QStringLiteral("column type mismatch: could not decode column date: cannot read BLOB as date")},
        {"null wpm",
         table
             + QStringLiteral(
                 "INSERT INTO sessions VALUES ('A', '2025-03-07', NULL, 97.5, 90, 30, 30, 'en', 'q', 'w')"),
         QStringLiteral("column type mismatch: could not decode column wpm: NULL value")},
        {"first row only",
         table
             + QStringLiteral("INSERT INTO sessions VALUES (%1); INSERT INTO sessions VALUES (NULL, NULL, NULL, NULL, "
                              "NULL, NULL, NULL, NULL, NULL, NULL)")
                   .arg(good),
         std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new database for each case, since every non-empty sql creates the sessions table
        // again.
        auto db = memoryWith(k.sql);
        expectProbeResult(*db, k.failure);
    }

    // A sessions table without the probed columns: the query's error is thrown.
    auto db = memoryWith(QStringLiteral("CREATE TABLE sessions(id)"));
    // Two outcomes are kept apart: a value that cannot be decoded gives a failed result, while a
    // query that cannot run throws. The quick check below still says ok, because a missing column
    // is no damage to the database's structure.
    EXPECT_THROW(db->read([](Connection& c) { return DatabaseManager::probeColumnTypes(c); }), DatabaseError);
    EXPECT_EQ(db->read([](Connection& c) { return DatabaseManager::quickCheck(c); }), QStringLiteral("ok"));
}

TEST(DbHealth, QuarantineNeverPrunesTheCopyJustMadeAndThinsOlderOnesBySize)
{
    DbFixture f;
    DatabaseManager manager(f.dependencies());
    // Not the manager's own folder: the copy must land beside the file that was passed in.
    const QString folder = f.path(QStringLiteral("elsewhere"));
    QDir().mkpath(folder);
    const auto at = [&](const QString& name) { return folder + QLatin1Char('/') + name; };

    // The sizes come from resizing an empty file, so 10 MB here means a length of 10,000,000 bytes
    // without writing them.
    writeFile(at(QStringLiteral("tavlo.db.corrupt-2024-01-01-000000")), "", 10 * MB);
    writeFile(at(QStringLiteral("tavlo.db.corrupt-2024-01-01-000000-wal")), "", 1);
    writeFile(at(QStringLiteral("tavlo.db.corrupt-2024-01-02-000000")), "", 20 * MB);
    writeFile(at(QStringLiteral("tavlo.db.corrupt-2024-01-03-000000")), "", 30 * MB);
    // The smallest of the four copies once it is quarantined. Thinning purely by size would drop
    // it first, so its survival shows that the new copy is exempt.
    writeFile(at(QStringLiteral("tavlo.db")), "", 1 * MB);
    writeFile(at(QStringLiteral("tavlo.db-shm")), "", 1);

    const QString path = manager.quarantine(at(QStringLiteral("tavlo.db")));
    const QString made = QStringLiteral("tavlo.db.corrupt-") + f.stamp();
    EXPECT_EQ(path, at(made));
    // Besides the new copy, the two largest older ones stay (30 MB and 20 MB), and the 10 MB one
    // goes together with its -wal. The live file's -shm moves along under the new name. Entries
    // are sorted by name, so the 2023 stamp comes before the 2024 ones.
    EXPECT_EQ(entries(folder),
              (QStringList{made, made + QStringLiteral("-shm"), QStringLiteral("tavlo.db.corrupt-2024-01-02-000000"),
                           QStringLiteral("tavlo.db.corrupt-2024-01-03-000000")}));
}

TEST(DbHealth, PruningKeepsTheLargestOrNewestAndBreaksTiesByListingOrder)
{
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };

    // Sizes: two of 5 tie; the earlier name is kept. Companions never count.
    writeFile(at("tavlo.db.corrupt-a"), "", 5);
    writeFile(at("tavlo.db.corrupt-b"), "", 5);
    // If companions counted, b would weigh 905 and beat a; since they do not, a and b tie at 5.
    writeFile(at("tavlo.db.corrupt-b-wal"), "", 900);
    writeFile(at("tavlo.db.corrupt-c"), "", 1);
    writeFile(at("tavlo.db.corrupt-c-shm"), "", 1);
    writeFile(at("unrelated"), "", 100);
    // Keeps one copy. The losers b and c take their companions with them, and the larger unrelated
    // file stays because its name does not match.
    DatabaseManager::pruneQuarantinedCopies(dir.path(), 1);
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("tavlo.db.corrupt-a"), QStringLiteral("unrelated")}));

    // Dates: newest first; a tie keeps listing order.
    const QDateTime base(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    // Keeping two leaves z (day 9) and then one of x and y, which tie on day 3; x is listed first.
    // The oldest, w, goes as well.
    const struct {
        const char* name;
        int day;
    } snapshots[] = {{"tavlo.db.pre-migration-x", 3},
                     {"tavlo.db.pre-migration-y", 3},
                     {"tavlo.db.pre-migration-z", 9},
                     {"tavlo.db.pre-migration-w", 1}};
    for (const auto& s : snapshots) {
        writeFile(at(s.name), "s");
        // Must follow the write, which would set the modification time to the present again.
        setModified(at(s.name), base.addDays(s.day));
    }
    DatabaseManager::prunePreMigrationSnapshots(dir.path(), 2);
    // The filter leaves out the files that remain from the size check above, as they share the
    // folder.
    EXPECT_EQ(entries(dir.path()).filter(QStringLiteral("pre-migration")),
              (QStringList{QStringLiteral("tavlo.db.pre-migration-x"), QStringLiteral("tavlo.db.pre-migration-z")}));

    // A missing folder prunes nothing and does not fail.
    DatabaseManager::prunePreMigrationSnapshots(dir.filePath(QStringLiteral("missing")), 2);
}

TEST(DbHealth, OrphanRecovery)
{
    DbFixture f;
    DatabaseManager manager(f.dependencies());
    // Drops whatever building the manager recorded, so the incident counts below belong to the
    // recovery calls.
    f.diagnostics.clear();
    const QString folder = f.path(QStringLiteral("restore"));
    QDir().mkpath(folder);
    const QString db = folder + QStringLiteral("/tavlo.db");
    // The suffix may carry a companion's ending: "1-wal" names the write-ahead log of copy 1.
    const auto copy = [&](const char* suffix) {
        return folder + QStringLiteral("/tavlo.db.before-restore-") + QLatin1String(suffix);
    };
    const QDateTime when(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC);

    // With tavlo.db present nothing moves.
    writeFile(db, "live");
    writeFile(copy("1"), "one");
    writeFile(copy("2"), "two");
    manager.recoverOrphanedDatabase(db);
    EXPECT_EQ(entries(folder).size(), 3);
    EXPECT_EQ(f.dbEvents(QStringLiteral("incident")), 0);
    EXPECT_FALSE(manager.loadUnacknowledgedIncident());

    // Without it, equal dates: the first in the listing wins; companions follow.
    QFile::remove(db);
    writeFile(copy("1-wal"), "wal");
    writeFile(copy("1-shm"), "shm");
    // Set after all writes to the two copies; without equal times the newer file could win and the
    // tie would go untested.
    setModified(copy("1"), when);
    setModified(copy("2"), when);
    LogCapture log;
    manager.recoverOrphanedDatabase(db);
    EXPECT_EQ(entries(folder),
              (QStringList{QStringLiteral("tavlo.db"), QStringLiteral("tavlo.db-shm"), QStringLiteral("tavlo.db-wal"),
                           QStringLiteral("tavlo.db.before-restore-2")}));
    // The content proves that copy 1 itself was moved into place, and not that a new, empty
    // tavlo.db was made.
    EXPECT_EQ(*Files::readCapped(db, 100), QByteArray("one"));
    EXPECT_TRUE(
        log.contains(QStringLiteral("com.tavlo.DatabaseManager"),
                     QStringLiteral("Recovered orphaned database from tavlo.db.before-restore-1 — a restore was "
                                    "likely interrupted before completing")));
    const auto incident = manager.loadUnacknowledgedIncident();
    // Asserted, not expected, because the next line dereferences the optional.
    ASSERT_TRUE(incident);
    // For a recovery the path names the folder, not a single quarantined file.
    EXPECT_EQ(incident->quarantinedPath, folder);
    EXPECT_EQ(f.dbEvents(QStringLiteral("incident")), 1);
}

TEST(DbHealth, IncidentIsLoadedAcknowledgedThenAbsentUntilTheNextOne)
{
    DbFixture f;
    DatabaseManager manager(f.dependencies());
    f.diagnostics.clear();
    EXPECT_FALSE(manager.loadUnacknowledgedIncident());

    manager.persistIncident(QStringLiteral("open failed: boom"), QStringLiteral("/x/tavlo.db.corrupt-1"));
    const auto events = f.diagnostics.events(QStringLiteral("db"));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].code, QStringLiteral("incident"));
    // The event carries the reason alone; the path of the quarantined copy stays out of
    // diagnostics.
    EXPECT_EQ(events[0].fields,
              (DiagnosticRecorder::Fields{{QStringLiteral("reason"), QStringLiteral("open failed: boom")}}));

    const DatabaseHealth::Incident expected{f.clock.nowDate(), QStringLiteral("open failed: boom"),
                                            QStringLiteral("/x/tavlo.db.corrupt-1")};
    EXPECT_EQ(manager.loadUnacknowledgedIncident(), expected);

    int changes = 0;
    QObject::connect(&f.health, &DatabaseHealth::pendingIncidentChanged, [&changes] { ++changes; });
    f.health.setPendingIncident(manager.loadUnacknowledgedIncident());
    f.health.setPendingIncident(manager.loadUnacknowledgedIncident());  // same value: no signal
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(f.health.pendingIncident(), expected);

    // Clears the pending incident, which is the second change, and sets the flag in the shared
    // defaults that makes the manager's next load return nothing.
    f.health.acknowledge();
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(f.health.pendingIncident());
    EXPECT_TRUE(f.defaults.boolean(QStringLiteral("tavlo.db.lastIncidentAcknowledged")));
    EXPECT_FALSE(manager.loadUnacknowledgedIncident());

    // Moves the clock so that the second incident's date differs from the first; a stale stored
    // date would otherwise go unnoticed. Persisting it also makes an incident loadable again after
    // the acknowledgement.
    f.clock.advance(60);
    manager.persistIncident(QStringLiteral("second"), QString());
    const auto next = manager.loadUnacknowledgedIncident();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->reason, QStringLiteral("second"));
    EXPECT_EQ(next->occurredAt, f.clock.nowDate());

    // Each of the three needs its own type.
    f.defaults.setString(QStringLiteral("tavlo.db.lastIncidentDate"), QStringLiteral("2024-01-01"));
    EXPECT_FALSE(manager.loadUnacknowledgedIncident());
    // Puts a valid date back first, so that the next load fails on account of the path alone.
    f.defaults.setDate(QStringLiteral("tavlo.db.lastIncidentDate"), f.clock.nowDate());
    f.defaults.setInteger(QStringLiteral("tavlo.db.lastIncidentPath"), 5);
    EXPECT_FALSE(manager.loadUnacknowledgedIncident());
    f.defaults.remove(QStringLiteral("tavlo.db.lastIncidentPath"));
    EXPECT_FALSE(manager.loadUnacknowledgedIncident());
}

TEST(DbHealth, WeeklyCheckRunsOnlyWhenSevenDaysHavePassed)
{
    DbFixture f;
    DatabaseManager manager(f.dependencies());
    const QDateTime now = f.clock.nowDate();
    // Reports whether a check ran for the given last date (none: never checked). The inline
    // executor finishes the work before the schedule call returns, so its event can be counted at
    // once. Each call sets or removes the date, because a passed check overwrites it.
    const auto runs = [&](std::optional<QDateTime> last) {
        f.diagnostics.clear();
        if (last)
            f.defaults.setDate(QStringLiteral("tavlo.db.lastFullCheckAt"), *last);
        else
            f.defaults.remove(QStringLiteral("tavlo.db.lastFullCheckAt"));
        manager.scheduleWeeklyIntegrityCheck();
        return f.dbEvents(QStringLiteral("integrity")) == 1;
    };
    EXPECT_FALSE(runs(now.addSecs(-6 * 86400)));
    // Seven days are 604,800,000 ms, so this is one millisecond short.
    EXPECT_FALSE(runs(now.addMSecs(-604'799'999)));
    EXPECT_FALSE(runs(now.addSecs(3600)));  // a future date postpones it
    // Exactly seven days is enough: the limit is inclusive.
    EXPECT_TRUE(runs(now.addSecs(-7 * 86400)));
    EXPECT_EQ(f.defaults.date(QStringLiteral("tavlo.db.lastFullCheckAt")), now);
    EXPECT_EQ(f.diagnostics.events(QStringLiteral("db")).last().fields.value(QStringLiteral("result")),
              QStringLiteral("passed"));
    EXPECT_TRUE(runs(std::nullopt));
}

// A last check dated years ahead (the clock was wrong when it passed) no
// longer puts the weekly check off for years: it runs now.
TEST(SettingsWithinRangeDbHealth, ACheckDatedYearsAheadPutsOffNoCheck)
{
    DbFixture f;
    DatabaseManager manager(f.dependencies());
    LogCapture log;
    const QDateTime now = f.clock.nowDate();
    // Compare the date one hour ahead in the test above, which still postpones the check.
    f.defaults.setDate(QStringLiteral("tavlo.db.lastFullCheckAt"), now.addYears(5));
    manager.scheduleWeeklyIntegrityCheck();
    EXPECT_EQ(f.dbEvents(QStringLiteral("integrity")), 1);
    EXPECT_EQ(f.defaults.date(QStringLiteral("tavlo.db.lastFullCheckAt")), now);
    EXPECT_EQ(log.lines(QStringLiteral("com.tavlo.Settings")).size(), 1);
}

TEST(DbHealth, WeeklyCheckIssuesBecomeAnInMemoryIncident)
{
    DbFixture f;
    {
        // An index that lacks its table's rows: quick_check passes,
        // integrity_check reports one row per missing entry.
        Connection c(f.dbPath(), Connection::Mode::readWrite, ConnectionConfiguration{});
        c.execute(QStringLiteral("CREATE TABLE t(a INTEGER, b TEXT); CREATE INDEX i ON t(a); "
                                 "INSERT INTO t VALUES (1, 'x'), (2, 'y'); PRAGMA writable_schema = ON; "
                                 "UPDATE sqlite_master SET sql = 'CREATE INDEX i ON t(b)' WHERE name = 'i'"));
    }
    // Holds background work back, so that the tasks queued while the manager is built can be
    // dropped before they touch the index.
    DeferredExecutor background;
    DatabaseManager manager(f.dependencies(background.executor()));
    ASSERT_FALSE(manager.loadUnacknowledgedIncident());
    background.tasks.clear();  // the compaction would rebuild the index

    // Thirty days is past the limit of seven, so the check is due.
    const QDateTime lastPass = f.clock.nowDate().addDays(-30);
    f.defaults.setDate(QStringLiteral("tavlo.db.lastFullCheckAt"), lastPass);
    f.diagnostics.clear();
    manager.scheduleWeeklyIntegrityCheck();
    background.runAll();
    // No event loop runs in the test body, so events posted by the work are delivered here, before
    // the health object is read.
    QCoreApplication::sendPostedEvents();

    ASSERT_TRUE(f.health.pendingIncident());
    EXPECT_EQ(f.health.pendingIncident()->reason,
              QStringLiteral("integrity_check: row 1 missing from index i; row 2 missing from index i"));
    EXPECT_EQ(f.health.pendingIncident()->quarantinedPath, QString());
    EXPECT_EQ(f.health.pendingIncident()->occurredAt, f.clock.nowDate());
    // A check that finds issues does not move the date of the last pass, so the next one stays
    // due.
    EXPECT_EQ(f.defaults.date(QStringLiteral("tavlo.db.lastFullCheckAt")), lastPass);
    // Nothing was written to the defaults, so a new manager would not load this incident.
    EXPECT_FALSE(f.defaults.contains(QStringLiteral("tavlo.db.lastIncidentReason")));
    EXPECT_EQ(f.diagnostics.events(QStringLiteral("db")).last().fields.value(QStringLiteral("result")),
              QStringLiteral("issues"));

    // Only the first three rows make the reason.
    manager.reportIntegrityIssues(lastPass,
                                  {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    EXPECT_EQ(f.health.pendingIncident()->reason, QStringLiteral("integrity_check: a; b; c"));
    // The date is the one passed in, not the clock's time, and the new incident replaces the
    // pending one.
    EXPECT_EQ(f.health.pendingIncident()->occurredAt, lastPass);
}

TEST(DbHealth, TranslatedReasonKeepsItsDetail)
{
    // The run-time detail is an argument of the text, so a translation keeps it.
    LangState::install(QStringLiteral("de"), QLocale(QStringLiteral("de_DE")));
    DbFixture f;
    QFile garbage(f.dbPath());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(3000, 'g'));
    // Closing flushes the bytes, so the manager finds the whole file on disk.
    garbage.close();
    // Opening happens here. The 3000 bytes lack SQLite's header, so it fails and the incident is
    // stored with its text already in the installed language.
    DatabaseManager manager(f.dependencies());
    const auto incident = manager.loadUnacknowledgedIncident();
    ASSERT_TRUE(incident);
    EXPECT_TRUE(incident->reason.startsWith(QStringLiteral("Öffnen fehlgeschlagen: ")))
        << incident->reason.toStdString();
    // The detail is SQLite's own message, which stays in English inside the German sentence.
    EXPECT_TRUE(incident->reason.contains(QStringLiteral("file is not a database")));
}
