/*
 * Holds the direct payload readers to the results of Qt's own JSON parser, checks which short
 * texts share one buffer, and reads ten thousand stored rows back in order. In the reader tables
 * each text says whether the direct reader must take it or return an empty optional. Where it
 * takes one, the value must equal what QJsonDocument makes of the same bytes, and the entry-list
 * readers must match the map readers. Text sharing belongs to a thread, so some checks start a
 * QThread of their own.
 */
#include "DbTestSupport.h"
#include "db/PayloadJson.h"
#include "db/SharedText.h"
#include "model/JsonFields.h"
#include "support/LogCapture.h"

#include <QJsonDocument>
#include <QThread>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// What the general JSON path makes of a payload text: the reference the
// direct reader must never contradict.
template <typename T>
T decodedByDocument(const QByteArray& text)
{
    // A parse error, a payload that is neither array nor object, and a decode error all end in a
    // default-constructed T. A direct reader that takes a broken text is therefore compared with
    // an empty value.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !(document.isArray() || document.isObject()))
        return {};
    const QJsonValue json = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    try {
        return json::decodeAs<T>(json, QStringLiteral("payload"));
    } catch (const json::DecodeError&) {
        return {};
    }
}

struct DirectCase {
    const char* what;
    QByteArray text;
    bool direct;  // read without the document
};

}  // namespace

TEST(StatsParallelDecode, DirectReaderAgreesWithTheDocumentOrStepsAside)
{
    // Stepping aside is a correct outcome here, even for valid JSON such as 3.0 or an escaped key.
    // The limit on integers goes by digits: 999999999999999 has fifteen and is taken,
    // 1234567890123456 has sixteen and is refused, although it is below 2^53 and a double holds it
    // exactly.
    const DirectCase counts[] = {
        {"plain", R"({"a":3,"b":0,"c":-12})", true},
        {"empty", "{}", true},
        {"keys out of order", R"({"z":1,"a":2})", true},
        {"multi-byte keys", "{\"\xC3\xBC\":2,\"\xE2\x86\x90\":1,\"\xF0\x9F\x98\x80\":5}", true},
        {"the writer's space key", R"({" ":7})", true},
        {"fifteen digits", R"({"a":999999999999999})", true},
        {"sixteen digits", R"({"a":1234567890123456})", false},
        {"duplicate key", R"({"a":1,"a":2})", false},
        {"escaped key", R"({"\"":1,"\u00fc":2})", false},
        {"escaped letter in a key", R"({"\u00fc":2})", false},
        {"integral real", R"({"a":3.0})", false},
        {"fraction", R"({"a":3.5})", false},
        {"exponent", R"({"a":1e3})", false},
        {"minus zero", R"({"a":-0})", false},
        {"leading zero", R"({"a":01})", false},
        {"text value", R"({"a":"1"})", false},
        {"white space", R"({ "a": 1 })", false},
        {"trailing comma", R"({"a":1,})", false},
        {"cut short", R"({"a":1)", false},
        {"trailing bytes", R"({"a":1}x)", false},
        {"an array", R"(["a"])", false},
        {"invalid UTF-8", "{\"\xC3\x28\":1}", false},
        {"overlong UTF-8", "{\"\xC0\x80\":1}", false},
        {"surrogate in UTF-8", "{\"\xED\xA0\x80\":1}", false},
        {"control character", "{\"\x01\":1}", false},
        {"not JSON", "{", false},
        {"nothing", "", false},
    };
    for (const DirectCase& c : counts) {
        const auto direct = PayloadJson::readCountsObject(c.text);
        EXPECT_EQ(direct.has_value(), c.direct) << c.what;
        if (direct) {
            EXPECT_EQ(*direct, decodedByDocument<CharacterCounts>(c.text)) << c.what;
        }
        // The list form must take and refuse the same texts as the map form. Its entries must also
        // match the map's for {"z":1,"a":2}, where the text is not in key order.
        const auto entries = PayloadJson::readCountEntries(c.text);
        EXPECT_EQ(entries.has_value(), c.direct) << c.what;
        if (entries && direct) {
            EXPECT_EQ(*entries, test::entriesOf(*direct)) << c.what;
        }
    }

    // Times may carry a fraction or an exponent, which counts refuse: 1e3 is 1000 and 2.5E-2 is
    // 0.025. 1e400 is well-formed but exceeds the largest double, about 1.8e308, so the reader
    // must step aside.
    const DirectCase times[] = {
        {"fractions and integers", R"({"a":12.5,"b":3,"c":-0.25})", true},
        {"exponents", R"({"a":1e3,"b":2.5E-2,"c":7e+1})", true},
        {"the nearest double", R"({"a":0.1,"b":123456.789012345678})", true},
        {"out of range", R"({"a":1e400})", false},
        {"bare point", R"({"a":1.})", false},
        {"leading point", R"({"a":.5})", false},
        {"leading zero", R"({"a":00.5})", false},
        {"text value", R"({"a":"1.5"})", false},
        {"duplicate key", R"({"a":1.5,"a":2.5})", false},
    };
    for (const DirectCase& c : times) {
        const auto direct = PayloadJson::readTimesObject(c.text);
        EXPECT_EQ(direct.has_value(), c.direct) << c.what;
        if (direct) {
            // The doubles are compared exactly, so rounding the last bit of 0.1 differently from
            // the document path fails here.
            EXPECT_EQ(*direct, decodedByDocument<CharacterTimes>(c.text)) << c.what;
        }
        const auto entries = PayloadJson::readTimeEntries(c.text);
        EXPECT_EQ(entries.has_value(), c.direct) << c.what;
        if (entries && direct) {
            EXPECT_EQ(*entries, test::entriesOf(*direct)) << c.what;
        }
    }

    // An array keeps its order and its repeats, so "a", "ü", "a" gives three texts, while a
    // repeated object key is refused above.
    const DirectCase texts[] = {
        {"escaped letter", R"(["a","\u00fc"])", false},
        {"letters", "[\"a\",\"\xC3\xBC\",\"a\"]", true},
        {"empty", "[]", true},
        {"a number", R"(["a",1])", false},
        {"an object", R"({"a":1})", false},
        {"cut short", R"(["a")", false},
    };
    for (const DirectCase& c : texts) {
        const auto direct = PayloadJson::readTextArray(c.text);
        EXPECT_EQ(direct.has_value(), c.direct) << c.what;
        if (direct) {
            EXPECT_EQ(*direct, decodedByDocument<QStringList>(c.text)) << c.what;
        }
    }
}

// Texts read twice on one thread share their data; on another thread they
// are copies of that thread's own, and always equal to the text given.
TEST(StatsParallelDecode, SharedTextsAreEqualToTheirTextAndSharedOnOneThread)
{
    const QByteArray longest(SharedText::kLongest, 'x');
    // The last two cases sit on either side of the limit: kLongest bytes must give one buffer, one
    // byte more must not. The NUL byte is built with a count because a plain literal would end at
    // it and give an empty array.
    const struct {
        const char* what;
        QByteArray utf8;
        bool shared;
    } cases[] = {
        {"one ASCII letter", "e", true},
        {"a space", " ", true},
        {"a NUL byte", QByteArray(1, '\0'), true},
        {"a pair", "th", true},
        {"multi-byte", "\xC3\xBC\xE2\x86\x90", true},
        {"outside the BMP", "\xF0\x9F\x98\x80", true},
        {"empty", "", true},
        {"the longest shared", longest, true},
        {"one byte longer", longest + 'x', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString expected = QString::fromUtf8(c.utf8);
        // Both results stay alive while their addresses are compared, so a freed buffer cannot be
        // reused and look shared.
        const QString first = SharedText::fromUtf8(c.utf8);
        const QString second = SharedText::fromUtf8(c.utf8);
        EXPECT_EQ(first, expected);
        EXPECT_EQ(first.size(), expected.size());
        // Empty QStrings can point at one static buffer whoever makes them, so their addresses
        // prove nothing.
        if (!expected.isEmpty()) {
            EXPECT_EQ(first.constData() == second.constData(), c.shared);
        }
        const QString copy = QString::fromUtf8(c.utf8);  // data of its own
        EXPECT_EQ(SharedText::shared(copy), expected);
        if (c.shared && !expected.isEmpty()) {
            EXPECT_EQ(SharedText::shared(QString::fromUtf8(c.utf8)).constData(), SharedText::shared(copy).constData());
        }

        QString elsewhere;
        std::unique_ptr<QThread> thread(QThread::create([&] { elsewhere = SharedText::fromUtf8(c.utf8); }));
        thread->start();
        // The lambda has ended once wait() returns, so elsewhere can be read here and the
        // unique_ptr deletes a QThread that no longer runs.
        thread->wait();
        EXPECT_EQ(elsewhere, expected);
    }
    // Past the table's size new texts are copies of their own; the texts
    // already held stay shared (a thread of its own: an empty table).
    std::unique_ptr<QThread> filling(QThread::create([] {
        // k0, k1 and so on are kMaxEntries different texts, so they fill the table and "past"
        // finds no room in it.
        for (qsizetype i = 0; i < SharedText::kMaxEntries; ++i)
            SharedText::fromUtf8(QByteArray("k") + QByteArray::number(i));
        const QString once = SharedText::fromUtf8("past");
        const QString twice = SharedText::fromUtf8("past");
        EXPECT_EQ(once, "past");
        EXPECT_NE(once.constData(), twice.constData());
        EXPECT_EQ(SharedText::fromUtf8("k0").constData(), SharedText::fromUtf8("k0").constData());
        EXPECT_EQ(SharedText::shared(QStringLiteral("xyz")), "xyz");
    }));
    filling->start();
    filling->wait();

    // Detaching one holder leaves the others as they were.
    QString a = SharedText::fromUtf8("q");
    const QString b = SharedText::fromUtf8("q");
    a.append(QLatin1Char('!'));
    EXPECT_EQ(b, "q");
    EXPECT_EQ(SharedText::fromUtf8("q"), "q");
}

TEST(StatsParallelDecode, ManyRowsKeepTheirOrderAndOneDamagedPayloadIsReportedOnce)
{
    test::StoreOnMemory s;
    // 10,000 rows one minute apart, row i holding {"a": i} and ["x<i>"]; row
    // 4,321 has a compressed payload that does not inflate, row 777 one that
    // is no JSON, row 1,234 a mistyped required column.
    s.db->write([](Connection& c) {
        // Each row carries its number in its id, date and payloads, so a payload that lands in
        // another row cannot match: row 5 has b = 10 and "x5". The casts make the payloads blobs,
        // since one stored as text reads as empty. Row 9,999 falls on 2020-01-07 at 22:39.
        c.execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999)\n"
            "INSERT INTO sessions (id, date, duration, targetDuration, wpm, rawWpm, cpm, accuracy, consistency,\n"
            "  correctChars, incorrectChars, extraChars, missedChars, language, layoutId, wordSetId,\n"
            "  punctuation, numbers, capitals, profileId, errorsByCharacter, correctByCharacter, drilledLetters)\n"
            "SELECT printf('00000000-0000-4000-8000-%012d', i),\n"
            "  strftime('%Y-%m-%d %H:%M:%S.000', '2020-01-01', '+' || i || ' minutes'),\n"
            "  60, 60, 50, 55, 250, 95, 80, 250, 2, 0, 0, 'en', 'qwerty_en', 'en_1k', 0, 0, 0, 'default',\n"
            "  CASE i WHEN 4321 THEN X'1F9DFFFFFFFF' WHEN 777 THEN CAST('{' AS BLOB)\n"
            "         ELSE CAST('{\"a\":' || i || '}' AS BLOB) END,\n"
            "  CAST('{\"b\":' || (i * 2) || '}' AS BLOB),\n"
            "  CAST('[\"x' || i || '\"]' AS BLOB)\n"
            "FROM n"));
        c.execute(QStringLiteral("UPDATE sessions SET incorrectChars = 'several' WHERE id = ?"),
                  {QStringLiteral("00000000-0000-4000-8000-000000001234")});
    });

    test::LogCapture log;
    const auto sessions = s.store->fetchStatsSessions();
    // Of the three damaged rows only the one with the mistyped column is missing; rows 4,321 and
    // 777 stay, with empty errors.
    ASSERT_EQ(sessions.size(), 9999);

    // Newest first, with every row's own payloads in its own place.
    qsizetype mismatches = 0;
    qint64 expected = 9999;
    for (const auto& session : sessions) {
        // Row 1,234 is not in the result, so the countdown goes from 1,235 straight to 1,233.
        if (expected == 1234)
            --expected;
        const QString i = QString::number(expected);
        const bool ok = session.id == QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, QLatin1Char('0')))
                        && session.correctByCharacter == CharacterCounts{{QStringLiteral("b"), 2 * expected}}
                        && session.drilledLetters == QStringList{QStringLiteral("x") + i}
                        && (expected == 4321 || expected == 777
                                ? session.errorsByCharacter.isEmpty()
                                : session.errorsByCharacter == CharacterCounts{{QStringLiteral("a"), expected}});
        mismatches += ok ? 0 : 1;
        EXPECT_TRUE(ok) << "row " << expected;
        // One missing row would shift every row after it, so the loop stops at the fourth mismatch
        // instead of printing thousands.
        if (mismatches > 3)
            break;
        --expected;
    }

    // The payload that does not inflate is reported by the inflater, once.
    const auto lines = log.lines(QStringLiteral("com.tavlo.Compression"));
    // Row 777 is not JSON but was never compressed, so it must add no line in this category. The
    // ASSERT also keeps front() off an empty list.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.front().type, QtCriticalMsg);
}
