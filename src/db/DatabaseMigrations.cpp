// The history schema: the twelve migrations that build and evolve it.
#include "db/DatabaseManager.h"

#include "model/Profile.h"
#include "platform/Clock.h"

#include <QStringList>
#include <vector>

namespace tavlo {
namespace {

struct Column {
    const char* name;
    const char* type;
    const char* constraints;  // may be empty
    bool indexed = false;
};

QString quoted(const QString& identifier)
{
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString columnDefinition(const Column& column)
{
    QString text = quoted(QString::fromLatin1(column.name)) + QLatin1Char(' ') + QString::fromLatin1(column.type);
    if (*column.constraints)
        text += QLatin1Char(' ') + QString::fromLatin1(column.constraints);
    return text;
}

// Creates the table, then one index per indexed column named
// "<table>_on_<column>" after the table's name at creation.
void createTable(Connection& c, const QString& table, const std::vector<Column>& columns)
{
    QStringList definitions;
    for (const Column& column : columns)
        definitions.append(columnDefinition(column));
    c.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(table), definitions.join(QStringLiteral(", "))));
    for (const Column& column : columns) {
        if (!column.indexed)
            continue;
        const QString name = QString::fromLatin1(column.name);
        c.execute(QStringLiteral("CREATE INDEX %1 ON %2(%3)")
                      .arg(quoted(table + QStringLiteral("_on_") + name), quoted(table), quoted(name)));
    }
}

void addColumns(Connection& c, const QString& table, const std::vector<Column>& columns)
{
    for (const Column& column : columns)
        c.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoted(table), columnDefinition(column)));
}

void createIndex(Connection& c, const QString& name, const QString& table, const QStringList& columns)
{
    QStringList quotedColumns;
    for (const QString& column : columns)
        quotedColumns.append(quoted(column));
    c.execute(QStringLiteral("CREATE INDEX %1 ON %2(%3)")
                  .arg(quoted(name), quoted(table), quotedColumns.join(QStringLiteral(", "))));
}

// The sessions columns, in physical order, grouped by the migration that
// adds them. v10 rebuilds the table from the concatenation, so the order of
// these lists is the order of the table.
const std::vector<Column> kSessionsV1 = {
    {"id", "TEXT", "PRIMARY KEY"},
    {"date", "DATETIME", "NOT NULL", true},
    {"duration", "DOUBLE", "NOT NULL"},
    {"targetDuration", "INTEGER", "NOT NULL"},
    {"wpm", "INTEGER", "NOT NULL"},
    {"rawWpm", "INTEGER", "NOT NULL"},
    {"cpm", "INTEGER", "NOT NULL"},
    {"accuracy", "DOUBLE", "NOT NULL"},
    {"consistency", "DOUBLE", "NOT NULL"},
    {"correctChars", "INTEGER", "NOT NULL"},
    {"incorrectChars", "INTEGER", "NOT NULL"},
    {"extraChars", "INTEGER", "NOT NULL"},
    {"missedChars", "INTEGER", "NOT NULL"},
    {"language", "TEXT", "NOT NULL", true},
    {"layoutId", "TEXT", "NOT NULL"},
    {"wordSetId", "TEXT", "NOT NULL", true},
    {"punctuation", "BOOLEAN", "NOT NULL"},
    {"numbers", "BOOLEAN", "NOT NULL"},
    {"capitals", "BOOLEAN", "NOT NULL"},
    {"learnGroupIndex", "INTEGER", ""},
    {"wpmHistory", "BLOB", ""},
    {"rawHistory", "BLOB", ""},
    {"errorHistory", "BLOB", ""},
    {"errorsByCharacter", "BLOB", ""},
    {"profileId", "TEXT", "NOT NULL DEFAULT 'default'", true},
};
const std::vector<Column> kSessionsV3 = {
    {"correctByCharacter", "BLOB", ""},   {"avgTimeByCharacter", "BLOB", ""},
    {"bigramCorrect", "BLOB", ""},        {"bigramTotal", "BLOB", ""},
    {"bigramAvgMs", "BLOB", ""},          {"weakLettersAtStart", "BLOB", ""},
    {"drilledLetters", "BLOB", ""},       {"cancelled", "BOOLEAN", "NOT NULL DEFAULT 0"},
    {"charsBeforeCancel", "INTEGER", ""},
};
const std::vector<Column> kSessionsV5 = {
    {"cloudkit_record_id", "TEXT", ""},
    {"synced_at", "DOUBLE", ""},
};
const std::vector<Column> kSessionsV6 = {
    {"errorsByCharacterHistory", "BLOB", ""},
};
const std::vector<Column> kSessionsV8 = {
    {"curriculumVersion", "INTEGER", ""}, {"curriculumPhaseId", "TEXT", ""}, {"metricsVersion", "INTEGER", ""},
    {"charCountingMode", "TEXT", ""},     {"backspaceCount", "INTEGER", ""}, {"deviceTimeZoneAtStart", "TEXT", ""},
    {"appBuildNumber", "INTEGER", ""},
};

std::vector<Column> dailyStatsColumns(const char* profileIdConstraints)
{
    return {
        {"id", "TEXT", "PRIMARY KEY"},
        {"profileId", "TEXT", profileIdConstraints, true},
        {"date", "DATE", "NOT NULL"},
        {"sessionCount", "INTEGER", "NOT NULL DEFAULT 0"},
        {"learnCount", "INTEGER", "NOT NULL DEFAULT 0"},
        {"practiceCount", "INTEGER", "NOT NULL DEFAULT 0"},
        {"totalDuration", "DOUBLE", "NOT NULL DEFAULT 0"},
        {"bestWpm", "INTEGER", "NOT NULL DEFAULT 0"},
        {"avgWpm", "DOUBLE", "NOT NULL DEFAULT 0"},
        {"avgAccuracy", "DOUBLE", "NOT NULL DEFAULT 0"},
    };
}

// The rebuilt sessions table: all 44 columns, profileId with its foreign key
// and no single-column index.
std::vector<Column> sessionsWithForeignKey()
{
    std::vector<Column> columns;
    for (const auto* group : {&kSessionsV1, &kSessionsV3, &kSessionsV5, &kSessionsV6, &kSessionsV8})
        columns.insert(columns.end(), group->begin(), group->end());
    for (Column& column : columns) {
        if (QLatin1String(column.name) == QLatin1String("profileId")) {
            column.constraints = "NOT NULL DEFAULT 'default' REFERENCES \"profiles\"(\"id\") ON DELETE CASCADE";
            column.indexed = false;
        }
    }
    return columns;
}

void createCompositeIndexesV2(Connection& c)
{
    const QString s = QStringLiteral("sessions");
    createIndex(c, QStringLiteral("idx_sessions_profile_wpm"), s, {QStringLiteral("profileId"), QStringLiteral("wpm")});
    createIndex(c, QStringLiteral("idx_sessions_profile_wordset_wpm"), s,
                {QStringLiteral("profileId"), QStringLiteral("wordSetId"), QStringLiteral("wpm")});
    createIndex(c, QStringLiteral("idx_sessions_profile_date"), s,
                {QStringLiteral("profileId"), QStringLiteral("date")});
}

void createTrackIndexesV4(Connection& c)
{
    const QString s = QStringLiteral("sessions");
    const QStringList track = {QStringLiteral("profileId"), QStringLiteral("wordSetId"), QStringLiteral("language"),
                               QStringLiteral("layoutId")};
    createIndex(c, QStringLiteral("idx_sessions_track"), s, track);
    createIndex(c, QStringLiteral("idx_sessions_practice_pb"), s,
                track + QStringList{QStringLiteral("targetDuration"), QStringLiteral("wpm")});
    createIndex(c, QStringLiteral("idx_sessions_learn_group"), s,
                track + QStringList{QStringLiteral("learnGroupIndex")});
}

// Covering indexes for the queries of the results screen, which the earlier
// indexes left scanning every row of the profile: the planner favours any
// range on wpm, and `cancelled` sits behind the payloads, so each row it
// checks costs a read of its overflow pages.
// - the current streak: every completed day of the profile;
// - time and sessions today: one day, without a turn to the wpm index;
// - the practice and the learn bests with their date bound (partial: one
//   mode each, as the queries name it literally).
void createHistoryQueryIndexesV12(Connection& c)
{
    c.execute(QStringLiteral(
        "CREATE INDEX \"idx_sessions_profile_wpm_done\" ON \"sessions\"(\"profileId\", \"wpm\", \"cancelled\", "
        "\"date\")"));
    c.execute(QStringLiteral(
        "CREATE INDEX \"idx_sessions_profile_date_done\" ON \"sessions\"(\"profileId\", \"date\", \"wpm\", "
        "\"cancelled\")"));
    c.execute(QStringLiteral(
        "CREATE INDEX \"idx_sessions_practice_best\" ON \"sessions\"(\"profileId\", \"wordSetId\", \"language\", "
        "\"layoutId\", \"targetDuration\", \"date\", \"wpm\", \"cancelled\", \"accuracy\", \"incorrectChars\", "
        "\"correctChars\", \"id\") WHERE wordSetId != 'learn'"));
    c.execute(QStringLiteral(
        "CREATE INDEX \"idx_sessions_learn_best\" ON \"sessions\"(\"profileId\", \"language\", \"layoutId\", "
        "\"learnGroupIndex\", \"wpm\", \"wordSetId\", \"cancelled\", \"accuracy\", \"incorrectChars\", \"date\") "
        "WHERE wordSetId = 'learn'"));
}

// The history table's pages and its filter menus, which the earlier indexes
// left sorting or scanning every completed row of the profile:
// - one index per sort column, newest (largest) first with the id after it,
//   so a page reads its rows in order and nothing more; the filtered columns
//   follow, so a filter is judged in the index before any row is read;
// - the filter menus' distinct values, read by skipping from one value to
//   the next (partial: completed rows only, as the menus' queries say it).
void createHistoryPageIndexesV13(Connection& c)
{
    for (const char* column : {"date", "wpm", "accuracy", "consistency", "duration"}) {
        const QLatin1String name(column);
        const QString wpm = name == QLatin1String("wpm") ? QString() : QStringLiteral("\"wpm\", ");
        c.execute(QStringLiteral("CREATE INDEX \"idx_sessions_page_%1\" ON \"sessions\"(\"profileId\", \"%1\" DESC, "
                                 "\"id\", %2\"cancelled\", \"wordSetId\", \"language\", \"layoutId\", "
                                 "\"targetDuration\", \"learnGroupIndex\")")
                      .arg(name, wpm));
    }
    const QString completed = QStringLiteral(" WHERE wpm > 0 AND COALESCE(cancelled, 0) = 0");
    c.execute(QStringLiteral("CREATE INDEX \"idx_sessions_menu_language\" ON \"sessions\"(\"profileId\", "
                             "\"language\", \"layoutId\", \"wordSetId\")")
              + completed);
    c.execute(QStringLiteral("CREATE INDEX \"idx_sessions_menu_layout\" ON \"sessions\"(\"profileId\", "
                             "\"layoutId\", \"wordSetId\")")
              + completed);
    c.execute(QStringLiteral("CREATE INDEX \"idx_sessions_menu_content\" ON \"sessions\"(\"profileId\", "
                             "\"wordSetId\", \"learnGroupIndex\", \"language\")")
              + completed);
}

// The statistics window's reads from the index alone: the totals of every
// completed row, the chart's points and the dates that split the row list
// into chunks read side by side. The queries write "+wpm > 0", so the
// planner takes this index over a range on wpm; without it each row read
// its payloads' overflow pages to reach `cancelled`.
void createStatsIndexV14(Connection& c)
{
    c.execute(QStringLiteral("CREATE INDEX \"idx_sessions_stats\" ON \"sessions\"(\"profileId\", \"date\", \"wpm\", "
                             "\"cancelled\", \"accuracy\", \"duration\", \"consistency\", \"wordSetId\")"));
}

// The learn track's history (its rebuild's rows by date, its stages' results)
// through one partial index on the learn rows of a track: the stage results
// read it alone, the rebuild looks up only the track's rows in date order.
// Without it both went through every learn row of the profile and read each
// row's `cancelled` and `curriculumPhaseId`, which lie behind the payloads.
void createLearnTrackIndexV15(Connection& c)
{
    c.execute(QStringLiteral("CREATE INDEX \"idx_sessions_learn_track\" ON \"sessions\"(\"profileId\", \"language\", "
                             "\"layoutId\", \"date\", \"wpm\", \"cancelled\", \"learnGroupIndex\", "
                             "\"curriculumPhaseId\", \"accuracy\", \"incorrectChars\", \"wordSetId\") "
                             "WHERE wordSetId = 'learn'"));
}

// The statistics index ends with the row's id, so the summary's rows are
// read with their ids from the index alone and a refresh can replace the
// few that changed.
void addIdToStatsIndexV16(Connection& c)
{
    c.execute(QStringLiteral("DROP INDEX IF EXISTS \"idx_sessions_stats\""));
    c.execute(QStringLiteral("CREATE INDEX \"idx_sessions_stats\" ON \"sessions\"(\"profileId\", \"date\", \"wpm\", "
                             "\"cancelled\", \"accuracy\", \"duration\", \"consistency\", \"wordSetId\", \"id\")"));
}

// Every profile id found in the history gets a profile row named after itself.
void fillProfilesFromHistory(Connection& c, const QDateTime& now)
{
    for (const char* table : {"sessions", "dailyStats"}) {
        c.execute(QStringLiteral("INSERT OR IGNORE INTO profiles (id, displayName, sortOrder, createdAt)\n"
                                 "SELECT DISTINCT profileId, profileId, 0, ? FROM ")
                      + QLatin1String(table),
                  {now});
    }
}

}  // namespace

Migrator DatabaseManager::makeMigrator(const Clock& clock)
{
    const Clock* clockPtr = &clock;
    Migrator migrator;

    migrator.registerMigration(QStringLiteral("v1_sessions"),
                               [](Connection& c) { createTable(c, QStringLiteral("sessions"), kSessionsV1); });
    migrator.registerMigration(QStringLiteral("v1_dailyStats"), [](Connection& c) {
        createTable(c, QStringLiteral("dailyStats"), dailyStatsColumns("NOT NULL"));
    });
    migrator.registerMigration(QStringLiteral("v2_composite_indexes"), createCompositeIndexesV2);
    migrator.registerMigration(QStringLiteral("v3_per_char_payload"),
                               [](Connection& c) { addColumns(c, QStringLiteral("sessions"), kSessionsV3); });
    migrator.registerMigration(QStringLiteral("v4_track_indexes"), createTrackIndexesV4);
    migrator.registerMigration(QStringLiteral("v5_cloudkit_sync_columns"),
                               [](Connection& c) { addColumns(c, QStringLiteral("sessions"), kSessionsV5); });
    migrator.registerMigration(QStringLiteral("v6_errors_by_character_history"),
                               [](Connection& c) { addColumns(c, QStringLiteral("sessions"), kSessionsV6); });
    migrator.registerMigration(QStringLiteral("v7_session_tombstones"), [](Connection& c) {
        createTable(c, QStringLiteral("session_tombstones"),
                    {{"id", "TEXT", "PRIMARY KEY"}, {"deleted_at", "DOUBLE", "NOT NULL"}});
    });
    migrator.registerMigration(QStringLiteral("v8_session_fact_stamp"),
                               [](Connection& c) { addColumns(c, QStringLiteral("sessions"), kSessionsV8); });
    migrator.registerMigration(QStringLiteral("v9_profiles"), [clockPtr](Connection& c) {
        createTable(c, QStringLiteral("profiles"),
                    {{"id", "TEXT", "PRIMARY KEY"},
                     {"displayName", "TEXT", "NOT NULL"},
                     {"avatarSymbol", "TEXT", ""},
                     {"colorHex", "TEXT", ""},
                     {"sortOrder", "INTEGER", "NOT NULL DEFAULT 0"},
                     {"createdAt", "DATETIME", "NOT NULL"},
                     {"lastActiveAt", "DATETIME", ""}});
        const QDateTime now = clockPtr->nowDate();
        c.execute(
            QStringLiteral("INSERT OR IGNORE INTO profiles (id, displayName, sortOrder, createdAt, lastActiveAt)\n"
                           "VALUES ('default', ?, 0, ?, ?)"),
            {Profile::defaultDisplayName(), now, now});
        fillProfilesFromHistory(c, now);
    });
    migrator.registerMigration(QStringLiteral("v10_profiles_fk"), [clockPtr](Connection& c) {
        fillProfilesFromHistory(c, clockPtr->nowDate());

        createTable(c, QStringLiteral("sessions_new"), sessionsWithForeignKey());
        c.execute(QStringLiteral("INSERT INTO sessions_new SELECT * FROM sessions"));
        c.execute(QStringLiteral("DROP TABLE sessions"));
        c.execute(QStringLiteral("ALTER TABLE sessions_new RENAME TO sessions"));
        createCompositeIndexesV2(c);
        createTrackIndexesV4(c);

        createTable(c, QStringLiteral("dailyStats_new"),
                    dailyStatsColumns("NOT NULL REFERENCES \"profiles\"(\"id\") ON DELETE CASCADE"));
        c.execute(QStringLiteral("INSERT INTO dailyStats_new SELECT * FROM dailyStats"));
        c.execute(QStringLiteral("DROP TABLE dailyStats"));
        c.execute(QStringLiteral("ALTER TABLE dailyStats_new RENAME TO dailyStats"));
    });
    migrator.registerMigration(QStringLiteral("v11_pending_cloud_deletions"), [](Connection& c) {
        createTable(c, QStringLiteral("pending_cloud_deletions"),
                    {{"id", "TEXT", "PRIMARY KEY"}, {"queued_at", "DOUBLE", "NOT NULL"}});
    });
    migrator.registerMigration(QStringLiteral("v12_history_query_indexes"), createHistoryQueryIndexesV12);
    migrator.registerMigration(QStringLiteral("v13_history_page_indexes"), createHistoryPageIndexesV13);
    migrator.registerMigration(QStringLiteral("v14_stats_index"), createStatsIndexV14);
    migrator.registerMigration(QStringLiteral("v15_learn_track_index"), createLearnTrackIndexV15);
    migrator.registerMigration(QStringLiteral("v16_stats_index_ids"), addIdToStatsIndexV16);
    // Which folder the sessions' cloud links were written for (at most one row).
    migrator.registerMigration(QStringLiteral("v17_cloud_link_owner"), [](Connection& c) {
        createTable(c, QStringLiteral("cloud_link_owner"), {{"key", "TEXT", "NOT NULL"}});
    });
    return migrator;
}

}  // namespace tavlo
