// The history table's pages and filter menus read through indexes: the
// plans of every page query, and the menus' values against the rows.
#include "HistoryFixture.h"

#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sqlite3.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// The plan's detail lines, one per step.
QStringList planOf(Connection& c, const SessionStore::PageStatement& page)
{
    // EXPLAIN QUERY PLAN prepares the statement without running it, so a page can be checked
    // whether or not rows answer it. The page's own arguments are bound as for a real read, and
    // the steps stay apart so that a caller can look at the first one, where the sessions table is
    // entered.
    QStringList steps;
    for (const Row& row : c.fetchAll(QStringLiteral("EXPLAIN QUERY PLAN ") + page.sql, page.arguments))
        steps << row.text(QStringLiteral("detail"));
    return steps;
}

// The raw value serves as the index name's ending, so wpm gives idx_sessions_page_wpm. A sort
// column whose index is named otherwise fails the page tests below.
QString pageIndexOf(SortColumn column)
{
    return QStringLiteral("idx_sessions_page_") + column.rawValue();
}

// The menus' values as a plain DISTINCT over the rows gives them.
QStringList scannedValues(Connection& c, const QString& column, const QString& condition,
                          const StatementArguments& args)
{
    // The column is pasted in as text, so an expression such as a function call works as well as a
    // name. The condition must be empty or begin with " AND ", and it may use ?2 when the
    // arguments hold a second value. Rows that are cancelled, have no speed or have NULL in the
    // column give no value.
    return c.fetchTexts(QStringLiteral("SELECT DISTINCT ") + column
                            + QStringLiteral(" FROM sessions WHERE profileId = ?1 AND wpm > 0 AND "
                                             "COALESCE(cancelled, 0) = 0")
                            + condition + QStringLiteral(" AND ") + column + QStringLiteral(" IS NOT NULL ORDER BY ")
                            + column,
                        args);
}

// Every SELECT a connection runs while `on`, with its arguments written in.
struct StatementTrace {
    // Held by the callback while it appends and by take() while it empties the list, so neither
    // sees the other's work half done.
    std::mutex mutex;
    bool on = false;
    QStringList statements;

    // Static because SQLite takes a plain C function; the context argument brings the object back.
    // For SQLITE_TRACE_STMT the third argument is the prepared statement.
    static int onStatement(unsigned, void* context, void* statement, void*)
    {
        auto* trace = static_cast<StatementTrace*>(context);
        // The expanded text has the bound values in place of the parameters, so it can be
        // explained later without arguments. SQLite allocates it, hence the sqlite3_free once the
        // QString holds a copy. A null result would become an empty string, which the SELECT test
        // below drops.
        char* text = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        const QString sql = QString::fromUtf8(text).trimmed();
        sqlite3_free(text);
        std::lock_guard lock(trace->mutex);
        if (trace->on && sql.startsWith(QLatin1String("SELECT")))
            trace->statements.append(sql);
        return 0;
    }
    // SQLite keeps the bare pointer to this object, so the trace has to live as long as the
    // connection may run statements. The tests hold it in a shared_ptr that the connection's setup
    // function captures too.
    void attach(Connection& c) { sqlite3_trace_v2(c.database().getHandle(), SQLITE_TRACE_STMT, &onStatement, this); }
    QStringList take()
    {
        // Recording stops and the list is handed over under one lock. The exchange leaves an empty
        // list, so the next round starts from nothing once `on` is set again.
        std::lock_guard lock(mutex);
        on = false;
        return std::exchange(statements, {});
    }
};

// Takes no arguments, unlike planOf, because traced statements already carry their values. The
// steps are joined into one text so that a single contains() looks through the whole plan.
QString joinedPlan(Connection& c, const QString& sql)
{
    QStringList steps;
    for (const Row& row : c.fetchAll(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
        steps << row.text(QStringLiteral("detail"));
    return steps.join(QLatin1String(" | "));
}

}  // namespace

TEST(HistoryQueryPlans, StatisticsReadsStayInTheIndexesAndChunksMeetExactly)
{
    auto trace = std::make_shared<StatementTrace>();
    StoreOnMemory m([trace](Connection& c) { trace->attach(c); });
    // Twelve completed rows, three of them at one instant and two at
    // another, a cancelled and a zero-speed row between them.
    const QDateTime start(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    // Each row's speed is 40 plus its minute, so the speeds run from 40 to 48 and the best
    // completed one is 48, at minute 8.
    const int minutes[] = {0, 1, 2, 2, 2, 3, 4, 5, 5, 6, 7, 8};
    for (int minute : minutes)
        ASSERT_TRUE(m.store->saveSession(resultAt(start.addSecs(60 * minute), 40 + minute)));
    // At 150 seconds this row lies between minutes 2 and 3. Its speed of 90 would become the best
    // if cancelled rows were counted, so the expected best of 48 below also proves that they are
    // not.
    SessionResult cancelled = resultAt(start.addSecs(150), 90);
    cancelled.cancelled = true;
    ASSERT_TRUE(m.store->saveSession(cancelled));
    ASSERT_TRUE(m.store->saveSession(resultAt(start.addSecs(270), 0)));

    // Stores over the same rows that split every list into chunks of two or
    // more, and read it whole.
    for (qint64 limit : {qint64(0), qint64(10), qint64(7)}) {
        SCOPED_TRACE(limit);
        const auto chunked = m.storeWith(limit, 2);
        const auto whole = m.storeWith(limit, 1000);
        // Recording covers the chunked read alone: take() ends it before the whole read runs,
        // whose statement would otherwise be counted as one more chunk.
        trace->on = true;
        const auto rows = chunked->fetchStatsSessions();
        const QStringList chunkReads = trace->take().filter(QStringLiteral("errorsByCharacter"));
        // Having several payload reads shows that the list really was split. Without this the
        // comparison below could pass with two whole reads.
        EXPECT_GE(chunkReads.size(), limit == 7 ? 3 : 4);
        // Rows of one instant come in the order of the index a read takes,
        // which the chunks' ranges and the whole read choose apart.
        EXPECT_EQ(idsByDateThenId(rows), idsByDateThenId(whole->fetchStatsSessions()));
        // The cancelled and the zero-speed row are missing from the count: 14 rows are saved and
        // 12 are expected when nothing limits the list.
        EXPECT_EQ(rows.size(), limit ? limit : 12);
        // Newest first across the chunk borders too. Equal dates are allowed, since three rows
        // share minute 2 and two share minute 5.
        for (qsizetype i = 1; i < rows.size(); ++i)
            EXPECT_GE(rows[i - 1].date, rows[i].date);
    }

    // A second recording gathers the statements of four different reads into one list, whose plans
    // are then checked together.
    trace->on = true;
    const auto chunked = m.storeWith(0, 2);
    chunked->fetchStatsSessions();
    chunked->fetchSessionPoints();
    const auto summary = m.db->read([&](Connection& c) { return chunked->fetchSummaryStats(c); });
    const auto counts = m.db->read([&](Connection& c) { return chunked->fetchDiagnosticCounts(c); });
    const QStringList statements = trace->take();
    EXPECT_EQ(summary.totalSessions, 12);
    EXPECT_EQ(summary.bestWpm, 48);
    // The diagnostic counts are wider than the summary: 12 completed rows, the cancelled one and
    // the zero-speed one make 14. Those with a speed are 13, because the cancelled row has one.
    EXPECT_EQ(counts.rowsAllProfiles, 14);
    EXPECT_EQ(counts.rowsForProfile, 14);
    EXPECT_EQ(counts.rowsForProfileWithWpm, 13);
    // Stops the test when too little was recorded, since the loop over the plans would pass on an
    // empty list.
    ASSERT_GE(statements.size(), 6);
    m.db->read([&](Connection& c) {
        for (const QString& sql : statements) {
            SCOPED_TRACE(sql.toStdString());
            const QString plan = joinedPlan(c, sql);
            // No sort, no wpm range (it reads every completed row, payloads
            // and all), no walk of the table.
            EXPECT_FALSE(plan.contains(QLatin1String("USE TEMP B-TREE"))) << plan.toStdString();
            EXPECT_FALSE(plan.contains(QLatin1String("idx_sessions_profile_wpm"))) << plan.toStdString();
            EXPECT_FALSE(plan.contains(QLatin1String("SCAN sessions")) && !plan.contains(QLatin1String("COVERING")))
                << plan.toStdString();
            // The totals, the points and the chunks' dates never touch a row.
            if (!sql.contains(QLatin1String("errorsByCharacter")) && !sql.contains(QLatin1String("EXISTS"))) {
                // Statements with the payload column have to visit the rows, and those with EXISTS
                // are left out of this rule as well. Any other read must find all its columns in
                // the index, which SQLite reports as a COVERING INDEX.
                EXPECT_TRUE(plan.contains(QLatin1String("COVERING INDEX"))) << plan.toStdString();
            }
            if (sql.contains(QLatin1String("SUM(duration)")) || sql.contains(QLatin1String("accuracy, duration"))) {
                EXPECT_TRUE(plan.contains(QLatin1String("idx_sessions_stats"))) << plan.toStdString();
            }
        }
    });
}

TEST(HistoryQueryPlans, TheSummaryRowsAndANewRowsNeighbourComeFromTheStatsIndex)
{
    auto trace = std::make_shared<StatementTrace>();
    StoreOnMemory m([trace](Connection& c) { trace->attach(c); });
    const QDateTime start(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    // Two rows share minute 1, so the reads also meet a date that does not tell its rows apart.
    for (int minute : {0, 1, 1, 2, 3})
        ASSERT_TRUE(m.store->saveSession(resultAt(start.addSecs(60 * minute), 40 + minute)));
    // The rows as they stood before the next save, which updateSummaryRows later brings up to
    // date.
    const auto held = m.db->read([&](Connection& c) { return m.store->fetchSummaryRows(c); });
    // Taken before the save, so that the changes asked for afterwards contain it. Reading the
    // generation after the save would leave the update nothing to look up.
    const quint64 generation = m.store->statsDirtyGeneration();
    // At 90 seconds the new row falls between minutes 1 and 2, with neighbours on both sides.
    ASSERT_TRUE(m.store->saveSession(resultAt(start.addSecs(90), 70)));
    const auto changes = m.store->statsChangesSince(generation);
    ASSERT_TRUE(changes);

    trace->on = true;
    // The full read and the update are recorded together, so the five statements expected below
    // are the sum of both.
    m.db->read([&](Connection& c) { return m.store->fetchSummaryRows(c); });
    ASSERT_TRUE(m.db->read([&](Connection& c) { return m.store->updateSummaryRows(c, held, *changes); }));
    const QStringList statements = trace->take();
    // An exact count, so that an additional read in either path fails here even if its plan is
    // good.
    ASSERT_EQ(statements.size(), 5) << statements.join('\n').toStdString();
    m.db->read([&](Connection& c) {
        for (const QString& sql : statements) {
            SCOPED_TRACE(sql.toStdString());
            const QString plan = joinedPlan(c, sql);
            EXPECT_FALSE(plan.contains(QLatin1String("USE TEMP B-TREE"))) << plan.toStdString();
            EXPECT_FALSE(plan.contains(QLatin1String("SCAN"))) << plan.toStdString();
            // The trace writes arguments into the text, so the lookup of a single row can be told
            // by its ending: AND id = followed by a quoted id. A further condition after the id
            // would send the statement to another branch.
            if (sql.endsWith(QLatin1Char('\'')) && sql.contains(QLatin1String("AND id = '"))) {
                // The saved row itself, by its id.
                EXPECT_TRUE(plan.contains(QLatin1String("(id=?)"))) << plan.toStdString();
            } else if (sql.contains(QLatin1String("MAX(wpm)"))) {
                // The largest entries of the speed index, from the top down
                // to the first row within the session limits, not a walk of
                // them.
                EXPECT_TRUE(plan.contains(QLatin1String("INDEX idx_sessions_profile_wpm_done"))) << plan.toStdString();
                // The bound on wpm shows that the search is limited to a range of the index and
                // does not take in all the entries of the profile.
                EXPECT_TRUE(plan.contains(QLatin1String("wpm>?"))) << plan.toStdString();
            } else {
                // All remaining statements must be answered from the statistics index alone,
                // without fetching a row of the table.
                EXPECT_TRUE(plan.contains(QLatin1String("COVERING INDEX idx_sessions_stats"))) << plan.toStdString();
            }
        }
    });
}

TEST(HistoryQueryPlans, TheStatsIndexComesToAnExistingHistory)
{
    // The second argument names the schema step the database is built up to. The migrator run
    // later in the test applies what follows, as it would on a history that already has rows.
    StoreOnMemory old({}, QStringLiteral("v13_history_page_indexes"));
    const QDateTime start(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(old.store->saveSession(resultAt(start.addSecs(3600 * i), 50 + i, QStringLiteral("en_1k"), 90 + i)));
    // Read before the migration, to be held against the same totals read after it.
    const auto before = old.db->read([&](Connection& c) { return old.store->fetchSummaryStats(c); });
    DatabaseManager::makeMigrator(old.clock).migrate(*old.db);
    EXPECT_EQ(old.count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_sessions_stats'")), 1);
    // The index holds every row: read through it, the totals are the same.
    const auto after = old.db->read([&](Connection& c) { return old.store->fetchSummaryStats(c); });
    EXPECT_EQ(after.totalSessions, 4);
    EXPECT_EQ(after.bestWpm, before.bestWpm);
    EXPECT_EQ(after.avgAccuracy, before.avgAccuracy);
    EXPECT_EQ(after.totalTime, before.totalTime);
    // INDEXED BY makes SQLite refuse the statement if it cannot use this index, where it would
    // otherwise quietly choose another way. A count of 4 therefore proves that the index itself
    // holds the rows written before it was made.
    EXPECT_EQ(old.count(QStringLiteral("SELECT COUNT(*) FROM sessions INDEXED BY idx_sessions_stats WHERE profileId = "
                                       "'default' AND date > ''")),
              4);
    EXPECT_EQ(old.store->fetchSessionPoints().size(), 4);

    // From the index without ids: the ids come into it, and the rows summed
    // from it are the totals read before.
    StoreOnMemory v15({}, QStringLiteral("v15_learn_track_index"));
    QList<QUuid> ids;
    for (int i = 0; i < 4; ++i) {
        // Sessions 0 and 2 share one instant, and 1 and 3 share the next, so dates alone cannot
        // identify a row. The accuracies 90.1 to 93.1 are not exact in binary, so a different way
        // of summing can show in the totals.
        const SessionResult r = resultAt(start.addSecs(60 * (i % 2)), 50 + i, QStringLiteral("en_1k"), 90.1 + i);
        ASSERT_TRUE(v15.store->saveSession(r));
        ids.append(r.id);
    }
    const auto totals = v15.db->read([&](Connection& c) { return v15.store->fetchSummaryStats(c); });
    DatabaseManager::makeMigrator(v15.clock).migrate(*v15.db);
    EXPECT_EQ(
        v15.count(QStringLiteral("SELECT COUNT(*) FROM pragma_index_info('idx_sessions_stats') WHERE name = 'id'")), 1);
    const auto rows = v15.db->read([&](Connection& c) { return v15.store->fetchSummaryRows(c); });
    // The totals summed from the separate rows must equal those the older schema gave as a whole.
    EXPECT_EQ(rows->stats(), totals);
    QList<QUuid> read;
    for (const auto& row : rows->rows())
        read.append(row.id);
    // Both lists are sorted because rows with equal dates may come in another order than they were
    // saved in. What counts is that each id is there once.
    std::sort(read.begin(), read.end());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(read, ids);
}

TEST(HistoryQueryPlans, EveryPageWalksItsSortIndexWithoutASort)
{
    HistoryFixture f;
    // The filters are written as positional lists, so the order of these fields matters: mode,
    // language, layout, lesson, duration. An empty optional adds no condition.
    struct Filter {
        const char* name;
        std::optional<SessionModeFilter> mode;
        std::optional<QString> language, layout, lesson;
        std::optional<qint64> duration;
    };
    const Filter filters[] = {
        {"none", {}, {}, {}, {}, {}},
        {"practice", SessionModeFilter::practice, {}, {}, {}, {}},
        {"learn stage", SessionModeFilter::learn, {}, {}, QStringLiteral("3"), {}},
        {"learn, unknown stage", SessionModeFilter::learn, {}, {}, QStringLiteral("unknown"), {}},
        {"language and layout", {}, QStringLiteral("en"), QStringLiteral("qwerty_en"), {}, {}},
        {"practice word set and duration",
         SessionModeFilter::practice,
         QStringLiteral("en"),
         {},
         QStringLiteral("en_1k"),
         60},
    };
    // Each sort column is tried in 2 directions, at 2 offsets and with 6 filters, which makes 24
    // plans a column. Looping over allCases() brings a new sort column under the test by itself.
    for (SortColumn column : SortColumn::allCases()) {
        for (bool ascending : {false, true}) {
            // The large offset needs no rows behind it, because the page is explained and not run.
            // It is there to show that paging deep does not change the index.
            for (qint64 offset : {0, 10'000}) {
                for (const Filter& filter : filters) {
                    SCOPED_TRACE(QStringLiteral("%1 %2 offset %3, %4")
                                     .arg(column.rawValue(), ascending ? "asc" : "desc")
                                     .arg(offset)
                                     .arg(QLatin1String(filter.name))
                                     .toStdString());
                    const auto page = SessionStore::filteredSessionsStatement(
                        QStringLiteral("default"), filter.mode, filter.language, filter.layout, filter.lesson,
                        filter.duration, std::nullopt, ascending, column, 25, offset);
                    const QStringList plan = f.read([&](Connection& c) { return planOf(c, page); });
                    ASSERT_FALSE(plan.isEmpty());
                    // The first step has to enter the table through the index of the sort column,
                    // whatever the filter. An index that suits the filter better would return rows
                    // in another order and force a sort.
                    EXPECT_TRUE(plan.first().contains(pageIndexOf(column))) << plan.join(" | ").toStdString();
                    // Not even the runs of equal values are sorted.
                    EXPECT_FALSE(plan.join(' ').contains(QLatin1String("USE TEMP B-TREE")))
                        << plan.join(" | ").toStdString();
                }
            }
        }
    }
    // A day's page takes the day's range of the date index.
    const auto day = SessionStore::filteredSessionsStatement(QStringLiteral("default"), {}, {}, {}, {}, {},
                                                             fixtureDay(0), false, SortColumn::date, 25, 0);
    // Both bounds must appear in the date index's range. With one bound missing, the page would
    // read on past the day to one end of the history.
    const QStringList plan = f.read([&](Connection& c) { return planOf(c, day); });
    EXPECT_TRUE(plan.first().contains(QLatin1String("idx_sessions_page_date (profileId=? AND date>? AND date<?)")))
        << plan.join(" | ").toStdString();
}

TEST(HistoryQueryPlans, APageAfterAKeyStartsAtTheKeyInItsSortIndex)
{
    HistoryFixture f;
    for (SortColumn column : SortColumn::allCases()) {
        for (bool ascending : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(column.rawValue(), ascending ? "asc" : "desc").toStdString());
            // The key is the place where the last page ended: the sort value and then an id to
            // separate equal values. Its value has the column's own type, a date or a number. No
            // row has to match it, since the statement is just explained.
            const SessionStore::PageKey key{column == SortColumn::date ? SqlValue(fixtureDay(-3)) : SqlValue(50.0),
                                            QUuid::createUuid()};
            const auto page = SessionStore::filteredSessionsStatement(QStringLiteral("default"), {}, {}, {}, {}, {},
                                                                      std::nullopt, ascending, column, 25, 0, key);
            const QStringList plan = f.read([&](Connection& c) { return planOf(c, page); });
            ASSERT_FALSE(plan.isEmpty());
            // For wpm in descending order this gives "idx_sessions_page_wpm (profileId=? AND
            // wpm<?)". Ascending pages go on above the key, descending ones below it. Without the
            // range the index would be walked from its start to reach the key.
            const QString range = QStringLiteral("%1 (profileId=? AND %2%3?)")
                                      .arg(pageIndexOf(column), column.rawValue(), ascending ? ">" : "<");
            EXPECT_TRUE(plan.first().contains(range)) << plan.join(" | ").toStdString();
            EXPECT_FALSE(plan.join(' ').contains(QLatin1String("USE TEMP B-TREE"))) << plan.join(" | ").toStdString();
        }
    }
}

TEST(HistoryQueryPlans, TheNewIndexesComeToAnExistingHistory)
{
    // A history written under the previous schema, then migrated.
    StoreOnMemory old({}, QStringLiteral("v12_history_query_indexes"));
    // The day goes back as the speed goes up, so the newest row is the one with 50. That is the
    // speed expected first on the page below.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(old.store->saveSession(resultAt(fixtureDay(-i), 50 + i)));
    DatabaseManager::makeMigrator(old.clock).migrate(*old.db);
    const QStringList indexes = old.db->read([](Connection& c) {
        return c.fetchTexts(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE "
                                           "'idx_sessions_page_%' OR name LIKE 'idx_sessions_menu_%' ORDER BY name"));
    });
    // An exact list in name order: an index added or dropped under either prefix has to be changed
    // here too.
    EXPECT_EQ(indexes,
              (QStringList{"idx_sessions_menu_content", "idx_sessions_menu_language", "idx_sessions_menu_layout",
                           "idx_sessions_page_accuracy", "idx_sessions_page_consistency", "idx_sessions_page_date",
                           "idx_sessions_page_duration", "idx_sessions_page_wpm"}));
    // The rows are all there, newest first, and the menus see them.
    const QList<SessionSummary> page = old.db->read([&](Connection& c) {
        return old.store->fetchFilteredSessions(c, {}, {}, {}, {}, {}, {}, false, SortColumn::date, 25, 0);
    });
    ASSERT_EQ(page.size(), 3);
    EXPECT_EQ(page[0].wpm, 50);
    // All three rows have the same language, so the menu must show it once.
    EXPECT_EQ(old.db->read([&](Connection& c) { return old.store->distinctLanguages(c, std::nullopt); }),
              QStringList{page[0].language});
}

TEST(HistoryQueryPlans, TheLearnTrackIndexComesToAnExistingHistoryAndReadsAsBefore)
{
    // The fixture's history written under the previous schema, then migrated:
    // the learn track's reads (which name the new index) give what they give
    // on a history written under the new one.
    StoreOnMemory old({}, QStringLiteral("v13_history_page_indexes"));
    old.db->write([&](Connection& c) { old.store->ensureProfileRow(c, QStringLiteral("second")); });
    int number = 1;
    for (const FixtureSession& session : fixtureSessions()) {
        // A save goes to the profile set on the store, so the profile is switched for each session
        // and put back to default before the reads.
        old.store->setProfileId(QString::fromLatin1(session.profile));
        ASSERT_TRUE(old.store->saveSession(fixtureResult(session, number++))) << session.label;
    }
    old.store->setProfileId(QStringLiteral("default"));
    // Checked before the migration as well, since the later count of 1 proves nothing about the
    // migration if the index was there from the start.
    EXPECT_EQ(old.count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_sessions_learn_track'")),
              0);
    DatabaseManager::makeMigrator(old.clock).migrate(*old.db);
    EXPECT_EQ(old.count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_sessions_learn_track'")),
              1);

    HistoryFixture now;
    // The fixture damages one row's payloads after saving; so does this one.
    old.db->write([&](Connection& c) {
        // The columns are damaged in different ways, among them an array where an object belongs,
        // a text in place of a value and an object that is not closed. The id comes from the other
        // history, so this relies on both giving a session the same id.
        c.execute(QStringLiteral("UPDATE sessions SET errorsByCharacter = ?, correctByCharacter = ?, "
                                 "avgTimeByCharacter = 'text', bigramTotal = ?, drilledLetters = ? WHERE id = ?"),
                  {QByteArray::fromHex("1f9d00ff"), QByteArray("[1,2]"), QByteArray("{\"ab\":\"x\"}"), QByteArray("{"),
                   now.id(QStringLiteral("L10"))});
    });
    const std::pair<const char*, const char*> tracks[] = {
        {"en", "qwerty_en"}, {"de", "qwertz_de"}, {"fr", "azerty_fr"}};
    for (const auto& [language, layout] : tracks) {
        SCOPED_TRACE(language);
        const QString lang = QString::fromLatin1(language);
        const QString layoutId = QString::fromLatin1(layout);
        const auto rows = old.store->fetchLearnRebuildSessions(lang, layoutId);
        EXPECT_EQ(rows, now.store->fetchLearnRebuildSessions(lang, layoutId));
        // One function reads both histories, so a difference between the results can come from the
        // databases but not from the calls.
        const auto stages = [&](StoreOnMemory& s) {
            return s.db->read([&](Connection& c) { return s.store->fetchTrackStageResults(c, lang, layoutId); });
        };
        EXPECT_EQ(stages(old), stages(now));
    }
    // Two empty lists would also be equal, so the size makes sure that the comparison had rows to
    // work on.
    EXPECT_EQ(old.store->fetchLearnRebuildSessions(QStringLiteral("en"), QStringLiteral("qwerty_en")).size(), 8);
}

TEST(FilterMenuValues, EqualTheDistinctValuesOfTheRowsAfterEveryChange)
{
    HistoryFixture f;
    SessionStore& s = *f.store;
    // Run again after each change. It compares the store's menus with a plain scan of the current
    // rows, so no expected values have to be kept up by hand.
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        f.read([&](Connection& c) {
            const StatementArguments profile{QStringLiteral("default")};
            for (const std::optional<SessionModeFilter> mode :
                 {std::optional<SessionModeFilter>(), std::optional<SessionModeFilter>(SessionModeFilter::learn),
                  std::optional<SessionModeFilter>(SessionModeFilter::practice)}) {
                // The learn track is told by its word set: learn takes the rows whose wordSetId is
                // 'learn', practice takes the others, and no mode takes both.
                const QString condition = !mode ? QString()
                                          : *mode == SessionModeFilter::learn
                                              ? QStringLiteral(" AND wordSetId = 'learn'")
                                              : QStringLiteral(" AND wordSetId != 'learn'");
                EXPECT_EQ(s.distinctLanguages(c, mode), scannedValues(c, "language", condition, profile));
                EXPECT_EQ(s.distinctLayoutIds(c, mode, std::nullopt), scannedValues(c, "layoutId", condition, profile));
                for (const char* language : {"en", "de", "xx"}) {
                    SCOPED_TRACE(language);
                    const StatementArguments both{QStringLiteral("default"), QString::fromLatin1(language)};
                    const QString withLanguage = condition + QStringLiteral(" AND language = ?2");
                    EXPECT_EQ(s.distinctLayoutIds(c, mode, QString::fromLatin1(language)),
                              scannedValues(c, "layoutId", withLanguage, both));
                    // Without a mode the content menu lists word sets, just as for practice.
                    // Stages are listed for the learn mode alone.
                    const bool learn = mode && *mode == SessionModeFilter::learn;
                    const QString content = (learn ? QStringLiteral(" AND wordSetId = 'learn'")
                                                   : QStringLiteral(" AND wordSetId != 'learn'"))
                                            + QStringLiteral(" AND language = ?2");
                    // A stage is not stored as such; an SQL function works it out from the group
                    // index and the phase. Rows for which it gives NULL drop out of the scan.
                    QStringList expected =
                        scannedValues(c, learn ? "tavlo_learn_stage(learnGroupIndex, curriculumPhaseId)" : "wordSetId",
                                      content, both);
                    // Learn rows without a group index are gathered under one entry, "unknown". It
                    // is appended after the sorted stages, so its place at the end of the menu is
                    // checked too.
                    if (learn
                        && c.fetchValue(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE profileId = ?1 AND "
                                                       "wpm > 0 AND COALESCE(cancelled, 0) = 0")
                                            + content + QStringLiteral(" AND learnGroupIndex IS NULL"),
                                        both)
                                   ->toInteger()
                               > 0)
                        expected << QStringLiteral("unknown");
                    EXPECT_EQ(s.distinctContentIds(c, mode, QString::fromLatin1(language)), expected);
                }
            }
            return 0;
        });
    };
    check("as built");

    // A new language, layout and stage; a deletion that takes the last row
    // of one (fr), and a sync batch with a cancelled row that adds nothing.
    SessionResult pl =
        fixtureResult({"P9", "default", 0, QTime(7, 0), "pl", "polish_214_pl", "pl_1k", 30, 30, 44, 90, 70, 1}, 90);
    ASSERT_TRUE(s.saveSession(pl));
    SessionResult stage = fixtureResult(
        {"L12", "default", 0, QTime(6, 0), "en", "colemak_en", "learn", 60, 60, 33, 95, 70, 2, 7, "letter_g7"}, 91);
    ASSERT_TRUE(s.saveSession(stage));
    // A stage the course lacks, at the final test's index: no stage's value.
    SessionResult outside = fixtureResult(
        {"L13", "default", 0, QTime(6, 30), "en", "qwerty_en", "learn", 60, 60, 33, 95, 70, 2, 16, "letter_g1000"}, 94);
    ASSERT_TRUE(s.saveSession(outside));
    check("after saves");
    // P8 is the last French row, so the language has to leave the menu with it. A list of values
    // that merely grew with each save would fail here.
    s.deleteSession(f.results.value(QStringLiteral("P8")).id);
    EXPECT_FALSE(f.read([&](Connection& c) { return s.distinctLanguages(c, std::nullopt); }).contains("fr"));
    check("after a deletion");
    SessionResult synced =
        fixtureResult({"P10", "default", -1, QTime(7, 0), "it", "italiano_it", "it_1k", 30, 30, 41, 90, 70, 1}, 92);
    SessionResult cancelled = fixtureResult({"X9", "default", -1, QTime(8, 0), "nl", "qwerty_nl", "nl_1k", 30, 30, 41,
                                             90, 70, 1, std::nullopt, nullptr, true},
                                            93);
    // Both rows arrive in one batch, so the menu has to judge them one by one: "it" must appear,
    // while "nl" stays out because its session was cancelled.
    s.batchInsertSessions({synced, cancelled}, 10);
    const QStringList languages = f.read([&](Connection& c) { return s.distinctLanguages(c, std::nullopt); });
    EXPECT_TRUE(languages.contains("it"));
    EXPECT_FALSE(languages.contains("nl"));
    check("after a sync batch");
}
