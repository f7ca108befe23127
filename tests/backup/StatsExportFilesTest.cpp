/*
 * Checks the bytes of the CSV and JSON stats exports and the rules behind them. A session's
 * per-character counts become key rows, plus shift and option rows where its layout has a modifier
 * map. CSV then writes one line per key row with the session's columns repeated, while JSON nests
 * the rows under the session and adds a scope. The tests start from one worked example and change
 * the fields they need. They cover quoting, rounding, overflow, locale, sorting, time zones,
 * streaming and how modifier maps are built from a layout.
 */
#include "backup/StatsExportBuilder.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "platform/Files.h"
#include "platform/ResourceLocator.h"

#include "support/SourcePaths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace tavlo {
namespace {

namespace SEB = StatsExportBuilder;

// The text names no zone and would be read as local time. Setting the spec keeps the clock reading
// and only relabels it, so 09:26:53 stays 09:26:53 in UTC and is not shifted from Tokyo time.
QDateTime utcDate(const char* iso)
{
    QDateTime date = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    date.setTimeSpec(Qt::UTC);
    return date;
}

// The worked example: key "a" typed 40 times right and twice wrong.
SessionResult exampleExportSession()
{
    SessionResult s;
    s.id = QUuid(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
    s.date = utcDate("2025-03-14T09:26:53");
    s.wordSetId = QStringLiteral("en_200");
    s.language = QStringLiteral("en");
    s.layoutId = QStringLiteral("qwerty_en");
    s.wpm = 62;
    s.rawWpm = 65;
    s.cpm = 310;
    // The fractions here are chosen to show rounding: 97.46 is written as 97.5, 81.04 as 81.0, a
    // duration of 30.4 as 30 and a key time of 187.6 as 188.
    s.accuracy = 97.46;
    s.consistency = 81.04;
    s.incorrectChars = 8;
    s.duration = 30.4;
    s.targetDuration = 30;
    s.correctByCharacter = {{"a", 40}};
    s.errorsByCharacter = {{"a", 2}};
    s.avgTimeByCharacter = {{"a", 187.6}};
    return s;
}

// The from and to dates are the earliest and latest of the sessions, in whatever order they come.
// An empty list leaves both absent.
StatsExportScope exampleExportScope(const QList<SessionResult>& sessions)
{
    StatsExportScope scope;
    scope.mode = StatsExportMode::practice;
    scope.language = QStringLiteral("en");
    scope.layoutId = QStringLiteral("qwerty_en");
    scope.wordSetId = QStringLiteral("en_200");
    scope.periodKey = QStringLiteral("week");
    for (const SessionResult& s : sessions) {
        scope.sessionIds.append(s.id);
        if (!scope.from || s.date < *scope.from)
            scope.from = s.date;
        if (!scope.to || s.date > *scope.to)
            scope.to = s.date;
    }
    return scope;
}

// Splitting text that ends in a line feed gives one empty last piece, which is checked and dropped
// here. A line feed inside a quoted field would be split too, so this suits only rows without one.
QStringList csvLines(const QByteArray& bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    EXPECT_EQ(lines.takeLast(), QString()) << "every line ends in a line feed";
    return lines;
}

// "key typed errors accuracy avgMs" per row, "-" for an absent time.
QString rowsText(const QList<SEB::KeyRow>& rows)
{
    QStringList out;
    for (const SEB::KeyRow& r : rows) {
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(r.key)
                   .arg(r.typed)
                   .arg(r.errors)
                   .arg(r.accuracy)
                   .arg(r.avgMs ? QString::number(*r.avgMs) : QStringLiteral("-"));
    }
    return out.join(QStringLiteral(" | "));
}

// The first thirteen columns describe the session and repeat on each of its lines. The last five
// describe one key and are empty when the session has no key rows.
const char kExportHeader[] = "date,wordSet,language,layout,wpm,rawWpm,cpm,accuracy,consistency,typos,durationSeconds,"
                             "targetDurationSeconds,stars,key,keyTyped,keyErrors,keyAccuracy,keyAvgMs";

}  // namespace

TEST(StatsExportFiles, WorkedExampleGivesTheGoldenCsvLineAndJsonDocument)
{
    const QList<SessionResult> sessions = {exampleExportSession()};
    const auto csv = SEB::csv(sessions, {});
    ASSERT_TRUE(csv);
    // The key's figures are derived: 40 right and 2 wrong make 42 typed, and 40 / 42 is 95.238
    // percent, written as 95.2.
    EXPECT_EQ(
        csvLines(*csv),
        (QStringList{kExportHeader,
                     "2025-03-14T09:26:53Z,en_200,en,qwerty_en,62,65,310,97.5,81.0,8,30,30,4.0,a,42,2,95.2,188"}));
    // The CSV must start with the header itself, with no UTF-8 byte order mark before it.
    EXPECT_FALSE(csv->startsWith("\xEF\xBB\xBF"));

    const auto json = SEB::json(sessions, exampleExportScope(sessions), 7, {}, utcDate("2025-03-14T10:00:00.750"));
    ASSERT_TRUE(json);
    QFile golden(test::dataPath(QStringLiteral("stats-export-example.json")));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(*json), QString::fromUtf8(golden.readAll()));
}

TEST(StatsExportFiles, CsvFieldsQuoteAndDisarmFormulas)
{
    struct Case {
        const char* field;
        const char* written;
    };
    // A comma, a quote, a line feed, a carriage return or a lone space makes the field quoted,
    // while two spaces or a tab do not. A leading =, -, + or @ gets an apostrophe first and
    // quoting comes after, so "=x,y" has the apostrophe inside its quotes. A quote within a field
    // is doubled, which turns one quote into four characters.
    const Case cases[] = {
        {" ", "\" \""},
        {"\"", "\"\"\"\""},
        {",", "\",\""},
        {"\n", "\"\n\""},
        {"\r", "\"\r\""},
        {"\t", "\t"},
        {"  ", "  "},
        {"=", "'="},
        {"-", "'-"},
        {"+", "'+"},
        {"@", "'@"},
        {"=x,y", "\"'=x,y\""},
        {"na\xC3\xAFve", "na\xC3\xAFve"},
        {"en_200", "en_200"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(SEB::csvField(QString::fromUtf8(c.field)), QString::fromUtf8(c.written));
    }

    // The key column goes through the same rule; the JSON key stays as typed.
    SessionResult s = exampleExportSession();
    s.correctByCharacter = {{" ", 3}, {"=", 1}};
    s.errorsByCharacter = {};
    s.avgTimeByCharacter = {};
    // The space sorts before "=", which fixes the two line numbers below. Both lines end in a
    // comma because the key has no time and its last column stays empty.
    const QStringList lines = csvLines(*SEB::csv({s}, {}));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].endsWith(",\" \",3,0,100.0,")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(",'=,1,0,100.0,")) << lines[2].toStdString();
    const QByteArray json = *SEB::json({s}, exampleExportScope({s}), 1, {}, s.date);
    EXPECT_TRUE(json.contains("\"key\" : \" \"")) << json.constData();
    EXPECT_TRUE(json.contains("\"key\" : \"=\"")) << json.constData();
}

TEST(StatsExportFiles, ModifierRowsAggregateEachLayoutsSets)
{
    LayoutModifierMaps maps;
    // The first set holds the characters typed with Shift, the second those typed with Option.
    maps.insert(QStringLiteral("mod_test"), LayoutModifierMap{{"A", "B", "Q"}, {"@", "\xE2\x82\xAC"}});
    maps.insert(QStringLiteral("other_test"), LayoutModifierMap{{"a"}, {}});

    SessionResult s;
    s.layoutId = QStringLiteral("mod_test");
    // A: 8 of 10 at 100 ms, B: 1 of 2 at 400 ms; Q never typed; @ typed
    // without a time; € never typed.
    s.correctByCharacter = {{"A", 8}, {"B", 1}, {"a", 5}, {"@", 2}};
    s.errorsByCharacter = {{"A", 2}, {"B", 1}};
    // Q has a time but no counts, so it must give no row of its own and add no weight to the shift
    // average.
    s.avgTimeByCharacter = {{"A", 100}, {"B", 400}, {"a", 90}, {"Q", 1000}};

    struct Case {
        const char* name;
        QString layoutId;
        const char* rows;
    };
    const Case cases[] = {
        // Shift's time is (100 × 10 + 400 × 2) / 12 = 150; option has
        // counts but no time; both follow the letters.
        {"own map", "mod_test",
         "@ 2 0 100 - | A 10 2 80 100 | B 2 1 50 400 | a 5 0 100 90 | shift 12 3 75 150 | option 2 0 100 -"},
        // The other layout's map: "a" is its only shifted character; no
        // option row, since nothing of an empty set was typed.
        {"other map", "other_test", "@ 2 0 100 - | A 10 2 80 100 | B 2 1 50 400 | a 5 0 100 90 | shift 5 0 100 90"},
        {"no map", "unknown_test", "@ 2 0 100 - | A 10 2 80 100 | B 2 1 50 400 | a 5 0 100 90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows are built with the map of the session's own layout, so changing the id alone
        // changes the modifier rows. The letter rows are the same in all three cases.
        s.layoutId = c.layoutId;
        EXPECT_EQ(rowsText(SEB::keyRows(s, maps)), QString::fromUtf8(c.rows));
    }

    // A set whose characters were never typed gives no row at all.
    SessionResult untouched;
    untouched.layoutId = QStringLiteral("mod_test");
    untouched.correctByCharacter = {{"a", 3}};
    // A time without any count does not make a character typed, so the shift set of this layout
    // still counts as untouched.
    untouched.avgTimeByCharacter = {{"A", 50}};
    EXPECT_EQ(rowsText(SEB::modifierRows(untouched, maps)), QString());

    // Two sessions on two layouts in one file use each their own map.
    SessionResult first = exampleExportSession();
    first.layoutId = QStringLiteral("mod_test");
    first.correctByCharacter = {{"A", 1}};
    // Copied while the first session still has the example's errors for "a". Both are cleared
    // below, since those errors alone would add an "a" row to each session.
    SessionResult second = first;
    second.layoutId = QStringLiteral("other_test");
    second.correctByCharacter = {{"a", 1}};
    second.errorsByCharacter = {};
    first.errorsByCharacter = {};
    const QStringList lines = csvLines(*SEB::csv({first, second}, maps));
    // One header and two lines per session: the letter, then its shift row. The example's time
    // belongs to "a", so only the second session's lines end in 188.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[1].contains(",mod_test,") && lines[1].endsWith(",A,1,0,100.0,"));
    EXPECT_TRUE(lines[2].contains(",mod_test,") && lines[2].endsWith(",shift,1,0,100.0,"));
    EXPECT_TRUE(lines[3].contains(",other_test,") && lines[3].endsWith(",a,1,0,100.0,188"));
    EXPECT_TRUE(lines[4].contains(",other_test,") && lines[4].endsWith(",shift,1,0,100.0,188"));
}

TEST(StatsExportFiles, EmptyExportsAndSessionsWithoutKeys)
{
    // No sessions: the scope still counts the chosen ids.
    StatsExportScope scope;
    scope.mode = StatsExportMode::learn;
    // Stage 0 is a real stage and has to appear in the JSON. The language, layout, word set and
    // dates are not set and are left out of it entirely.
    scope.stageIndex = 0;
    scope.periodKey = QStringLiteral("all");
    scope.sessionIds = {QUuid::createUuid(), QUuid::createUuid()};
    const QByteArray empty = *SEB::json({}, scope, 0, {}, utcDate("2025-01-02T03:04:05"));
    EXPECT_EQ(QString::fromUtf8(empty), QStringLiteral("{\n"
                                                       "  \"app\" : {\n"
                                                       "    \"build\" : 0,\n"
                                                       "    \"name\" : \"Tavlo\"\n"
                                                       "  },\n"
                                                       "  \"exportedAt\" : \"2025-01-02T03:04:05Z\",\n"
                                                       "  \"scope\" : {\n"
                                                       "    \"mode\" : \"learn\",\n"
                                                       "    \"period\" : \"all\",\n"
                                                       "    \"sessionCount\" : 2,\n"
                                                       "    \"stage\" : 0\n"
                                                       "  },\n"
                                                       "  \"sessions\" : []\n"
                                                       "}"));
    // With no sessions the CSV is still the header line, ended by its line feed.
    EXPECT_EQ(*SEB::csv({}, {}), QByteArray(kExportHeader) + '\n');

    // A session without key rows; a key with only a 0 correct count.
    SessionResult bare = exampleExportSession();
    // The time for "a" stays in place, but without counts it gives no key row. The session is not
    // lost: it gets one line with five empty key columns, and an empty keys array in JSON.
    bare.correctByCharacter = {};
    bare.errorsByCharacter = {};
    SessionResult zero = bare;
    // An entry with a count of 0 does give a row, unlike a missing entry. Nothing was typed, so
    // the accuracy is written as 0.0 and not as the result of a division by zero.
    zero.correctByCharacter = {{"z", 0}};
    zero.avgTimeByCharacter = {};
    const QStringList lines = csvLines(*SEB::csv({bare, zero}, {}));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1],
              QStringLiteral("2025-03-14T09:26:53Z,en_200,en,qwerty_en,62,65,310,97.5,81.0,8,30,30,4.0,,,,,"));
    EXPECT_TRUE(lines[2].endsWith(",4.0,z,0,0,0.0,")) << lines[2].toStdString();
    const QByteArray json = *SEB::json({bare}, exampleExportScope({bare}), 1, {}, bare.date);
    EXPECT_TRUE(json.contains("      \"keys\" : [],\n")) << json.constData();
}

TEST(StatsExportFiles, NumbersRoundHalfAwayAndNeverOverflow)
{
    EXPECT_DOUBLE_EQ(SEB::roundedTenth(97.46), 97.5);
    EXPECT_DOUBLE_EQ(SEB::roundedTenth(81.04), 81.0);
    EXPECT_DOUBLE_EQ(SEB::roundedTenth(95.238), 95.2);
    // A half goes away from zero on the negative side too: -0.25 × 10 is -2.5, which rounds to -3
    // and gives -0.3.
    EXPECT_DOUBLE_EQ(SEB::roundedTenth(-0.25), -0.3);
    EXPECT_EQ(SEB::roundedTenth(1e308), 1e308);  // × 10 is not finite
    EXPECT_EQ(SEB::roundedWhole(29.5), 30);
    EXPECT_EQ(SEB::roundedWhole(30.4), 30);
    // A value beyond the 64-bit range stops at the largest whole number, since converting it
    // directly would be undefined.
    EXPECT_EQ(SEB::roundedWhole(1e308), std::numeric_limits<qint64>::max());

    // Perfect accuracy: 5 stars, 5 in JSON, 5.0 in CSV; 98.0 written 98.
    SessionResult s = exampleExportSession();
    s.accuracy = 100;
    s.consistency = 98.0;
    s.duration = 29.5;
    // JSON drops a zero fraction and CSV keeps one decimal, so the same accuracy reads 100 here
    // and 100.0 in the line below. The duration of 29.5 rounds up to 30 in both.
    const QByteArray json = *SEB::json({s}, exampleExportScope({s}), 1, {}, s.date);
    EXPECT_TRUE(json.contains("\"stars\" : 5,")) << json.constData();
    EXPECT_TRUE(json.contains("\"accuracy\" : 100,"));
    EXPECT_TRUE(json.contains("\"consistency\" : 98,"));
    EXPECT_TRUE(json.contains("\"durationSeconds\" : 30,"));
    EXPECT_EQ(
        csvLines(*SEB::csv({s}, {}))[1],
        QStringLiteral("2025-03-14T09:26:53Z,en_200,en,qwerty_en,62,65,310,100.0,98.0,8,30,30,5.0,a,42,2,95.2,188"));

    // Stars take the stored accuracy: 95.96 rounds to 96.0 but is 3 stars
    // (3.5 with the speed bonus), not the 4 of 96.
    s.accuracy = 95.96;
    EXPECT_TRUE(csvLines(*SEB::csv({s}, {}))[1].contains(",96.0,98.0,8,30,30,3.5,"));

    // Counts at the 64-bit limit and a huge time stay whole numbers.
    const qint64 big = std::numeric_limits<qint64>::max() - 1;
    s.correctByCharacter = {{"a", big}, {"A", big}};
    s.errorsByCharacter = {{"a", big}, {"A", 3}};
    s.avgTimeByCharacter = {{"a", 1e308}, {"A", 1e308}};
    LayoutModifierMaps maps;
    maps.insert(s.layoutId, LayoutModifierMap{{"A", "a"}, {}});
    const QString max = QString::number(std::numeric_limits<qint64>::max());
    // Here %1 is the 64-bit maximum and %2 is one less. A has big + 3 typed, which stops at the
    // maximum. For shift, the correct counts (big + big) and the errors (big + 3) both stop there,
    // so its accuracy is that of two equal numbers, 50.
    EXPECT_EQ(rowsText(SEB::keyRows(s, maps)),
              QStringLiteral("A %1 3 100 %1 | a %1 %2 50 %1 | shift %1 %1 50 %1").arg(max).arg(big));
    const auto csv = SEB::csv({s}, maps);
    ASSERT_TRUE(csv);
    EXPECT_FALSE(csv->contains("inf") || csv->contains("nan"));
}

TEST(StatsExportFiles, DecimalPointIsAFullStopInEveryLocale)
{
    const QLocale previous;
    // German writes a decimal comma, so a number formatted through the default locale would put an
    // extra separator into the CSV and break the JSON.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    // The call returns null and changes nothing when the system lacks this locale. The test then
    // covers Qt's locale alone, and the failure message below says which case it was.
    const bool haveGerman = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    SessionResult s = exampleExportSession();
    const QByteArray csv = *SEB::csv({s}, {});
    const QByteArray json = *SEB::json({s}, exampleExportScope({s}), 1, {}, s.date);
    // Both locales are process-wide, so they go back as soon as the bytes exist, before anything
    // is checked.
    std::setlocale(LC_ALL, previousC.c_str());
    QLocale::setDefault(previous);

    EXPECT_TRUE(csv.contains(",97.5,81.0,8,30,30,4.0,a,42,2,95.2,188\n")) << "C library German: " << haveGerman;
    EXPECT_TRUE(json.contains("\"accuracy\" : 97.5,"));
    EXPECT_TRUE(json.contains("\"accuracy\" : 95.2,"));
}

TEST(StatsExportFiles, KeysSortByScalarValueAfterNfc)
{
    SessionResult s;
    // e + combining acute is é; U+1F600 sorts after U+FF01 by scalar value
    // although its UTF-16 lead unit is smaller.
    s.correctByCharacter = {{"e\u0301", 2}, {"\u00E9", 1}, {"\U0001F600", 1}, {"\uFF01", 1}, {"b", 1}, {" ", 1}};
    // Z was only ever typed wrong and still gets a row: 1 typed, 1 error, accuracy 0.
    s.errorsByCharacter = {{"Z", 1}};
    s.avgTimeByCharacter = {{"e\u0301", 100}, {"\u00E9", 400}};
    // The two spellings of é merge into one row: 2 + 1 makes 3 typed, and the time is weighted by
    // count, (100 × 2 + 400 × 1) / 3 = 200.
    EXPECT_EQ(rowsText(SEB::keyRows(s, {})),
              QStringLiteral("  1 0 100 - | Z 1 1 0 - | b 1 0 100 - | \u00E9 3 0 100 200 | \uFF01 1 0 100 - | "
                             "\U0001F600 1 0 100 -"));
}

TEST(StatsExportFiles, FileNameAndDaysUseTheLocalDay)
{
    // TZ is Asia/Tokyo for this suite.
    const QDateTime march14 = utcDate("2025-03-14T12:00:00");
    // Noon in UTC is 21:00 in Tokyo, still 14 March. The name comes without an extension, which
    // depends on the format.
    EXPECT_EQ(SEB::fileName(StatsExportMode::learn, march14), QStringLiteral("tavlo-learn-stats-2025-03-14"));
    EXPECT_EQ(SEB::fileName(StatsExportMode::practice, march14), QStringLiteral("tavlo-practice-stats-2025-03-14"));

    // 00:30 in Tokyo is the previous day in UTC: the session's timestamp
    // names the UTC day, the scope's from the local one.
    SessionResult s = exampleExportSession();
    s.date = QDateTime(QDate(2025, 3, 15), QTime(0, 30), Qt::LocalTime);
    EXPECT_EQ(SEB::dayString(s.date), QStringLiteral("2025-03-15"));
    EXPECT_EQ(SEB::timestamp(s.date), QStringLiteral("2025-03-14T15:30:00Z"));
    // The two days in one document may differ: from says 15 March, the local day, while the
    // session's own date says 14 March in UTC.
    const QByteArray json = *SEB::json({s}, exampleExportScope({s}), 1, {}, s.date);
    EXPECT_TRUE(json.contains("\"from\" : \"2025-03-15\"")) << json.constData();
    EXPECT_TRUE(json.contains("\"date\" : \"2025-03-14T15:30:00Z\""));
}

TEST(StatsExportFiles, StreamingWritersGiveTheWholeFileBytesAndFailOnBadValues)
{
    SessionResult a = exampleExportSession();
    SessionResult b = a;
    b.id = QUuid::createUuid();
    b.wordSetId = QStringLiteral("custom_x\"y");
    // A line feed, a control character and a backslash each need a different JSON escape, and the
    // quote in the word set name needs one as well.
    b.correctByCharacter = {{"\n", 1}, {"\x01", 1}, {"\\", 2}};
    SessionResult c = a;
    c.id = QUuid::createUuid();
    c.correctByCharacter = {};
    c.errorsByCharacter = {};
    const QList<SessionResult> sessions = {a, b, c};
    LayoutModifierMaps maps;
    // Only "a" of the option set is typed here, so these sessions also send a modifier row through
    // the writers.
    maps.insert(a.layoutId, LayoutModifierMap{{"A"}, {"a"}});
    const StatsExportScope scope = exampleExportScope(sessions);
    const QDateTime now = utcDate("2025-04-01T00:00:00");

    QByteArray csvBytes;
    QBuffer csvBuffer(&csvBytes);
    csvBuffer.open(QIODevice::WriteOnly);
    SEB::CsvWriter csvWriter(csvBuffer, maps);
    EXPECT_TRUE(csvWriter.writeHeader());
    for (const SessionResult& s : sessions)
        EXPECT_TRUE(csvWriter.writeSession(s));
    // Feeding the sessions one at a time must give the same bytes as the call that takes the whole
    // list.
    EXPECT_EQ(csvBytes, *SEB::csv(sessions, maps));

    QByteArray jsonBytes;
    QBuffer jsonBuffer(&jsonBytes);
    jsonBuffer.open(QIODevice::WriteOnly);
    SEB::JsonWriter jsonWriter(jsonBuffer, scope, 3, maps, now);
    EXPECT_TRUE(jsonWriter.begin());
    for (const SessionResult& s : sessions)
        EXPECT_TRUE(jsonWriter.writeSession(s));
    // The document is complete only after this call, which has to follow the last session.
    EXPECT_TRUE(jsonWriter.finish());
    EXPECT_EQ(jsonBytes, *SEB::json(sessions, scope, 3, maps, now));
    // Controls are escaped the JSON way and the document reads back.
    EXPECT_TRUE(jsonBytes.contains("\"key\" : \"\\n\"") && jsonBytes.contains("\"key\" : \"\\u0001\"")
                && jsonBytes.contains("\"key\" : \"\\\\\"") && jsonBytes.contains("\"custom_x\\\"y\""));
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(jsonBytes, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(parsed.object().value("sessions").toArray().size(), 3);

    // A value that is not finite fails both formats instead of writing.
    for (auto spoil : {+[](SessionResult& s) { s.accuracy = std::nan(""); },
                       +[](SessionResult& s) { s.duration = std::numeric_limits<double>::infinity(); },
                       +[](SessionResult& s) { s.avgTimeByCharacter["a"] = std::nan(""); }}) {
        SessionResult bad = b;
        spoil(bad);
        // The bad session comes second, after one that is fine, and the whole result is still
        // absent: no partial file is returned.
        EXPECT_FALSE(SEB::csv({a, bad}, maps));
        EXPECT_FALSE(SEB::json({a, bad}, scope, 3, maps, now));
    }

    // A device that refuses writes fails the writer too.
    QBuffer closed;
    SEB::CsvWriter refused(closed, maps);
    EXPECT_FALSE(refused.writeHeader());
    EXPECT_FALSE(refused.writeSession(a));
}

TEST(StatsExportFiles, ModeRawValuesBothWays)
{
    EXPECT_EQ(StatsExportMode(StatsExportMode::practice).rawValue(), QStringLiteral("practice"));
    EXPECT_EQ(StatsExportMode(StatsExportMode::learn).rawValue(), QStringLiteral("learn"));
    EXPECT_EQ(StatsExportMode::fromRawValue(QStringLiteral("practice")), StatsExportMode::practice);
    EXPECT_EQ(StatsExportMode::fromRawValue(QStringLiteral("learn")), StatsExportMode::learn);
    // The match is exact: a capital, a leading space or an empty text gives no mode.
    for (const char* other : {"", "Learn", "other", " learn"})
        EXPECT_FALSE(StatsExportMode::fromRawValue(QString::fromLatin1(other))) << other;
}

TEST(StatsExportFiles, ModifierMapsFollowTheFinalStroke)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("res"));
    ASSERT_TRUE(QDir().mkpath(root + "/Layouts"));
    // The provider looks for layouts below this folder, so it finds the one written here.
    ResourceLocator::shared().setRootOverride(root);
    LogicalKeyboardLayout layout;
    layout.id = QStringLiteral("mods_test");
    layout.name = QStringLiteral("Mods");
    layout.layoutFamily = QStringLiteral("qwerty");
    layout.language = QStringLiteral("en");
    layout.compatiblePhysical = {QStringLiteral("ansi")};
    using Mapping = LogicalKeyboardLayout::KeyMapping;
    // The letters name no Shift character of their own, yet "A" is expected among the shifted ones
    // below, so the capital is derived from the plain letter.
    layout.keys = {
        Mapping{0, "a", std::nullopt, std::nullopt, std::nullopt},
        Mapping{14, "e", std::nullopt, std::nullopt, std::nullopt},
        Mapping{12, "q", std::nullopt, QStringLiteral("@"), std::nullopt},
        // Acute dead, grave dead with Shift.
        Mapping{39, QStringLiteral("\u00B4"), QStringLiteral("`"), std::nullopt, std::nullopt},
    };
    ASSERT_TRUE(Files::writeAtomically(root + "/Layouts/mods_test.json", layout.encode()));
    KeyboardLayoutProvider provider(QStringLiteral("mods_test"));
    // The provider has its layouts by now and needs the folder no more. The override is shared by
    // the process, so it is cleared before the checks.
    ResourceLocator::shared().clearRootOverride();

    SessionStore::StatsSession onLayout;
    onLayout.layoutId = QStringLiteral("mods_test");
    SessionStore::StatsSession unknown;
    unknown.layoutId = QStringLiteral("missing_test");
    // The same layout twice gives one entry, and a layout the provider does not know gives none.
    // Sessions on such a layout then get no modifier rows.
    const LayoutModifierMaps maps = SEB::buildModifierMaps({onLayout, unknown, onLayout}, provider);
    ASSERT_EQ(maps.keys(), QList<QString>{QStringLiteral("mods_test")});
    const LayoutModifierMap& map = maps.value(QStringLiteral("mods_test"));
    EXPECT_TRUE(map.shiftChars.contains("A"));
    EXPECT_TRUE(map.optionChars.contains("@"));
    // The sets are kept apart: a character typed with Option does not count as shifted, and
    // neither does a plain letter.
    EXPECT_FALSE(map.shiftChars.contains("@"));
    EXPECT_FALSE(map.shiftChars.contains("a"));
    // É is acute, then Shift+E: shifted. È is Shift+acute-key, then plain E:
    // the dead key's Shift does not count.
    EXPECT_TRUE(map.shiftChars.contains("\u00C9"));
    EXPECT_FALSE(map.shiftChars.contains("\u00E8"));
    // The capital ends in Shift+E and so counts as shifted. Only the small è, checked above, ends
    // in a plain E.
    EXPECT_TRUE(map.shiftChars.contains("\u00C8"));
}

}  // namespace tavlo
