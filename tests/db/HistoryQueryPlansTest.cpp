// The history table's pages and filter menus read through indexes: the
// plans of every page query, and the menus' values against the rows.
#include "HistoryFixture.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// The plan's detail lines, one per step.
QStringList planOf(Connection& c, const SessionStore::PageStatement& page)
{
    QStringList steps;
    for (const Row& row : c.fetchAll(QStringLiteral("EXPLAIN QUERY PLAN ") + page.sql, page.arguments))
        steps << row.text(QStringLiteral("detail"));
    return steps;
}

QString pageIndexOf(SortColumn column)
{
    return QStringLiteral("idx_sessions_page_") + column.rawValue();
}

// The menus' values as a plain DISTINCT over the rows gives them.
QStringList scannedValues(Connection& c, const QString& column, const QString& condition, const StatementArguments& args)
{
    return c.fetchTexts(QStringLiteral("SELECT DISTINCT ") + column
                            + QStringLiteral(" FROM sessions WHERE profileId = ?1 AND wpm > 0 AND "
                                             "COALESCE(cancelled, 0) = 0")
                            + condition + QStringLiteral(" AND ") + column + QStringLiteral(" IS NOT NULL ORDER BY ")
                            + column,
                        args);
}

}  // namespace

TEST(HistoryQueryPlans, EveryPageWalksItsSortIndexWithoutASort)
{
    HistoryFixture f;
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
        {"practice word set and duration", SessionModeFilter::practice, QStringLiteral("en"), {},
         QStringLiteral("en_1k"), 60},
    };
    for (SortColumn column : SortColumn::allCases()) {
        for (bool ascending : {false, true}) {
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
    const QStringList plan = f.read([&](Connection& c) { return planOf(c, day); });
    EXPECT_TRUE(plan.first().contains(QLatin1String("idx_sessions_page_date (profileId=? AND date>? AND date<?)")))
        << plan.join(" | ").toStdString();
}

TEST(HistoryQueryPlans, TheNewIndexesComeToAnExistingHistory)
{
    // A history written under the previous schema, then migrated.
    StoreOnMemory old({}, QStringLiteral("v12_history_query_indexes"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(old.store->saveSession(resultAt(fixtureDay(-i), 50 + i)));
    DatabaseManager::makeMigrator(old.clock).migrate(*old.db);
    const QStringList indexes = old.db->read([](Connection& c) {
        return c.fetchTexts(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE "
                                           "'idx_sessions_page_%' OR name LIKE 'idx_sessions_menu_%' ORDER BY name"));
    });
    EXPECT_EQ(indexes, (QStringList{"idx_sessions_menu_content", "idx_sessions_menu_language",
                                    "idx_sessions_menu_layout", "idx_sessions_page_accuracy",
                                    "idx_sessions_page_consistency", "idx_sessions_page_date",
                                    "idx_sessions_page_duration", "idx_sessions_page_wpm"}));
    // The rows are all there, newest first, and the menus see them.
    const QList<SessionSummary> page = old.db->read([&](Connection& c) {
        return old.store->fetchFilteredSessions(c, {}, {}, {}, {}, {}, {}, false, SortColumn::date, 25, 0);
    });
    ASSERT_EQ(page.size(), 3);
    EXPECT_EQ(page[0].wpm, 50);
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
        old.store->setProfileId(QString::fromLatin1(session.profile));
        ASSERT_TRUE(old.store->saveSession(fixtureResult(session, number++))) << session.label;
    }
    old.store->setProfileId(QStringLiteral("default"));
    EXPECT_EQ(old.count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_sessions_learn_track'")), 0);
    DatabaseManager::makeMigrator(old.clock).migrate(*old.db);
    EXPECT_EQ(old.count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_sessions_learn_track'")), 1);

    HistoryFixture now;
    // The fixture damages one row's payloads after saving; so does this one.
    old.db->write([&](Connection& c) {
        c.execute(QStringLiteral("UPDATE sessions SET errorsByCharacter = ?, correctByCharacter = ?, "
                                 "avgTimeByCharacter = 'text', bigramTotal = ?, drilledLetters = ? WHERE id = ?"),
                  {QByteArray::fromHex("1f9d00ff"), QByteArray("[1,2]"), QByteArray("{\"ab\":\"x\"}"), QByteArray("{"),
                   now.id(QStringLiteral("L10"))});
    });
    const std::pair<const char*, const char*> tracks[] = {{"en", "qwerty_en"}, {"de", "qwertz_de"}, {"fr", "azerty_fr"}};
    for (const auto& [language, layout] : tracks) {
        SCOPED_TRACE(language);
        const QString lang = QString::fromLatin1(language);
        const QString layoutId = QString::fromLatin1(layout);
        const auto rows = old.store->fetchLearnRebuildSessions(lang, layoutId);
        EXPECT_EQ(rows, now.store->fetchLearnRebuildSessions(lang, layoutId));
        const auto stages = [&](StoreOnMemory& s) {
            return s.db->read([&](Connection& c) { return s.store->fetchTrackStageResults(c, lang, layoutId); });
        };
        EXPECT_EQ(stages(old), stages(now));
    }
    EXPECT_EQ(old.store->fetchLearnRebuildSessions(QStringLiteral("en"), QStringLiteral("qwerty_en")).size(), 8);
}

TEST(FilterMenuValues, EqualTheDistinctValuesOfTheRowsAfterEveryChange)
{
    HistoryFixture f;
    SessionStore& s = *f.store;
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        f.read([&](Connection& c) {
            const StatementArguments profile{QStringLiteral("default")};
            for (const std::optional<SessionModeFilter> mode :
                 {std::optional<SessionModeFilter>(), std::optional<SessionModeFilter>(SessionModeFilter::learn),
                  std::optional<SessionModeFilter>(SessionModeFilter::practice)}) {
                const QString condition = !mode ? QString()
                                          : *mode == SessionModeFilter::learn ? QStringLiteral(" AND wordSetId = 'learn'")
                                                                              : QStringLiteral(" AND wordSetId != 'learn'");
                EXPECT_EQ(s.distinctLanguages(c, mode), scannedValues(c, "language", condition, profile));
                EXPECT_EQ(s.distinctLayoutIds(c, mode, std::nullopt), scannedValues(c, "layoutId", condition, profile));
                for (const char* language : {"en", "de", "xx"}) {
                    SCOPED_TRACE(language);
                    const StatementArguments both{QStringLiteral("default"), QString::fromLatin1(language)};
                    const QString withLanguage = condition + QStringLiteral(" AND language = ?2");
                    EXPECT_EQ(s.distinctLayoutIds(c, mode, QString::fromLatin1(language)),
                              scannedValues(c, "layoutId", withLanguage, both));
                    const bool learn = mode && *mode == SessionModeFilter::learn;
                    const QString content = (learn ? QStringLiteral(" AND wordSetId = 'learn'")
                                                   : QStringLiteral(" AND wordSetId != 'learn'"))
                                            + QStringLiteral(" AND language = ?2");
                    QStringList expected =
                        scannedValues(c, learn ? "learnGroupIndex" : "wordSetId", content, both);
                    if (learn && c.fetchValue(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE profileId = ?1 AND "
                                                             "wpm > 0 AND COALESCE(cancelled, 0) = 0")
                                                  + content + QStringLiteral(" AND learnGroupIndex IS NULL"),
                                              both)
                                     ->toInteger() > 0)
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
    SessionResult pl = fixtureResult({"P9", "default", 0, QTime(7, 0), "pl", "polish_214_pl", "pl_1k", 30, 30, 44, 90,
                                      70, 1},
                                     90);
    ASSERT_TRUE(s.saveSession(pl));
    SessionResult stage = fixtureResult({"L12", "default", 0, QTime(6, 0), "en", "colemak_en", "learn", 60, 60, 33, 95,
                                         70, 2, 7, "letter_g7"},
                                        91);
    ASSERT_TRUE(s.saveSession(stage));
    check("after saves");
    s.deleteSession(f.results.value(QStringLiteral("P8")).id);
    EXPECT_FALSE(f.read([&](Connection& c) { return s.distinctLanguages(c, std::nullopt); }).contains("fr"));
    check("after a deletion");
    SessionResult synced = fixtureResult({"P10", "default", -1, QTime(7, 0), "it", "italiano_it", "it_1k", 30, 30,
                                          41, 90, 70, 1},
                                         92);
    SessionResult cancelled = fixtureResult({"X9", "default", -1, QTime(8, 0), "nl", "qwerty_nl", "nl_1k", 30, 30,
                                             41, 90, 70, 1, std::nullopt, nullptr, true},
                                            93);
    s.batchInsertSessions({synced, cancelled}, 10);
    const QStringList languages = f.read([&](Connection& c) { return s.distinctLanguages(c, std::nullopt); });
    EXPECT_TRUE(languages.contains("it"));
    EXPECT_FALSE(languages.contains("nl"));
    check("after a sync batch");
}
