#include "DbTestSupport.h"

#include "db/DatabaseError.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// The order counts as much as the names, since the lists are compared element by element. Two
// entries carry v1, so from v1_dailyStats on the list index equals the version number: index 8 is
// v8 and index 17 is v17. The v8 test relies on this when it takes the first nine. A new migration
// goes at the end.
const QStringList kIdentifiers = {
    QStringLiteral("v1_sessions"),
    QStringLiteral("v1_dailyStats"),
    QStringLiteral("v2_composite_indexes"),
    QStringLiteral("v3_per_char_payload"),
    QStringLiteral("v4_track_indexes"),
    QStringLiteral("v5_cloudkit_sync_columns"),
    QStringLiteral("v6_errors_by_character_history"),
    QStringLiteral("v7_session_tombstones"),
    QStringLiteral("v8_session_fact_stamp"),
    QStringLiteral("v9_profiles"),
    QStringLiteral("v10_profiles_fk"),
    QStringLiteral("v11_pending_cloud_deletions"),
    QStringLiteral("v12_history_query_indexes"),
    QStringLiteral("v13_history_page_indexes"),
    QStringLiteral("v14_stats_index"),
    QStringLiteral("v15_learn_track_index"),
    QStringLiteral("v16_stats_index_ids"),
    QStringLiteral("v17_cloud_link_owner"),
};

QStringList texts(DatabaseWriter& db, const QString& sql)
{
    return db.read([&](Connection& c) { return c.fetchTexts(sql); });
}

// Every row of a table as "column=value" texts, in id order.
QStringList dump(DatabaseWriter& db, const QString& table)
{
    // The table name is pasted into the SQL because SQLite can't bind an identifier as a
    // parameter, so pass fixed names only. The table needs an id column; sorting by it makes two
    // dumps comparable even if a rebuild stored the rows in another order.
    return db.read([&](Connection& c) {
        QStringList out;
        for (const Row& row : c.fetchAll(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table))) {
            QStringList fields;
            // The numeric storage type goes in front of the text, so an integer 61 that became the
            // text '61', or a NULL that became an empty string, still shows as a difference. Names
            // are written in physical column order, so an added, dropped or moved column changes
            // the dump as well.
            for (int i = 0; i < row.columnCount(); ++i)
                fields.append(row.columnNames()[i] + QLatin1Char('=') + QString::number(int(row.at(i).type()))
                              + QLatin1Char(':') + row.at(i).toText());
            out.append(fields.join(QLatin1Char('|')));
        }
        return out;
    });
}

// Works on the v8 schema as well as the newest one, so it may name only columns that both have.
// Columns left out take their default or NULL. The default profile gets learnGroupIndex 3 and
// others get NULL, which, with the blob, the fractions and the texts, puts every SQLite storage
// class into the rows. The fractions 30.5, 97.25 and 88.5 are exact in binary, so their text form
// doesn't depend on rounding.
void insertSession(Connection& c, const QString& id, const QString& profileId, const QDateTime& date)
{
    c.execute(
        QStringLiteral("INSERT INTO sessions (id, date, duration, targetDuration, wpm, rawWpm, cpm, accuracy, "
                       "consistency, correctChars, incorrectChars, extraChars, missedChars, language, layoutId, "
                       "wordSetId, punctuation, numbers, capitals, learnGroupIndex, wpmHistory, profileId) "
                       "VALUES (?, ?, 30.5, 30, 61, 64, 305, 97.25, 88.5, 300, 5, 1, 2, 'en', 'qwerty', 'learn', "
                       "1, 0, 1, ?, ?, ?)"),
        {id, date, profileId == QLatin1String("default") ? SqlValue(3) : SqlValue(), QByteArray("[1,2,3]"), profileId});
}

void insertDaily(Connection& c, const QString& id, const QString& profileId)
{
    c.execute(QStringLiteral("INSERT INTO dailyStats (id, profileId, date, sessionCount, bestWpm, avgWpm) "
                             "VALUES (?, ?, '2025-03-06 15:00:00.000', 2, 61, 60.5)"),
              {id, profileId});
}

}  // namespace

TEST(Migrations, NewDatabaseGetsTheWholeSchemaAndNoSnapshot)
{
    DbFixture f;
    DatabaseManager manager(f.dependencies());
    DatabaseWriter& db = *manager.dbPool();
    // Stops here if the manager isn't working on a file, as the path and folder checks below would
    // then say nothing about the migration.
    ASSERT_TRUE(db.isFileBacked());
    EXPECT_EQ(db.path(), f.dbPath());

    EXPECT_EQ(db.read([](Connection& c) { return Migrator::appliedIdentifiers(c); }), kIdentifiers);
    // Leaves out SQLite's internal tables and the migrator's own bookkeeping table. The sort is by
    // byte value, which puts session_tombstones before sessions: '_' is 0x5F and 's' is 0x73. Keep
    // that order when adding a table to the expected list.
    EXPECT_EQ(texts(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                       "'sqlite_%' AND name <> 'tavlo_migrations' ORDER BY name")),
              (QStringList{QStringLiteral("cloud_link_owner"), QStringLiteral("dailyStats"),
                           QStringLiteral("pending_cloud_deletions"), QStringLiteral("profiles"),
                           QStringLiteral("session_tombstones"), QStringLiteral("sessions")}));

    // Index name -> table and columns.
    EXPECT_EQ(
        texts(db,
              QStringLiteral("SELECT m.name || ' ' || m.tbl_name || '(' || (SELECT group_concat(name, ',') FROM "
                             "(SELECT name FROM pragma_index_info(m.name) ORDER BY seqno)) || ')' FROM sqlite_master m "
                             "WHERE m.type = 'index' AND m.name NOT LIKE 'sqlite_autoindex_%' ORDER BY m.name")),
        (QStringList{
            QStringLiteral("dailyStats_new_on_profileId dailyStats(profileId)"),
            QStringLiteral("idx_sessions_learn_best sessions(profileId,language,layoutId,learnGroupIndex,wpm,"
                           "wordSetId,cancelled,accuracy,incorrectChars,date)"),
            QStringLiteral("idx_sessions_learn_group sessions(profileId,wordSetId,language,layoutId,learnGroupIndex)"),
            QStringLiteral("idx_sessions_learn_track sessions(profileId,language,layoutId,date,wpm,cancelled,"
                           "learnGroupIndex,curriculumPhaseId,accuracy,incorrectChars,wordSetId)"),
            QStringLiteral("idx_sessions_menu_content sessions(profileId,wordSetId,learnGroupIndex,language)"),
            QStringLiteral("idx_sessions_menu_language sessions(profileId,language,layoutId,wordSetId)"),
            QStringLiteral("idx_sessions_menu_layout sessions(profileId,layoutId,wordSetId)"),
            QStringLiteral("idx_sessions_page_accuracy sessions(profileId,accuracy,id,wpm,cancelled,wordSetId,"
                           "language,layoutId,targetDuration,learnGroupIndex)"),
            QStringLiteral("idx_sessions_page_consistency sessions(profileId,consistency,id,wpm,cancelled,"
                           "wordSetId,language,layoutId,targetDuration,learnGroupIndex)"),
            QStringLiteral("idx_sessions_page_date sessions(profileId,date,id,wpm,cancelled,wordSetId,language,"
                           "layoutId,targetDuration,learnGroupIndex)"),
            QStringLiteral("idx_sessions_page_duration sessions(profileId,duration,id,wpm,cancelled,wordSetId,"
                           "language,layoutId,targetDuration,learnGroupIndex)"),
            QStringLiteral("idx_sessions_page_wpm sessions(profileId,wpm,id,cancelled,wordSetId,language,"
                           "layoutId,targetDuration,learnGroupIndex)"),
            QStringLiteral("idx_sessions_practice_best sessions(profileId,wordSetId,language,layoutId,targetDuration,"
                           "date,wpm,cancelled,accuracy,incorrectChars,correctChars,id)"),
            QStringLiteral(
                "idx_sessions_practice_pb sessions(profileId,wordSetId,language,layoutId,targetDuration,wpm)"),
            QStringLiteral("idx_sessions_profile_date sessions(profileId,date)"),
            QStringLiteral("idx_sessions_profile_date_done sessions(profileId,date,wpm,cancelled)"),
            QStringLiteral("idx_sessions_profile_wordset_wpm sessions(profileId,wordSetId,wpm)"),
            QStringLiteral("idx_sessions_profile_wpm sessions(profileId,wpm)"),
            QStringLiteral("idx_sessions_profile_wpm_done sessions(profileId,wpm,cancelled,date)"),
            QStringLiteral("idx_sessions_stats sessions(profileId,date,wpm,cancelled,accuracy,duration,"
                           "consistency,wordSetId,id)"),
            QStringLiteral("idx_sessions_track sessions(profileId,wordSetId,language,layoutId)"),
            QStringLiteral("sessions_new_on_date sessions(date)"),
            QStringLiteral("sessions_new_on_language sessions(language)"),
            QStringLiteral("sessions_new_on_wordSetId sessions(wordSetId)"),
        }));

    // Physical order, declared type, NOT NULL and default of every column.
    const QStringList sessionColumns = {
        "id TEXT 0 ",
        "date DATETIME 1 ",
        "duration DOUBLE 1 ",
        "targetDuration INTEGER 1 ",
        "wpm INTEGER 1 ",
        "rawWpm INTEGER 1 ",
        "cpm INTEGER 1 ",
        "accuracy DOUBLE 1 ",
        "consistency DOUBLE 1 ",
        "correctChars INTEGER 1 ",
        "incorrectChars INTEGER 1 ",
        "extraChars INTEGER 1 ",
        "missedChars INTEGER 1 ",
        "language TEXT 1 ",
        "layoutId TEXT 1 ",
        "wordSetId TEXT 1 ",
        "punctuation BOOLEAN 1 ",
        "numbers BOOLEAN 1 ",
        "capitals BOOLEAN 1 ",
        "learnGroupIndex INTEGER 0 ",
        "wpmHistory BLOB 0 ",
        "rawHistory BLOB 0 ",
        "errorHistory BLOB 0 ",
        "errorsByCharacter BLOB 0 ",
        "profileId TEXT 1 'default'",
        "correctByCharacter BLOB 0 ",
        "avgTimeByCharacter BLOB 0 ",
        "bigramCorrect BLOB 0 ",
        "bigramTotal BLOB 0 ",
        "bigramAvgMs BLOB 0 ",
        "weakLettersAtStart BLOB 0 ",
        "drilledLetters BLOB 0 ",
        "cancelled BOOLEAN 1 0",
        "charsBeforeCancel INTEGER 0 ",
        "cloudkit_record_id TEXT 0 ",
        "synced_at DOUBLE 0 ",
        "errorsByCharacterHistory BLOB 0 ",
        "curriculumVersion INTEGER 0 ",
        "curriculumPhaseId TEXT 0 ",
        "metricsVersion INTEGER 0 ",
        "charCountingMode TEXT 0 ",
        "backspaceCount INTEGER 0 ",
        "deviceTimeZoneAtStart TEXT 0 ",
        "appBuildNumber INTEGER 0 ",
    };
    // notnull is quoted because it is an SQL keyword. COALESCE is needed because joining NULL with
    // || makes the whole text NULL; a column without a default therefore ends in a bare space, as
    // in "wpm INTEGER 1 ". A default is reported as SQL source, so a text default keeps its
    // quotes: "profileId TEXT 1 'default'".
    const QString columnsSql = QStringLiteral("SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || "
                                              "COALESCE(dflt_value, '') FROM pragma_table_info(?) ORDER BY cid");
    EXPECT_EQ(db.read([&](Connection& c) { return c.fetchTexts(columnsSql, {"sessions"}); }), sessionColumns);
    EXPECT_EQ(db.read([&](Connection& c) { return c.fetchTexts(columnsSql, {"dailyStats"}); }),
              (QStringList{"id TEXT 0 ", "profileId TEXT 1 ", "date DATE 1 ", "sessionCount INTEGER 1 0",
                           "learnCount INTEGER 1 0", "practiceCount INTEGER 1 0", "totalDuration DOUBLE 1 0",
                           "bestWpm INTEGER 1 0", "avgWpm DOUBLE 1 0", "avgAccuracy DOUBLE 1 0"}));
    EXPECT_EQ(db.read([&](Connection& c) { return c.fetchTexts(columnsSql, {"profiles"}); }),
              (QStringList{"id TEXT 0 ", "displayName TEXT 1 ", "avatarSymbol TEXT 0 ", "colorHex TEXT 0 ",
                           "sortOrder INTEGER 1 0", "createdAt DATETIME 1 ", "lastActiveAt DATETIME 0 "}));

    // from, table and to are keywords too, hence the quotes. The expected single line also proves
    // that each of the two tables has exactly one foreign key.
    const QString foreignKeysSql = QStringLiteral("SELECT \"from\" || ' ' || \"table\" || '(' || \"to\" || ') ' || "
                                                  "on_delete || ' ' || on_update FROM pragma_foreign_key_list(?)");
    for (const char* table : {"sessions", "dailyStats"})
        EXPECT_EQ(db.read([&](Connection& c) { return c.fetchTexts(foreignKeysSql, {table}); }),
                  QStringList{QStringLiteral("profileId profiles(id) CASCADE NO ACTION")})
            << table;

    // The default profile exists from v9 on; a new database has no snapshot.
    EXPECT_EQ(texts(db, QStringLiteral("SELECT id || ',' || displayName FROM profiles")),
              QStringList{QStringLiteral("default,You")});
    EXPECT_EQ(entries(f.folder).filter(QStringLiteral("pre-migration")), QStringList{});
}

// At v8 there is no profiles table, so history rows may carry profile ids that nothing describes.
// The later migrations must create a profile for each id they find before the foreign key can
// hold, without altering a history row.
TEST(Migrations, V8DatabaseGetsProfileRowsAndKeepsEveryHistoryRow)
{
    DbFixture f;
    const QDateTime sessionDate(QDate(2025, 3, 6), QTime(23, 30, 0, 125), Qt::UTC);
    QStringList sessionsBefore, dailyBefore;
    {
        // The pool lives only in this block, so the v8 side lets go of the file before the manager
        // opens it.
        auto v8 = std::make_shared<DatabasePool>(f.dbPath(), DatabaseManager::configuration());
        // Migrates up to and including the named step; the next line confirms that exactly nine
        // are applied.
        DatabaseManager::makeMigrator(f.clock).migrate(*v8, QStringLiteral("v8_session_fact_stamp"));
        EXPECT_EQ(v8->read([](Connection& c) { return Migrator::appliedIdentifiers(c); }), kIdentifiers.mid(0, 9));
        v8->write([&](Connection& c) {
            insertSession(c, QStringLiteral("A0000000-0000-4000-8000-000000000001"), QStringLiteral("default"),
                          sessionDate);
            insertSession(c, QStringLiteral("A0000000-0000-4000-8000-000000000002"), QStringLiteral("p2"), sessionDate);
            insertSession(c, QStringLiteral("A0000000-0000-4000-8000-000000000003"), QStringLiteral("p2"),
                          sessionDate.addDays(1));
            // Fills columns that insertSession leaves empty, appBuildNumber being the last one in
            // the table. Were they NULL, a table rebuild that forgot to copy them would go
            // unnoticed.
            c.execute(QStringLiteral("UPDATE sessions SET curriculumPhaseId = 'phase-3', appBuildNumber = 42"));
            insertDaily(c, QStringLiteral("d1"), QStringLiteral("default"));
            insertDaily(c, QStringLiteral("d2"), QStringLiteral("p2"));
            insertDaily(c, QStringLiteral("d3"), QStringLiteral("p3"));  // only in the daily rows
        });
        sessionsBefore = dump(*v8, QStringLiteral("sessions"));
        dailyBefore = dump(*v8, QStringLiteral("dailyStats"));
    }
    // Two empty dumps would compare equal, so make sure there is something to lose.
    ASSERT_EQ(sessionsBefore.size(), 3);

    // Must come before the manager, which stamps createdAt and the snapshot name while it is
    // constructed. The value is 2025-06-15 15:06:40.25 UTC; the snapshot name expected below reads
    // 2025-06-16-000640, nine hours ahead, so the name is not in UTC.
    f.clock.set(1'750'000'000.25);
    DatabaseManager manager(f.dependencies());
    DatabaseWriter& db = *manager.dbPool();

    const QString now = DatabaseDate::toStored(f.clock.nowDate());
    // Only the default profile gets a lastActiveAt; p2 and p3 are named after their ids and keep
    // NULL, which COALESCE turns into text so that the row doesn't vanish into NULL. One arg()
    // call fills both %1 places in the first expected text.
    EXPECT_EQ(texts(db, QStringLiteral("SELECT id || '|' || displayName || '|' || sortOrder || '|' || createdAt || '|' "
                                       "|| COALESCE(lastActiveAt, 'NULL') FROM profiles ORDER BY id")),
              (QStringList{QStringLiteral("default|You|0|%1|%1").arg(now), QStringLiteral("p2|p2|0|%1|NULL").arg(now),
                           QStringLiteral("p3|p3|0|%1|NULL").arg(now)}));
    // Since dumps include the column names, this also proves that v9 to v17 add no column to
    // either history table.
    EXPECT_EQ(dump(db, QStringLiteral("sessions")), sessionsBefore);
    EXPECT_EQ(dump(db, QStringLiteral("dailyStats")), dailyBefore);
    EXPECT_EQ(db.read([](Connection& c) { return Migrator::appliedIdentifiers(c); }), kIdentifiers);

    // The snapshot holds the v8 state.
    const QString snapshot = f.path(QStringLiteral("tavlo.db.pre-migration-2025-06-16-000640"));
    ASSERT_TRUE(QFileInfo::exists(snapshot)) << entries(f.folder).join(' ').toStdString();
    // Opened as a plain read-only connection, because a DatabaseManager would migrate the copy and
    // destroy the state being checked.
    Connection copy(snapshot, Connection::Mode::readOnly, ConnectionConfiguration{});
    EXPECT_EQ(copy.fetchTexts(QStringLiteral("SELECT COUNT(*) FROM sessions")), QStringList{QStringLiteral("3")});
    EXPECT_FALSE(copy.tableExists(QStringLiteral("profiles")));
}

TEST(Migrations, DeletingAProfileCascadesAndOrphanRowsAreRefused)
{
    DbFixture f;
    DatabaseManager manager(f.dependencies());
    DatabaseWriter& db = *manager.dbPool();
    // The profile p2 goes in first so that its session and daily row have a parent. The default
    // profile needs no insert, as the migrations already made it.
    db.write([](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO profiles (id, displayName, createdAt) VALUES ('p2', 'Two', ?)"),
                  {QDateTime::currentDateTimeUtc()});
        insertSession(c, QStringLiteral("S1"), QStringLiteral("default"), QDateTime::currentDateTimeUtc());
        insertSession(c, QStringLiteral("S2"), QStringLiteral("p2"), QDateTime::currentDateTimeUtc());
        insertDaily(c, QStringLiteral("d1"), QStringLiteral("default"));
        insertDaily(c, QStringLiteral("d2"), QStringLiteral("p2"));
    });
    try {
        db.write([](Connection& c) {
            insertSession(c, QStringLiteral("S3"), QStringLiteral("ghost"), QDateTime::currentDateTimeUtc());
        });
        ADD_FAILURE() << "orphan session stored";
    } catch (const DatabaseError& e) {
        // 787 is SQLite's extended code for a foreign key violation: 19 (constraint) + 3 * 256.
        // Checking it rules out a refusal for another reason, such as a missing NOT NULL value.
        EXPECT_EQ(e.extendedResultCode(), 787);
    }

    // Only the profile is deleted by hand; S2 and d2 must go through the cascade. The lists below
    // also show that the refused S3 left nothing behind.
    db.write([](Connection& c) { c.execute(QStringLiteral("DELETE FROM profiles WHERE id = 'p2'")); });
    EXPECT_EQ(texts(db, QStringLiteral("SELECT id FROM sessions")), QStringList{QStringLiteral("S1")});
    EXPECT_EQ(texts(db, QStringLiteral("SELECT id FROM dailyStats")), QStringList{QStringLiteral("d1")});
}

TEST(Migrations, PendingMigrationWritesSnapshotAndKeepsTheTwoNewest)
{
    DbFixture f;
    {
        auto v8 = std::make_shared<DatabasePool>(f.dbPath(), DatabaseManager::configuration());
        DatabaseManager::makeMigrator(f.clock).migrate(*v8, QStringLiteral("v8_session_fact_stamp"));
    }
    const QString oldest = f.path(QStringLiteral("tavlo.db.pre-migration-2020-01-01-000000"));
    const QString older = f.path(QStringLiteral("tavlo.db.pre-migration-2021-01-01-000000"));
    writeFile(oldest, "old");
    // A side file of the oldest snapshot. It has to disappear together with it, since the folder
    // check below matches any name containing "pre-migration".
    writeFile(oldest + QStringLiteral("-wal"), "");
    writeFile(older, "older");
    // Set after the writes, which would otherwise reset the times. File times and names give the
    // same order here, so the test doesn't tell which of them the pruning goes by.
    setModified(oldest, QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
    setModified(older, QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC));

    LogCapture log;
    DatabaseManager manager(f.dependencies());
    const QString name = QStringLiteral("tavlo.db.pre-migration-") + f.stamp();
    EXPECT_TRUE(log.contains(QStringLiteral("com.tavlo.DatabaseManager"),
                             QStringLiteral("Pre-migration snapshot written: ") + name));
    // Three snapshots exist once the new one is written: 2020, 2021 and the current stamp. Keeping
    // two drops 2020.
    EXPECT_EQ(entries(f.folder).filter(QStringLiteral("pre-migration")),
              (QStringList{QStringLiteral("tavlo.db.pre-migration-2021-01-01-000000"), name}));

    // Everything applied now: the next opening takes no snapshot.
    QFile::remove(f.path(name));
    // The test never moves the clock, so a second snapshot would reuse the name just deleted, and
    // its absence shows that none was taken.
    DatabaseManager again(f.dependencies());
    EXPECT_FALSE(QFileInfo::exists(f.path(name)));
}

TEST(Migrations, CompactionSetsIncrementalAutoVacuumOnce)
{
    DbFixture f;
    const QString applied = QStringLiteral("auto_vacuum=INCREMENTAL applied + VACUUM completed");
    // Returns SQLite's mode number: 0 is none, 2 is incremental. Both statements must run on the
    // same connection, since the first one refreshes only the connection it runs on.
    const auto autoVacuum = [](DatabaseWriter& db) {
        return db.read([](Connection& c) {
            c.fetchValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));  // refreshes the header
            return c.fetchValue(QStringLiteral("PRAGMA auto_vacuum"))->integerValue();
        });
    };
    {
        LogCapture log;
        // Holds the submitted work until runAll, so the mode can be read both before and after
        // compaction. Declared before the manager, it also outlives it.
        DeferredExecutor background;
        DatabaseManager manager(f.dependencies(background.executor()));
        EXPECT_EQ(autoVacuum(*manager.dbPool()), 0);
        ASSERT_EQ(background.tasks.size(), 1u);  // compaction waits for the background
        background.runAll();
        // SQLite switches an existing database from mode 0 to 2 only through a VACUUM, so reading
        // 2 here shows that the VACUUM ran too.
        EXPECT_EQ(autoVacuum(*manager.dbPool()), 2);
        EXPECT_TRUE(log.contains(QStringLiteral("com.tavlo.DatabaseManager"), applied));
    }
    // A fresh capture, so the message from the first opening can't be mistaken for a second
    // compaction.
    LogCapture log;
    DatabaseManager again(f.dependencies());
    EXPECT_EQ(autoVacuum(*again.dbPool()), 2);
    EXPECT_FALSE(log.contains(QStringLiteral("com.tavlo.DatabaseManager"), applied));
}
