/*
 * Checks how a SessionResult becomes a row of the sessions table and is read back. saveSession
 * writes the collections as JSON blobs, long ones deflated, and decodeSessionResult rebuilds the
 * result from a fetched Row. Tests save through a StoreOnMemory and look at the raw row with
 * fetchRow or column; for damaged data they alter a copy of the row with withColumn, so the
 * database keeps the good one. Unreadable payload columns fall back to a default, while columns
 * such as date, wpm and id throw. The last test covers the store's profile, reload token and dirty
 * flag.
 */
#include "DbTestSupport.h"

#include "db/DatabaseError.h"
#include "db/Row.h"
#include "db/SessionStore.h"
#include "model/PayloadCompression.h"
#include "model/RawDeflate.h"

#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// The 250 ms are there so that a date stored in whole seconds would fail the comparisons.
const QDateTime kDate(QDate(2024, 3, 2), QTime(11, 30, 15, 250), Qt::UTC);

// Dereferences the result unchecked, so a row with this id must exist. The Row is used after the
// read has ended.
Row fetchRow(StoreOnMemory& s, const QUuid& id)
{
    return s.db->read(
        [&](Connection& c) { return *c.fetchOne(QStringLiteral("SELECT * FROM sessions WHERE id = ?"), {id}); });
}

// The column name goes into the SQL text, because SQL cannot bind an identifier; pass fixed names
// only. The id is bound as usual.
SqlValue column(StoreOnMemory& s, const QUuid& id, const QString& name)
{
    return *s.db->read([&](Connection& c) {
        return c.fetchValue(QStringLiteral("SELECT %1 FROM sessions WHERE id = ?").arg(name), {id});
    });
}

// The same row with one column replaced, or left out when `value` is none.
Row withColumn(const Row& row, const QString& name, const std::optional<SqlValue>& value)
{
    QStringList names;
    std::vector<SqlValue> values;
    for (int i = 0; i < row.columnCount(); ++i) {
        const QString& n = row.columnNames().at(i);
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            // Skips the name together with the value, so the two lists stay in step.
            if (!value)
                continue;
            values.push_back(*value);
        } else {
            values.push_back(row.at(i));
        }
        names.append(n);
    }
    // The index is built anew because dropping a column shifts the ones after it: without column
    // 5, the old column 6 sits at 5. Its keys are lower case.
    auto index = std::make_shared<Row::ColumnIndex>();
    for (int i = 0; i < names.size(); ++i)
        index->insert(names.at(i).toLower(), i);
    return Row(index, names, std::move(values));
}

// Every field set, so a column left out or swapped shows in the comparison.
SessionResult fullResult()
{
    SessionResult r = resultAt(kDate, 72);
    // Fractions such as 181.5 and 140.25 are exact in binary, so comparing with == meets no
    // rounding.
    r.avgTimeByCharacter = {{QStringLiteral("t"), 181.5}, {QStringLiteral("e"), 140.25}};
    r.correctByCharacter = {{QStringLiteral("t"), 40}, {QStringLiteral("e"), 55}};
    r.bigramCorrect = {{QStringLiteral("th"), 9}};
    r.bigramTotal = {{QStringLiteral("th"), 10}};
    r.bigramAvgMs = {{QStringLiteral("th"), 120.5}};
    r.weakLettersAtStart = {QStringLiteral("q")};
    r.drilledLetters = {QStringLiteral("q"), QStringLiteral("z")};
    r.cancelled = true;
    r.charsBeforeCancel = 120;
    r.numbers = true;
    r.capitals = true;
    r.learnGroupIndex = 3;
    r.curriculumVersion = 2;
    r.curriculumPhaseId = QStringLiteral("p3");
    r.metricsVersion = 1;
    r.charCountingMode = QStringLiteral("grapheme");
    r.backspaceCount = 7;
    r.deviceTimeZoneAtStart = QStringLiteral("Asia/Tokyo");
    r.appBuildNumber = 42;
    return r;
}

}  // namespace

TEST(SessionRows, ShortPayloadsStayPlainJsonLongOnesAreDeflatedAndBothReadBackEqual)
{
    StoreOnMemory s;
    SessionResult longOne = fullResult();
    // Guards the fixture: the history has to be long enough to be stored deflated, or the second
    // half of the test would check nothing.
    ASSERT_EQ(longOne.wpmHistory.size(), 60);
    SessionResult shortOne = fullResult();
    shortOne.id = QUuid::createUuid();
    // Two samples encode to the nine bytes [61.5,70], short enough to stay plain.
    shortOne.wpmHistory = {61.5, 70};
    shortOne.customTextEndCursor = 10;  // not stored
    shortOne.customTextWordCount = 200;
    shortOne.customTextWordsTyped = 5;
    ASSERT_TRUE(s.store->saveSession(longOne));
    ASSERT_TRUE(s.store->saveSession(shortOne));

    const SqlValue plain = column(s, shortOne.id, QStringLiteral("wpmHistory"));
    ASSERT_EQ(plain.type(), SqlValue::Type::blob);
    EXPECT_EQ(plain.blobValue(), QByteArray("[61.5,70]"));

    const SqlValue packed = column(s, longOne.id, QStringLiteral("wpmHistory"));
    ASSERT_EQ(packed.type(), SqlValue::Type::blob);
    // The two marker bytes tell a deflated payload from plain JSON, which starts with a bracket or
    // brace here. They are not part of the deflate stream, so sliced(2) drops them before
    // inflating.
    ASSERT_TRUE(packed.blobValue().startsWith("\x1F\x9D"));
    const auto inflated = rawdeflate::inflateInto(QByteArrayView(packed.blobValue()).sliced(2), 1 << 20);
    // The status ended means the stream was complete within the 1 MiB allowed for the output, not
    // cut off at it.
    ASSERT_EQ(inflated.status, rawdeflate::InflateStatus::ended);
    EXPECT_TRUE(inflated.output.startsWith('[') && inflated.output.endsWith(']'));
    EXPECT_FALSE(inflated.output.contains(' '));

    EXPECT_EQ(SessionStore::decodeSessionResult(fetchRow(s, longOne.id)), longOne);
    // The three custom text fields have no value after a read, so they are reset here before the
    // comparison; everything else must match.
    SessionResult expected = shortOne;
    expected.customTextEndCursor.reset();
    expected.customTextWordCount.reset();
    expected.customTextWordsTyped.reset();
    EXPECT_EQ(SessionStore::decodeSessionResult(fetchRow(s, shortOne.id)), expected);
    // The profile comes from the store, not from the result being saved.
    EXPECT_EQ(column(s, shortOne.id, QStringLiteral("profileId")), SqlValue(QStringLiteral("default")));
}

TEST(SessionRows, EmptyCollectionsAreStoredAsTwoByteJson)
{
    StoreOnMemory s;
    SessionResult r = resultAt(kDate);
    // Assigned, not cleared: Qt 6.4 compares an emptied list (which keeps its
    // buffer) with an unallocated one through memcmp(nullptr, …, 0).
    r.wpmHistory = {};
    r.rawHistory = {};
    r.errorHistory = {};
    r.errorsByCharacterHistory = {};
    r.errorsByCharacter = {};
    ASSERT_TRUE(s.store->saveSession(r));

    // Lists become [] and maps become {}, as blobs and not as NULL. The names not assigned above,
    // such as weakLettersAtStart, are already empty in what resultAt returns.
    for (const char* name : {"wpmHistory", "errorsByCharacterHistory", "weakLettersAtStart"})
        EXPECT_EQ(column(s, r.id, QString::fromLatin1(name)), SqlValue(QByteArray("[]"))) << name;
    for (const char* name : {"errorsByCharacter", "correctByCharacter", "avgTimeByCharacter", "bigramAvgMs"})
        EXPECT_EQ(column(s, r.id, QString::fromLatin1(name)), SqlValue(QByteArray("{}"))) << name;
    EXPECT_EQ(SessionStore::decodeSessionResult(fetchRow(s, r.id)), r);
}

TEST(SessionRows, UnreadablePayloadsReadAsTheirDefaultAndTheRowStillDecodes)
{
    StoreOnMemory s;
    const SessionResult r = fullResult();
    ASSERT_TRUE(s.store->saveSession(r));
    // Fetched once and damaged in memory, so each case starts from the same good row.
    const Row row = fetchRow(s, r.id);

    struct Case {
        const char* name;
        std::optional<SqlValue> value;  // none: no such column
    };
    // The cases fail at different stages. A missing column, NULL, text and an integer are no blob;
    // the text would parse as a map if its type were ignored. Garbage is no JSON, and the marked
    // bytes are no deflate stream. Null, [1,2] and {"t":1.5} are valid JSON but no map of whole
    // counts: 1.5 is not cut down to 1, the whole payload is given up.
    const Case cases[] = {
        {"missing", std::nullopt},
        {"NULL", SqlValue()},
        {"text holding valid JSON", SqlValue(QStringLiteral("{\"t\":1}"))},
        {"an integer", SqlValue(7)},
        {"JSON null", SqlValue(QByteArray("null"))},
        {"garbage", SqlValue(QByteArray("\x01\x02{not json"))},
        {"marked but not deflate", SqlValue(QByteArray("\x1F\x9D\xFF\xFF\xFF\xFF"))},
        {"another shape", SqlValue(QByteArray("[1,2]"))},
        {"a wrong value type", SqlValue(QByteArray(R"({"t":1.5})"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the damaged column may differ; the other fields must still read as saved.
        SessionResult expected = r;
        expected.errorsByCharacter.clear();
        const Row damaged = withColumn(row, QStringLiteral("errorsByCharacter"), c.value);
        EXPECT_EQ(SessionStore::decodeSessionResult(damaged), expected);
        // Passes a default that is not empty, which shows that the caller's own value comes back
        // and not just an empty map.
        EXPECT_EQ(SessionStore::decodePayloadColumn(damaged, QStringLiteral("errorsByCharacter"),
                                                    CharacterCounts{{QStringLiteral("x"), 1}}),
                  (CharacterCounts{{QStringLiteral("x"), 1}}));
    }
}

TEST(SessionRows, LenientAndStrictColumns)
{
    StoreOnMemory s;
    const SessionResult r = fullResult();
    ASSERT_TRUE(s.store->saveSession(r));
    const Row row = fetchRow(s, r.id);

    // Lenient: cancelled and charsBeforeCancel fall back.
    EXPECT_FALSE(SessionStore::decodeSessionResult(withColumn(row, QStringLiteral("cancelled"), SqlValue())).cancelled);
    // fullResult sets cancelled to true, so false can come only from the fallback, for a NULL as
    // well as for a column that is not there.
    EXPECT_FALSE(
        SessionStore::decodeSessionResult(withColumn(row, QStringLiteral("cancelled"), std::nullopt)).cancelled);
    EXPECT_EQ(SessionStore::decodeSessionResult(
                  withColumn(row, QStringLiteral("charsBeforeCancel"), SqlValue(QStringLiteral("x"))))
                  .charsBeforeCancel,
              std::nullopt);
    // The blob holds the digit 2, the very value that was saved, yet it is not converted: an
    // optional number of the wrong type reads as none.
    EXPECT_EQ(SessionStore::decodeSessionResult(
                  withColumn(row, QStringLiteral("curriculumVersion"), SqlValue(QByteArray("2"))))
                  .curriculumVersion,
              std::nullopt);

    // Strict: the error names the column.
    struct Case {
        const char* column;
        std::optional<SqlValue> value;
    };
    // Covers NULL, a missing column and a wrong type. A NULL in capitals throws although a NULL in
    // cancelled reads as false, and the integer in language is not turned into text.
    const Case strict[] = {
        {"date", SqlValue()},      {"wpm", std::nullopt},    {"accuracy", SqlValue(QStringLiteral("high"))},
        {"language", SqlValue(3)}, {"capitals", SqlValue()}, {"id", SqlValue()},
    };
    for (const Case& c : strict) {
        SCOPED_TRACE(c.column);
        try {
            SessionStore::decodeSessionResult(withColumn(row, QString::fromLatin1(c.column), c.value));
            // ADD_FAILURE lets the loop go on to the remaining columns, where FAIL would leave the
            // test.
            ADD_FAILURE() << "decoded";
        } catch (const RowDecodingError& e) {
            EXPECT_EQ(e.column(), QString::fromLatin1(c.column));
        }
    }

    // Here the type is right and the content is not: text that is no UUID raises a DatabaseError
    // quoting the text, where the NULL id above raised a RowDecodingError.
    try {
        SessionStore::decodeSessionResult(withColumn(row, QStringLiteral("id"), SqlValue(QStringLiteral("abc"))));
        FAIL() << "decoded";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.resultCode(), 1);
        EXPECT_EQ(e.message(), QStringLiteral("Invalid UUID: abc"));
    }
}

TEST(SessionRows, ARowStoredBeforeTheOptionalColumnsExistedDecodes)
{
    StoreOnMemory s({}, QStringLiteral("v6_errors_by_character_history"));
    const QUuid id = QUuid::createUuid();
    // Written with plain SQL so that the row holds just the columns named here. The three
    // placeholders take the id, the date and the wpmHistory blob.
    s.db->write([&](Connection& c) {
        c.execute(
            QStringLiteral(
                "INSERT INTO sessions (id, date, duration, targetDuration, wpm, rawWpm, cpm, accuracy, consistency, "
                "correctChars, incorrectChars, extraChars, missedChars, language, layoutId, wordSetId, punctuation, "
                "numbers, capitals, learnGroupIndex, wpmHistory, errorsByCharacter) "
                "VALUES (?, ?, 30, 30, 50, 55, 250, 97.5, 88, 240, 6, 0, 0, 'en', 'qwerty_en', 'learn', 0, 1, 0, "
                "NULL, ?, NULL)"),
            {id, kDate, QByteArray("[48,52]")});
    });
    const SessionResult r = SessionStore::decodeSessionResult(fetchRow(s, id));
    EXPECT_EQ(r.id, id);
    EXPECT_EQ(r.date, kDate);
    EXPECT_EQ(r.wpm, 50);
    EXPECT_EQ(r.wpmHistory, (QList<double>{48, 52}));
    // errorsByCharacter was inserted as NULL and the other two were not named in the INSERT; both
    // ways give an empty collection.
    EXPECT_TRUE(r.errorsByCharacter.isEmpty() && r.bigramAvgMs.isEmpty() && r.errorsByCharacterHistory.isEmpty());
    // The row holds 0, 1, 0 for punctuation, numbers and capitals, so reading a neighbouring
    // column instead would show.
    EXPECT_TRUE(r.numbers);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.learnGroupIndex, std::nullopt);
    // Values that were not recorded read as none, which keeps them apart from a real 0, for
    // example in backspaceCount.
    EXPECT_EQ(r.curriculumVersion, std::nullopt);
    EXPECT_EQ(r.curriculumPhaseId, std::nullopt);
    EXPECT_EQ(r.metricsVersion, std::nullopt);
    EXPECT_EQ(r.charCountingMode, std::nullopt);
    EXPECT_EQ(r.backspaceCount, std::nullopt);
    EXPECT_EQ(r.deviceTimeZoneAtStart, std::nullopt);
    EXPECT_EQ(r.appBuildNumber, std::nullopt);
}

TEST(SessionRows, ANumberJsonCannotCarryFailsTheEncodingAndWritesNoRow)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so the bad number is
        // passed in as an argument.
        void (*damage)(SessionResult&, double);
        double value;
    };
    // JSON has no form for NaN or infinity. The cases put one into lists and into maps; the first
    // needs at least four samples in wpmHistory.
    const Case cases[] = {
        {"NaN in wpmHistory", [](SessionResult& r, double v) { r.wpmHistory[3] = v; }, nan},
        {"infinity in rawHistory", [](SessionResult& r, double v) { r.rawHistory.append(v); }, inf},
        {"NaN in avgTimeByCharacter", [](SessionResult& r, double v) { r.avgTimeByCharacter[QStringLiteral("a")] = v; },
         nan},
        {"-infinity in bigramAvgMs", [](SessionResult& r, double v) { r.bigramAvgMs[QStringLiteral("ab")] = v; }, -inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, so the counts below start from zero.
        StoreOnMemory s;
        SessionResult r = resultAt(kDate);
        c.damage(r, c.value);
        EXPECT_THROW(SessionStore::encodePayload(r), SessionStore::EncodingError);
        // The same failure that encodePayload throws comes out of saveSession as false.
        EXPECT_FALSE(s.store->saveSession(r));
        EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 0);
        // The day's totals must not count a session that was not stored.
        EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM dailyStats")), 0);
    }
}

TEST(SessionRows, ProfileIdNotifiesOnlyOnAChangeAndBumpAlwaysNotifiesAndDirties)
{
    StoreOnMemory s;
    SessionStore& store = *s.store;
    QSignalSpy profileSpy(&store, &SessionStore::profileIdChanged);
    QSignalSpy tokenSpy(&store, &SessionStore::reloadTokenChanged);
    EXPECT_EQ(store.profileId(), QStringLiteral("default"));
    // A new store starts out dirty, before anything has been saved or bumped.
    EXPECT_TRUE(store.isStatsDirty());

    store.setProfileId(QStringLiteral("default"));
    EXPECT_EQ(profileSpy.count(), 0);
    store.setProfileId(QStringLiteral("anna"));
    store.setProfileId(QStringLiteral("anna"));
    EXPECT_EQ(profileSpy.count(), 1);
    EXPECT_EQ(store.profileId(), QStringLiteral("anna"));

    // The token is already 0, so setting it to 0 is no change and stays silent.
    store.setReloadToken(0);
    EXPECT_EQ(tokenSpy.count(), 0);
    // Cleared first, so that the dirty flag checked below can only come from the bumps.
    store.setStatsDirty(false);
    store.bumpReloadToken();
    store.bumpReloadToken();
    EXPECT_EQ(tokenSpy.count(), 2);
    // Each bump adds one, from 0 to 1 to 2, and so notifies each time.
    EXPECT_EQ(store.reloadToken(), 2);
    EXPECT_TRUE(store.isStatsDirty());

    // The writes follow the new profile.
    s.db->write([&](Connection& c) { store.ensureProfileRow(c); });
    ASSERT_TRUE(store.saveSession(resultAt(kDate)));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE profileId = 'anna'")), 1);
}
