/*
 * Checks what a session store returns from saved history: filtered and sorted pages, day totals,
 * time-window summaries, fetches by id, learn rebuild rows and distinct filter values. Most tests
 * build their own HistoryFixture, query it and compare labels such as "P2 P1", so an expected
 * string fixes both the members and the order. The two long-window tests fill a bare store in bulk
 * instead, to get past the sizes at which a read is split. Tests that damage a column or switch
 * the profile do so on their own fixture. The time zone is the exception: it belongs to the
 * process, so it must be set before a fixture turns its local times into UTC.
 */
#include "HistoryFixture.h"

#include "db/DatabaseError.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <time.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// The arguments of one fetchFilteredSessions call, with defaults for those a test leaves alone. An
// empty optional means no condition, which differs from an optional holding an empty string. By
// default a page is the newest 50 sessions.
struct PageQuery {
    std::optional<SessionModeFilter> mode;
    std::optional<QString> language;
    std::optional<QString> layoutId;
    std::optional<QString> lesson;
    std::optional<qint64> duration;
    std::optional<QDateTime> day;
    bool ascending = false;
    SortColumn sortColumn = SortColumn::date;
    qint64 limit = 50;
    qint64 offset = 0;

    // Like the other setters, this changes the object and returns a reference to it. A chain that
    // starts from a temporary PageQuery() must therefore be copied within the same expression, as
    // the case tables and the `PageQuery q = ...` lines do; a reference kept to it would dangle.
    PageQuery& withMode(SessionModeFilter m)
    {
        mode = m;
        return *this;
    }
    PageQuery& withLanguage(const char* v)
    {
        language = QString::fromLatin1(v);
        return *this;
    }
    PageQuery& withLayout(const char* v)
    {
        layoutId = QString::fromLatin1(v);
        return *this;
    }
    // Takes a stage number or "unknown" in learn mode and a word set id otherwise, so the same
    // text can select different rows depending on withMode.
    PageQuery& withLesson(const QString& v)
    {
        lesson = v;
        return *this;
    }
    PageQuery& withDuration(qint64 v)
    {
        duration = v;
        return *this;
    }
    PageQuery& withDay(const QDateTime& v)
    {
        day = v;
        return *this;
    }
    // Sets column and direction together, so a query can be reused for another order without
    // keeping half of the previous one.
    PageQuery& sortedBy(SortColumn column, bool up)
    {
        sortColumn = column;
        ascending = up;
        return *this;
    }
    PageQuery& window(qint64 size, qint64 start)
    {
        limit = size;
        offset = start;
        return *this;
    }
};

// Runs the query inside a read on the database's connection and turns the rows into labels once
// the read has returned. A row the fixture does not know would show as "?".
QString page(HistoryFixture& f, const PageQuery& q)
{
    return f.labelsOf(f.read([&](Connection& c) {
        return f.store->fetchFilteredSessions(c, q.mode, q.language, q.layoutId, q.lesson, q.duration, q.day,
                                              q.ascending, q.sortColumn, q.limit, q.offset);
    }));
}

const SessionModeFilter kLearn = SessionModeFilter::learn;
const SessionModeFilter kPractice = SessionModeFilter::practice;
const QString kAllLearn = QStringLiteral("L6 L5 L3 L2 L9 L1 L4 L7 L8 L10");

// The last completed session of a local day is in the day, the first of the
// next day is not; cancelled and zero-speed sessions count nowhere.
void expectDayBoundaries(HistoryFixture& f)
{
    // Only the day is set here, so both modes are eligible. The day's one learn row, X3, has to
    // drop out because it is cancelled, not because of a mode filter.
    PageQuery q;
    q.day = fixtureDay(0);
    EXPECT_EQ(page(f, q), "P4 P3 P2 P1");
    // The instant only names a local day: midnight and 15:00 must give the same page. The next
    // check does the same with the last second of day 1.
    q.day = fixtureDay(0, QTime(0, 0));
    EXPECT_EQ(page(f, q), "P4 P3 P2 P1");
    q.day = fixtureDay(1, QTime(23, 59, 59));
    EXPECT_EQ(page(f, q), "P5");
    EXPECT_EQ(f.read([&](Connection& c) { return f.store->sessionCountOnDay(c, fixtureDay(0)); }), 4);
    // P1 and P2 last 60 s each, P3 and P4 30 s each: 180. The 30 s of the cancelled X3 would make
    // it 210.
    EXPECT_EQ(f.read([&](Connection& c) { return f.store->totalTimeOnDay(c, fixtureDay(0)); }), 180.0);
    // Day 2 holds X1, cancelled, and X2, at zero speed, so rows exist on that day but none of them
    // counts.
    EXPECT_EQ(f.read([&](Connection& c) { return f.store->sessionCountOnDay(c, fixtureDay(2)); }), 0);
}

}  // namespace

// The lesson filter depends on the mode. In learn mode a number selects a stage, "unknown" selects
// rows that have neither index nor phase, and text that does not parse adds no condition, so the
// full learn list comes back. Without learn mode the text is compared as a word set id, which is
// why "3" finds nothing there.
TEST(HistoryQueries, FilteredPagesFollowEveryFilterInOrder)
{
    HistoryFixture f;
    struct Case {
        const char* name;
        PageQuery query;
        const char* expected;
    };
    const auto q = [] { return PageQuery(); };
    // In the "all together" case the day leaves P1 to P4, the word set en_1k drops P4, and the 60
    // s limit drops P3, so P2 and P1 remain, newest first. Each filter also has a case of its own,
    // so a failure there points at the filter responsible.
    const Case cases[] = {
        {"no filter: completed sessions of the profile", q(), "P5 P4 P3 P2 P1 P6 L6 L5 P7 P8 L3 L2 L9 L1 L4 L7 L8 L10"},
        {"learn", q().withMode(kLearn), "L6 L5 L3 L2 L9 L1 L4 L7 L8 L10"},
        {"practice", q().withMode(kPractice), "P5 P4 P3 P2 P1 P6 P7 P8"},
        {"language", q().withLanguage("de"), "P6 L9"},
        {"layout", q().withLayout("dvorak_en"), "P7"},
        {"learn, lesson unknown", q().withMode(kLearn).withLesson("unknown"), "L8"},
        // L6's index is 3, its phase id the capitals stage's: the phase decides.
        {"learn, lesson 3", q().withMode(kLearn).withLesson("3"), "L3 L2 L4"},
        {"learn, lesson +3", q().withMode(kLearn).withLesson("+3"), "L3 L2 L4"},
        {"learn, lesson 11", q().withMode(kLearn).withLesson("11"), "L6 L5 L7"},
        {"learn, lesson x: no condition", q().withMode(kLearn).withLesson("x"), "L6 L5 L3 L2 L9 L1 L4 L7 L8 L10"},
        {"learn, lesson ' 3' is no number", q().withMode(kLearn).withLesson(" 3"), "L6 L5 L3 L2 L9 L1 L4 L7 L8 L10"},
        {"learn, empty lesson", q().withMode(kLearn).withLesson(""), "L6 L5 L3 L2 L9 L1 L4 L7 L8 L10"},
        {"practice, word set", q().withMode(kPractice).withLesson("en_200"), "P5 P4"},
        {"no mode, word set", q().withLesson("en_200"), "P5 P4"},
        {"no mode, a number is a word set", q().withLesson("3"), ""},
        {"duration is the time limit", q().withDuration(30), "P5 P4 P3 P8"},
        {"all together",
         q().withMode(kPractice)
             .withLanguage("en")
             .withLayout("qwerty_en")
             .withLesson("en_1k")
             .withDuration(60)
             .withDay(fixtureDay(0)),
         "P2 P1"},
        {"offset past the end", q().window(25, 100), ""},
        {"limit and offset", q().window(3, 2), "P3 P2 P1"},
    };
    // The cases only read, so they can share one fixture; the trace names the case that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(page(f, c.query), QString::fromLatin1(c.expected));
    }
}

// Practice sessions in English: P1 60 wpm 95 % 80 60 s, P2 70/97/85/60 s,
// P3 70/93/75/30 s, P4 55/91/70/30 s, P5 65/96/88/30 s, P7 45/92/78/75.5 s
// (no time limit). Ties follow the id, against the direction of the page:
// ascending ids on a descending page, descending ids on an ascending one.
TEST(HistoryQueries, EachSortColumnInBothDirections)
{
    HistoryFixture f;
    struct Case {
        SortColumn column;
        const char* ascending;
        const char* descending;
    };
    // Three rows are enough to reach the ties. Ascending by duration, P3, P4 and P5 share 30 s and
    // come as P5 P4 P3; descending, P7 leads with 75.5 s and P1 precedes P2 at 60 s.
    const Case cases[] = {
        {SortColumn::date, "P7 P1 P2", "P5 P4 P3"},     {SortColumn::wpm, "P7 P4 P1", "P2 P3 P5"},
        {SortColumn::accuracy, "P4 P7 P3", "P2 P5 P1"}, {SortColumn::consistency, "P4 P3 P7", "P5 P2 P1"},
        {SortColumn::duration, "P5 P4 P3", "P7 P1 P2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column.rawValue().toStdString());
        PageQuery q = PageQuery().withMode(kPractice).withLanguage("en").window(3, 0);
        // sortedBy changes q itself. The second call overwrites both column and direction, while
        // the filters and the window of three stay.
        EXPECT_EQ(page(f, q.sortedBy(c.column, true)), QString::fromLatin1(c.ascending));
        EXPECT_EQ(page(f, q.sortedBy(c.column, false)), QString::fromLatin1(c.descending));
    }
}

TEST(HistoryQueries, EqualSortValuesKeepOneOrderAcrossPages)
{
    HistoryFixture f;
    // P2 and P3 share 70 wpm and P3 was stored last: each page of one row
    // must still agree with the whole list.
    for (const bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        PageQuery q = PageQuery().withMode(kPractice).withLanguage("en").sortedBy(SortColumn::wpm, ascending);
        // Read before window() changes q below, while the limit is still 50, so this is the
        // complete list of six that the single-row pages are measured against.
        const QString whole = page(f, q);
        QStringList paged;
        for (qint64 start = 0; start < 6; ++start)
            paged.append(page(f, q.window(1, start)));
        // If the order of P2 and P3 were left open, two separate reads could place them
        // differently, and one would appear on two pages while the other was missing.
        EXPECT_EQ(paged.join(QLatin1Char(' ')), whole);
        EXPECT_EQ(whole, ascending ? "P7 P4 P1 P5 P3 P2" : "P2 P3 P5 P1 P4 P7");
    }
}

TEST(HistoryQueries, DayBoundaryEastOfUtc)
{
    // This test does not set the zone, so it has to come from the environment. It also has to run
    // before the New York test, which changes the zone of the whole process. In Tokyo P4 at 23:59
    // is 14:59 UTC and P5 at 0:00 is 15:00 UTC on the same UTC date, so grouping by UTC day would
    // put P5 into day 0.
    ASSERT_EQ(fixtureDay(0).toLocalTime().offsetFromUtc(), 9 * 3600) << "test needs TZ=Asia/Tokyo";
    HistoryFixture f;
    expectDayBoundaries(f);
}

TEST(HistoryQueries, DayBoundaryWestOfUtc)
{
    // Must come before the fixture is built, since fixtureDate converts local times with the zone
    // then in force. Nothing sets it back, so tests that run later in this process also see New
    // York.
    qputenv("TZ", "America/New_York");
    tzset();
    // Early March is still standard time there, hence five hours. P4 at 23:59 is then 04:59 UTC on
    // the next date, so grouping by UTC day would lose it from day 0.
    ASSERT_EQ(fixtureDay(0).toLocalTime().offsetFromUtc(), -5 * 3600) << "the local zone must follow TZ";
    HistoryFixture f;
    expectDayBoundaries(f);
}

TEST(HistoryQueries, SummariesOfAHalfOpenWindowNewestFirst)
{
    HistoryFixture f;
    // P2 is exactly at `from`, P4 exactly at `to`; X3 between is cancelled.
    EXPECT_EQ(f.labelsOf(f.store->fetchSummaries(f.date("P2"), f.date("P4"))), "P3 P2");
    // A window whose ends are equal is empty even though P2 lies exactly on them, and one whose
    // ends are reversed is empty too, not an error.
    EXPECT_EQ(f.labelsOf(f.store->fetchSummaries(f.date("P2"), f.date("P2"))), "");
    EXPECT_EQ(f.labelsOf(f.store->fetchSummaries(f.date("P4"), f.date("P2"))), "");

    // One second is enough to hold L10 alone, the session whose payloads the fixture damaged after
    // saving.
    const auto summaries = f.store->fetchSummaries(f.date("L10"), f.date("L10").addSecs(1));
    ASSERT_EQ(summaries.size(), 1);
    EXPECT_TRUE(summaries.front().errorsByCharacter.isEmpty()) << "damaged payloads read as empty";
    EXPECT_TRUE(summaries.front().drilledLetters.isEmpty());
    EXPECT_EQ(summaries.front().profileId, "default");
    // Index 0 is a real stage and must not be read as a missing index.
    EXPECT_EQ(summaries.front().learnGroupIndex, 0);

    // Damage to the id is treated differently from a damaged payload: there is no empty value to
    // fall back on, so the whole fetch throws although P2 in the same window is intact. The window
    // still covers P3, because f.date reads the results kept in memory.
    f.setColumn(QStringLiteral("P3"), QStringLiteral("id"), QStringLiteral("not-a-uuid"));
    try {
        f.store->fetchSummaries(f.date("P2"), f.date("P4"));
        ADD_FAILURE() << "a row without a UUID must end the fetch";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), "Invalid UUID: not-a-uuid");
    }
}

TEST(HistoryQueries, SummaryFiguresAreTheSummariesWithoutTheirMaps)
{
    HistoryFixture f;
    const QDateTime from = fixtureDay(-30);
    const QDateTime to = fixtureDay(30);
    const QList<SessionSummary> full = f.store->fetchSummaries(from, to);
    const QList<SessionSummary> figures = f.store->fetchSummaryFigures(from, to);
    // Asserted first because the loop below compares the two lists index by index.
    ASSERT_EQ(f.labelsOf(figures), f.labelsOf(full));
    ASSERT_FALSE(full.isEmpty());
    // Guards against an empty comparison: if no full summary carried a map, clearing the maps
    // would prove nothing about what the figures leave out.
    bool someMaps = false;
    for (qsizetype i = 0; i < full.size(); ++i) {
        // A copy of the full summary with its five map and list fields cleared. Everything else
        // has to match exactly, so a figure read from the wrong column shows up here.
        SessionSummary expected = full.at(i);
        someMaps = someMaps || !expected.errorsByCharacter.isEmpty() || !expected.drilledLetters.isEmpty();
        expected.errorsByCharacter.clear();
        expected.correctByCharacter.clear();
        expected.drilledLetters.clear();
        expected.firstErrorOrder.clear();
        expected.topTypoChips.clear();
        EXPECT_EQ(figures.at(i), expected) << f.labels.value(expected.id).toStdString();
    }
    EXPECT_TRUE(someMaps) << "the fixture's summaries carry maps the figures leave out";
    EXPECT_EQ(f.labelsOf(f.store->fetchSummaryFigures(f.date("P2"), f.date("P4"))), "P3 P2");
}

TEST(HistoryQueries, SummariesOfALongWindowDecodeInParallelInOrder)
{
    // More rows than one decoding chunk, so several threads decode them.
    StoreOnMemory s;
    QList<SessionResult> results;
    const QDateTime start = fixtureDay(-400);
    // One session an hour gives 600 distinct dates over 25 days, so newest first has no ties and
    // row i can be checked against a known result.
    for (int i = 0; i < 600; ++i) {
        SessionResult r = resultAt(start.addSecs(i * 3'600LL), 20 + i % 50);
        r.wpmHistory.clear();
        r.rawHistory.clear();
        r.errorHistory.clear();
        r.errorsByCharacter = {{QStringLiteral("a"), 1 + i % 3}, {QStringLiteral("b"), 2}};
        // The letter b is missed first and a second, the reverse of their order in the map above.
        // Counts do not give it away either: a has 1, 2 or 3 errors against two for b. An order of
        // b, a can thus only come from the history.
        r.errorsByCharacterHistory = {{{QStringLiteral("b"), 1}}, {{QStringLiteral("a"), 1}}};
        results.append(r);
    }
    s.store->batchInsertSessions(results, 500);
    const QList<SessionSummary> summaries = s.store->fetchSummaries(start, start.addYears(1));
    ASSERT_EQ(summaries.size(), results.size());
    for (qsizetype i = 0; i < summaries.size(); ++i) {
        const SessionResult& r = results.at(results.size() - 1 - i);  // newest first
        ASSERT_EQ(summaries.at(i).id, r.id) << i;
        EXPECT_EQ(summaries.at(i).wpm, r.wpm);
        EXPECT_EQ(summaries.at(i).firstErrorOrder, (QStringList{"b", "a"}));
    }

    // Two rows that do not decode, in different chunks: the read fails with
    // the first one's error, as a read one row after another did.
    const auto breakId = [&](qsizetype newestFirstIndex, const QString& text) {
        s.db->write([&](Connection& c) {
            c.execute(QStringLiteral("UPDATE sessions SET id = ? WHERE id = ?"),
                      {text, results.at(results.size() - 1 - newestFirstIndex).id});
        });
    };
    // Counted newest first, index 550 is results[49] and index 100 is results[499]. The error must
    // be the one nearer the start of the list, whichever chunk finishes decoding first.
    breakId(550, QStringLiteral("late-row"));
    breakId(100, QStringLiteral("early-row"));
    try {
        s.store->fetchSummaries(start, start.addYears(1));
        ADD_FAILURE() << "a row without a UUID must end the fetch";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), "Invalid UUID: early-row");
    }
}

TEST(HistoryQueries, TheFiguresOfALongWindowAreReadInSpansThatMeet)
{
    // A year's window read in eight spans: rows on each inner bound and a
    // millisecond either side, three at one instant on a bound, at the
    // window's first and last millisecond, and just outside it.
    StoreOnMemory s;
    const QDateTime from = fixtureDay(-400);
    const QDateTime to = from.addDays(365);
    // 365 days divide by eight without remainder, 3,942,000,000 ms a span, so the bounds computed
    // below carry no rounding.
    const qint64 step = from.msecsTo(to) / 8;
    QList<QDateTime> dates{from, to.addMSecs(-1), from.addMSecs(-1), to};
    for (int k = 1; k < 8; ++k) {
        // A row on a bound must be read by exactly one of the two spans that meet there. Reading
        // it twice or not at all changes the count; the neighbours one millisecond away catch a
        // bound that is slightly off.
        const QDateTime bound = from.addMSecs(step * k);
        dates << bound << bound.addMSecs(-1) << bound.addMSecs(1);
        if (k == 4)
            dates << bound << bound;
    }
    QList<SessionResult> results;
    for (qsizetype i = 0; i < dates.size(); ++i)
        results.append(resultAt(dates.at(i), 30 + i));
    s.store->batchInsertSessions(results, 500);

    // Zero stands for the plain store without a limit. Newest first, the first three rows lie at
    // or after the last inner bound and each of the next two spans adds three, so a limit of 5
    // ends inside a span and 9 ends with one. Neither cuts through the three rows sharing an
    // instant, where the choice of rows would be open.
    for (qint64 limit : {qint64(0), qint64(5), qint64(9)}) {
        SCOPED_TRACE(limit);
        const auto store = limit ? s.storeWith(limit) : nullptr;
        const SessionStore& read = store ? *store : *s.store;
        const QList<SessionSummary> figures = read.fetchSummaryFigures(from, to);
        // There are 27 dates: four at the ends, three around each of seven bounds and two extra on
        // the middle one. The row a millisecond before `from` and the one exactly at `to` are
        // outside, leaving 25.
        EXPECT_EQ(figures.size(), limit ? limit : dates.size() - 2);
        for (qsizetype i = 1; i < figures.size(); ++i)
            EXPECT_GE(figures.at(i - 1).date, figures.at(i).date);
        // The whole window in one read gives the same rows.
        EXPECT_EQ(idsByDateThenId(figures), idsByDateThenId(read.fetchSummaries(from, to)));
    }
}

TEST(HistoryQueries, SessionsByIdIncludeUnfinishedOnesOfTheProfileOnly)
{
    HistoryFixture f;
    // value() returns a copy; binding it to a const reference keeps that copy alive to the end of
    // the test.
    const SessionResult& cancelled = f.results.value(QStringLiteral("X1"));
    EXPECT_EQ(f.store->fetchSession(cancelled.id), cancelled);
    EXPECT_EQ(f.store->fetchSession(f.id("X2"))->wpm, 0);
    EXPECT_EQ(f.store->fetchSession(f.id("O1")), std::nullopt) << "another profile's session";
    EXPECT_EQ(f.store->fetchSession(QUuid::createUuid()), std::nullopt);

    const QUuid missing = QUuid::createUuid();
    // The result follows the order of the ids asked for, not the dates, and an unknown id is
    // skipped without leaving a gap. X1 shows that cancelled sessions are included, unlike on the
    // pages.
    EXPECT_EQ(f.labelsOf(f.store->fetchSessions({f.id("P2"), missing, f.id("X1"), f.id("P1")})), "P2 X1 P1");
    EXPECT_TRUE(f.store->fetchSessions({}).isEmpty());

    // Text in a numeric column makes P1's row undecodable. Fetching P1 throws, while fetching only
    // P2 still works: a damaged row harms only the reads that ask for it.
    f.setColumn(QStringLiteral("P1"), QStringLiteral("rawWpm"), QStringLiteral("fast"));
    EXPECT_THROW(f.store->fetchSession(f.id("P1")), RowDecodingError);
    EXPECT_EQ(f.labelsOf(f.store->fetchSessions({f.id("P2")})), "P2");
}

// A read that fails must not pass for a history without those sessions: the
// caller gets the error, never an empty list or a part of the list.
TEST(HistoryReadErrors, FetchingSessionsByIdThrowsWhatTheReadThrew)
{
    HistoryFixture f;
    f.setColumn(QStringLiteral("P1"), QStringLiteral("rawWpm"), QStringLiteral("fast"));
    // P2 is intact and asked for first, yet it must not be returned alone.
    EXPECT_THROW(f.store->fetchSessions({f.id("P2"), f.id("P1")}), RowDecodingError);

    // Here the statement itself fails rather than the decoding of a row, so the other kind of
    // failure is covered as well.
    f.db->write([](Connection& c) { c.execute(QStringLiteral("ALTER TABLE sessions RENAME TO sessions_gone")); });
    EXPECT_THROW(f.store->fetchSessions({f.id("P2")}), DatabaseError);
}

TEST(HistoryQueries, LearnRebuildRowsOldestFirstWithDamagedPayloadsEmpty)
{
    HistoryFixture f;
    const auto rows = f.store->fetchLearnRebuildSessions(QStringLiteral("en"), QStringLiteral("qwerty_en"));
    // L10 L7 L4 L1 L2 L3 L5 L6 by date; L8 has no stage, L9 is German, X3
    // cancelled, X4 at zero speed, O2 another profile's.
    QList<qint64> speeds;
    // Speeds stand in for labels here: the profile's ten learn sessions L1 to L10 all have
    // different ones, so the list shows both which rows came back and their order.
    for (const auto& row : rows)
        speeds.append(row.wpm);
    EXPECT_EQ(speeds, (QList<qint64>{18, 38, 25, 20, 30, 35, 40, 42}));

    const SessionResult& l4 = f.results.value(QStringLiteral("L4"));
    // L4 is the row of the old kind, with an index but no phase id. The phase must stay empty
    // rather than be derived from index 3.
    SessionStore::LearnRebuildSession legacy{3,
                                             std::nullopt,
                                             25,
                                             88.5,
                                             14,
                                             l4.correctByCharacter,
                                             l4.errorsByCharacter,
                                             l4.avgTimeByCharacter,
                                             l4.bigramCorrect,
                                             l4.bigramTotal,
                                             l4.bigramAvgMs};
    EXPECT_EQ(rows.at(2), legacy);
    // Index 2 is L4 and index 7 is L6. L6 carries index 3 together with the capitals phase, and
    // both come back as stored; the rebuild read does not settle the conflict as the lesson filter
    // does.
    EXPECT_EQ(rows.at(7).curriculumPhaseId, "phase_capitals");
    EXPECT_EQ(rows.at(7).learnGroupIndex, 3);

    const auto& damaged = rows.at(0);
    EXPECT_TRUE(damaged.errorsByCharacter.isEmpty());
    EXPECT_TRUE(damaged.correctByCharacter.isEmpty());
    EXPECT_TRUE(damaged.avgTimeByCharacter.isEmpty());
    EXPECT_TRUE(damaged.bigramTotal.isEmpty());
    // L4 can serve as the reference because fixtureResult gives every session the same bigram
    // maps, and the fixture left this column of L10 alone.
    EXPECT_EQ(damaged.bigramCorrect, l4.bigramCorrect) << "only the damaged columns fall back";

    EXPECT_TRUE(f.store->fetchLearnRebuildSessions(QStringLiteral("en"), QStringLiteral("dvorak_en")).isEmpty());
}

TEST(HistoryQueries, DistinctFilterValues)
{
    HistoryFixture f;
    const auto en = std::optional<QString>(QStringLiteral("en"));
    const auto de = std::optional<QString>(QStringLiteral("de"));
    struct Case {
        const char* name;
        std::function<QStringList(Connection&)> query;
        QStringList expected;
    };
    SessionStore& s = *f.store;
    // Values used only by the "second" profile, such as "es", must not appear. Stage 11 after 3
    // shows numeric order, as text would sort it before. L8, with neither index nor phase,
    // supplies "unknown", and without a mode the learn rows' word set "learn" is left out.
    const Case cases[] = {
        {"languages", [&](Connection& c) { return s.distinctLanguages(c, std::nullopt); }, {"de", "en", "fr"}},
        {"learn languages", [&](Connection& c) { return s.distinctLanguages(c, kLearn); }, {"de", "en"}},
        {"layouts",
         [&](Connection& c) { return s.distinctLayoutIds(c, std::nullopt, std::nullopt); },
         {"azerty_fr", "dvorak_en", "qwerty_en", "qwertz_de"}},
        {"English practice layouts",
         [&](Connection& c) { return s.distinctLayoutIds(c, kPractice, en); },
         {"dvorak_en", "qwerty_en"}},
        {"learn stages: numeric order, unknown last",
         [&](Connection& c) { return s.distinctContentIds(c, kLearn, std::nullopt); },
         {"0", "1", "3", "11", "unknown"}},
        {"German learn stages", [&](Connection& c) { return s.distinctContentIds(c, kLearn, de); }, {"1"}},
        {"no mode: practice word sets only",
         [&](Connection& c) { return s.distinctContentIds(c, std::nullopt, std::nullopt); },
         {"custom_ABCD", "de_1k", "en_1k", "en_200", "fr_1k"}},
        {"English practice word sets",
         [&](Connection& c) { return s.distinctContentIds(c, kPractice, en); },
         {"custom_ABCD", "en_1k", "en_200"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.read(c.query), c.expected);
    }

    // Byte order: upper case before lower case, never a locale's order.
    ASSERT_TRUE(f.store->saveSession(
        fixtureResult({"P9", "default", 0, QTime(8, 0), "en", "qwerty_en", "Zed", 60, 60, 30, 90, 70, 1}, 99)));
    // "Z" is byte 0x5A and "c" is 0x63, so "Zed" comes first; an order that ignores case would put
    // it last. The extra session was saved as number 99, clear of the fixture's own ids.
    EXPECT_EQ(f.read([&](Connection& c) { return s.distinctContentIds(c, kPractice, en); }),
              (QStringList{"Zed", "custom_ABCD", "en_1k", "en_200"}));
}

TEST(HistoryQueries, AProfileWithoutSessionsHasEmptyHistory)
{
    HistoryFixture f;
    // Only the store's profile changes; the fixture's sessions stay in the database. Empty results
    // therefore show that each query filters by profile, including the fetches of P1 by its id.
    f.store->setProfileId(QStringLiteral("nobody"));
    EXPECT_EQ(page(f, {}), "");
    EXPECT_TRUE(f.store->fetchSummaries(fixtureDay(-30), fixtureDay(30)).isEmpty());
    EXPECT_EQ(f.store->fetchSession(f.id("P1")), std::nullopt);
    EXPECT_TRUE(f.store->fetchSessions({f.id("P1")}).isEmpty());
    EXPECT_TRUE(f.store->fetchLearnRebuildSessions(QStringLiteral("en"), QStringLiteral("qwerty_en")).isEmpty());
    f.read([&](Connection& c) {
        EXPECT_TRUE(f.store->distinctLanguages(c, std::nullopt).isEmpty());
        EXPECT_TRUE(f.store->distinctLayoutIds(c, std::nullopt, std::nullopt).isEmpty());
        EXPECT_TRUE(f.store->distinctContentIds(c, kLearn, std::nullopt).isEmpty());
        EXPECT_TRUE(f.store->distinctContentIds(c, std::nullopt, std::nullopt).isEmpty());
    });
}
