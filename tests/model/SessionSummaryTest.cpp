/*
 * Pins down what a stored session turns into when it is read from the database and when it passes
 * through JSON. The row tests store raw column values in a migrated in-memory database, fetch them
 * again and hand the row to fromRow, which derives firstErrorOrder and topTypoChips from the
 * payload columns. The JSON test needs no database and expects those two lists to travel as
 * ordinary keys. A damaged payload column must yield an empty value, while a malformed id or a
 * NULL required column must throw. The ranking of typos is also tested alone, on hand-made counts.
 */
#include "model/SessionSummary.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"
#include "db/Row.h"
#include "model/PayloadCompression.h"
#include "platform/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace tavlo;
using json::DateForm;

namespace {

// The columns the history queries select, in their order.
const QString kSelect = QStringLiteral(
    "SELECT id, date, duration, targetDuration, wpm, rawWpm, cpm, accuracy, consistency, correctChars, "
    "incorrectChars, extraChars, missedChars, language, layoutId, wordSetId, punctuation, numbers, capitals, "
    "learnGroupIndex, errorsByCharacter, errorsByCharacterHistory, correctByCharacter, drilledLetters, profileId "
    "FROM sessions WHERE id = ?");

const QString kId = QStringLiteral("6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");

// Payload columns as stored: bytes (perhaps compressed JSON) or NULL.
struct Payloads {
    // The tests fill these four by position, so reordering them would silently put payloads into
    // the wrong columns. An empty initializer leaves all four NULL.
    SqlValue errorsByCharacter;
    SqlValue errorsByCharacterHistory;
    SqlValue correctByCharacter;
    SqlValue drilledLetters;
};

// GoogleTest builds a new fixture object for each test, so every test starts with its own database
// and kId can be inserted in more than one of them.
class SessionSummaryRows : public ::testing::Test {
protected:
    // The body runs once both clock_ and db_ are constructed, and the migration creates the
    // sessions table that insert and read depend on.
    SessionSummaryRows() : db_(DatabaseManager::configuration()) { DatabaseManager::makeMigrator(clock_).migrate(db_); }

    // Takes the id as text, not as a QUuid, so that a malformed one can be stored too. The fixed
    // numbers mostly differ from each other (duration 29.5 against target 30, wpm 61 against
    // rawWpm 64), so a mix-up of neighbouring columns shows. The seven bound values must stay in
    // the order of the seven placeholders.
    void insert(const QString& id, const Payloads& p, std::optional<qint64> learnGroupIndex = std::nullopt)
    {
        db_.write([&](Connection& c) {
            c.execute(QStringLiteral(
                          "INSERT INTO sessions (id, date, duration, targetDuration, wpm, rawWpm, cpm, accuracy, "
                          "consistency, correctChars, incorrectChars, extraChars, missedChars, language, layoutId, "
                          "wordSetId, punctuation, numbers, capitals, learnGroupIndex, errorsByCharacter, "
                          "errorsByCharacterHistory, correctByCharacter, drilledLetters, profileId) "
                          "VALUES (?, ?, 29.5, 30, 61, 64, 305, 97.5, 80.25, 152, 4, 0, 0, 'de', 'qwertz_de', "
                          "'learn', 1, 0, 1, ?, ?, ?, ?, ?, 'default')"),
                      {id, date(), learnGroupIndex, p.errorsByCharacter, p.errorsByCharacterHistory,
                       p.correctByCharacter, p.drilledLetters});
        });
    }

    // The id must be the text of a row already inserted, because the fetched row is dereferenced
    // unchecked. An exception from fromRow passes through to the caller, which the error tests
    // rely on.
    SessionSummary read(const QString& id)
    {
        SessionSummary summary;
        db_.read([&](Connection& c) { summary = SessionSummary::fromRow(*c.fetchOne(kSelect, {id})); });
        return summary;
    }

    static QDateTime date()
    {
        // The 250 milliseconds make the later date comparison fail if storage keeps whole seconds
        // only.
        return QDateTime::fromString(QStringLiteral("2024-03-02T11:30:15.250Z"), Qt::ISODateWithMs);
    }

    ManualClock clock_{1'700'000'000.0};
    InMemoryDatabase db_;
};

// The length is found by the terminating zero, so a payload given this way can hold any byte
// except zero.
QByteArray bytes(const char* text)
{
    return QByteArray(text);
}

// A per-second history long enough for the compressed form to be shorter.
QByteArray longHistory()
{
    QByteArray text = "[{}";
    // Yields 41 seconds in all: the opening one plus 40 from the loop. Only index 21 (i == 20) has
    // errors, and it names b before a, so the order of keys in the text can be told apart from the
    // derived order.
    for (int i = 0; i < 40; ++i)
        text += i == 20 ? R"(,{"b":1,"a":2})" : ",{}";
    return text + "]";
}

// Fields not set here, such as rawWpm and cpm, keep their defaults. Nothing is derived: the lists
// are set by hand.
SessionSummary sampleSummary(std::optional<qint64> learnGroupIndex)
{
    SessionSummary s;
    s.id = QUuid::fromString(kId);
    // A whole second, because the iso8601 form drops the fraction and the round trip would then
    // not compare equal.
    s.date = QDateTime::fromString(QStringLiteral("2024-03-02T11:30:15Z"), Qt::ISODate);
    s.duration = 30.5;
    s.targetDuration = 30;
    s.wpm = 61;
    s.accuracy = 97.5;
    s.consistency = 80.25;
    s.language = QStringLiteral("en");
    s.layoutId = QStringLiteral("qwerty_en");
    s.wordSetId = QStringLiteral("en_200");
    s.numbers = true;
    s.learnGroupIndex = learnGroupIndex;
    s.errorsByCharacter = {{QStringLiteral("a"), 3}, {QStringLiteral("b"), 1}};
    s.correctByCharacter = {{QStringLiteral("a"), 40}};
    s.drilledLetters = {QStringLiteral("q")};
    // Runs opposite to topTypoChips, so swapping the two lists in the JSON code would break the
    // round trip.
    s.firstErrorOrder = {QStringLiteral("b"), QStringLiteral("a")};
    s.profileId = QStringLiteral("default");
    s.topTypoChips = {QStringLiteral("a"), QStringLiteral("b")};
    return s;
}

}  // namespace

TEST_F(SessionSummaryRows, PlainAndCompressedPayloadsGiveTheSameSummary)
{
    const QByteArray errors =
        bytes(R"({"a": 2, "b": 1, "c": 1, "d": 1, "e": 1, "f": 1, "g": 1, "h": 1, "i": 1, "j": 1})");
    const QByteArray correct = bytes(R"({"a": 40, "b": 12, "c": 9, "d": 7, "e": 30, "f": 3, "g": 5, "h": 8, "i": 20})");
    const QByteArray drilled = bytes(R"(["q", "z", "x", "j", "k", "v", "w", "y", "p", "b", "g", "f", "m", "u"])");
    const QByteArray history = longHistory();
    // If a payload came back without this two-byte mark, both rows would hold plain JSON and
    // comparing them would prove nothing about decompression.
    for (const QByteArray& plain : {errors, correct, drilled, history})
        ASSERT_TRUE(tavloCompressed(plain).startsWith("\x1F\x9D")) << plain.constData();

    const QString other = QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    insert(kId, {errors, history, correct, drilled}, 4);
    insert(other,
           {tavloCompressed(errors), tavloCompressed(history), tavloCompressed(correct), tavloCompressed(drilled)}, 4);

    const SessionSummary plain = read(kId);
    SessionSummary compressed = read(other);
    EXPECT_EQ(compressed.id, QUuid::fromString(other));  // read in either case
    // The two rows differ in their id alone, so it is evened out before all fields are compared at
    // once.
    compressed.id = plain.id;
    EXPECT_EQ(compressed, plain);

    // Equality alone would also hold if both rows were misread in the same way, so single fields
    // are checked against the inserted values.
    EXPECT_EQ(plain.id, QUuid::fromString(kId));
    EXPECT_EQ(plain.date, date());
    EXPECT_EQ(plain.duration, 29.5);
    EXPECT_EQ(plain.cpm, 305);
    EXPECT_EQ(plain.language, QStringLiteral("de"));
    EXPECT_TRUE(plain.punctuation && plain.capitals && !plain.numbers);
    EXPECT_EQ(plain.learnGroupIndex, 4);
    EXPECT_EQ(plain.profileId, QStringLiteral("default"));
    EXPECT_EQ(plain.errorsByCharacter.size(), 10);
    EXPECT_EQ(plain.correctByCharacter.value(QStringLiteral("e")), 30);
    EXPECT_EQ(plain.drilledLetters.first(), QStringLiteral("q"));
    // Only letters that occur in the history get a place, so c to j are absent. Both letters fall
    // in the same second, and a still comes before b.
    EXPECT_EQ(plain.firstErrorOrder, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // a leads with 2 errors. The other nine tie at 1: b goes next because it is in
    // firstErrorOrder, then c as the first of the rest by text, and the list stops at three.
    EXPECT_EQ(plain.topTypoChips, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

// The column accepts any text, so a malformed id surfaces only when the row is read.
TEST_F(SessionSummaryRows, AnIdThatIsNoUuidThrowsTheDatabaseError)
{
    insert(QStringLiteral("abc"), {});
    try {
        read(QStringLiteral("abc"));
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.resultCode(), 1);
        EXPECT_EQ(e.message(), QStringLiteral("Invalid UUID: abc"));
    }
}

TEST_F(SessionSummaryRows, PayloadColumnsFallBackSilently)
{
    const SqlValue null;
    // One object per second. e appears at index 1 and a at index 2, while t has a count of 0
    // there, so the order is e, a.
    const QByteArray fourSeconds = bytes(R"([{}, {"e": 1}, {"a": 2, "e": 1}, {"t": 0}])");
    struct Case {
        const char* name;
        Payloads payloads;
        QStringList errors;  // keys of errorsByCharacter
        QStringList firstErrorOrder;
        QStringList top;
        QStringList drilled;
    };
    // Each column falls back by itself: a history holding 1.5 is dropped whole, yet the error
    // counts and the drilled letters beside it are still read. Counts of a 2, e 1 and t 4 rank as
    // t, a, e. With a and e both at 2 and no history, text order decides.
    const Case cases[] = {
        {"all NULL", {null, null, null, null}, {}, {}, {}, {}},
        {"errors NULL, history present", {null, fourSeconds, null, null}, {}, {}, {}, {}},
        {"one letter: no order, whatever the history",
         {bytes(R"({"x": 5})"), fourSeconds, null, null},
         {"x"},
         {},
         {"x"},
         {}},
        {"first errors, a count of 0 does not count",
         {bytes(R"({"a": 2, "e": 1, "t": 4})"), fourSeconds, null, null},
         {"a", "e", "t"},
         {"e", "a"},
         {"t", "a", "e"},
         {}},
        {"history NULL", {bytes(R"({"a": 2, "e": 2})"), null, null, null}, {"a", "e"}, {}, {"a", "e"}, {}},
        {"bytes that are not JSON",
         {bytes("\x01\x02not json"), bytes("[{"), bytes("{"), bytes("\xFF")},
         {},
         {},
         {},
         {}},
        {"JSON of another shape",
         {bytes(R"(["a"])"), bytes(R"({"a": 1})"), bytes(R"({"a": "1"})"), bytes(R"({"q": 1})")},
         {},
         {},
         {},
         {}},
        {"history of another shape",
         {bytes(R"({"a": 1, "b": 1})"), bytes(R"([{"a": 1.5}])"), null, bytes(R"(["q"])")},
         {"a", "b"},
         {},
         {"a", "b"},
         {"q"}},
        {"a marked payload that does not decompress",
         {tavloCompressed(QByteArray(200, 'a')).chopped(8), null, null, null},
         {},
         {},
         {},
         {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pads the counter to twelve digits, giving ...-000000000001 for the first case, so each
        // row has its own well-formed UUID and a payload is the only thing that can go wrong.
        const QString id = QStringLiteral("00000000-0000-4000-8000-%1").arg(++n, 12, 10, QLatin1Char('0'));
        insert(id, c.payloads);
        SessionSummary s;
        ASSERT_NO_THROW(s = read(id));
        EXPECT_EQ(s.errorsByCharacter.keys(), c.errors);
        EXPECT_EQ(s.firstErrorOrder, c.firstErrorOrder);
        EXPECT_EQ(s.topTypoChips, c.top);
        EXPECT_EQ(s.drilledLetters, c.drilled);
        // Holds for the whole table, since its correctByCharacter payloads are NULL, broken JSON,
        // or a count written as the string "1".
        EXPECT_TRUE(s.correctByCharacter.isEmpty());
    }
}

TEST_F(SessionSummaryRows, ARequiredColumnThatIsNullNamesTheColumn)
{
    insert(kId, {});
    db_.read([&](Connection& c) {
        // The stored layoutId is valid; the query puts a NULL under its name instead. It also
        // leaves out learnGroupIndex and the payload columns, so fromRow has to reach layoutId
        // without failing on those.
        const auto row = c.fetchOne(QStringLiteral("SELECT id, date, duration, targetDuration, wpm, rawWpm, cpm, "
                                                   "accuracy, consistency, correctChars, incorrectChars, extraChars, "
                                                   "missedChars, language, NULL AS layoutId, wordSetId, punctuation, "
                                                   "numbers, capitals, profileId FROM sessions"));
        try {
            SessionSummary::fromRow(*row);
            FAIL() << "no error";
        } catch (const RowDecodingError& e) {
            EXPECT_EQ(e.column(), QStringLiteral("layoutId"));
        }
    });
}

// Letters missing from the first-error list rank after the listed ones with the same count, and a
// listed letter without a count is not added.
TEST(SessionSummary, TopTyposRankByCountThenFirstErrorThenText)
{
    struct Case {
        CharacterCounts counts;
        QStringList order;
        qsizetype limit;
        QStringList expected;
    };
    const auto L = [](const char* s) { return QString::fromUtf8(s); };
    // In the first case a, b and d tie at 4. d and a follow the given order, b comes after them as
    // unlisted, and c with 2 falls to the limit of 3. The fourth case shows that 9 errors beat an
    // earlier first error.
    const Case cases[] = {
        {{{L("a"), 4}, {L("b"), 4}, {L("c"), 2}, {L("d"), 4}}, {L("d"), L("a")}, 3, {L("d"), L("a"), L("b")}},
        {{{L("y"), 2}, {L("x"), 2}}, {}, 3, {L("x"), L("y")}},
        {{{L("y"), 2}, {L("x"), 2}, {L("z"), 2}}, {L("z")}, 3, {L("z"), L("x"), L("y")}},
        {{{L("a"), 1}, {L("b"), 9}}, {L("a"), L("b")}, 3, {L("b"), L("a")}},
        {{{L("a"), 1}, {L("b"), 2}, {L("c"), 3}, {L("d"), 4}}, {}, 2, {L("d"), L("c")}},
        {{}, {L("a")}, 3, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SessionSummary::topTypos(c.counts, c.order, c.limit), c.expected)
            << c.expected.join(u',').toStdString();
}

TEST(SessionSummary, JsonRoundTripAndRequiredKeys)
{
    for (std::optional<qint64> group : {std::optional<qint64>(), std::optional<qint64>(11)}) {
        const SessionSummary s = sampleSummary(group);
        for (DateForm form : {DateForm::referenceSeconds, DateForm::iso8601}) {
            const auto encoded = s.toJson(form);
            ASSERT_TRUE(encoded);
            // An absent group leaves its key out instead of writing null, hence 25 keys against
            // 26.
            EXPECT_EQ(encoded->size(), group ? 26 : 25);
            EXPECT_EQ(encoded->contains(QStringLiteral("learnGroupIndex")), group.has_value());
            // A failed decode gives an empty optional, which never equals a summary, so this line
            // also catches rejection.
            EXPECT_EQ(SessionSummary::fromJson(*encoded, form), s);
        }
    }

    // The derived lists are taken as they stand, not derived again.
    QJsonObject object = *sampleSummary(std::nullopt).toJson(DateForm::referenceSeconds);
    object.insert(QStringLiteral("topTypoChips"), QJsonArray{QStringLiteral("z")});
    object.insert(QStringLiteral("firstErrorOrder"), QJsonArray{});
    // An explicit null reads like a missing key for this optional field.
    object.insert(QStringLiteral("learnGroupIndex"), QJsonValue::Null);
    const auto decoded = SessionSummary::fromJson(object, DateForm::referenceSeconds);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->topTypoChips, QStringList{QStringLiteral("z")});
    EXPECT_TRUE(decoded->firstErrorOrder.isEmpty());
    EXPECT_EQ(decoded->learnGroupIndex, std::nullopt);

    for (const char* key : {"profileId", "topTypoChips", "firstErrorOrder", "drilledLetters", "capitals"}) {
        // Starts from a complete object each time, so exactly one key is missing and the rejection
        // can be blamed on it.
        QJsonObject missing = *sampleSummary(std::nullopt).toJson(DateForm::referenceSeconds);
        missing.remove(QLatin1String(key));
        EXPECT_EQ(SessionSummary::fromJson(missing, DateForm::referenceSeconds), std::nullopt) << key;
    }
    QJsonObject wrong = *sampleSummary(std::nullopt).toJson(DateForm::referenceSeconds);
    // Optional means absent or null; a value of the wrong type still rejects the whole object.
    wrong.insert(QStringLiteral("learnGroupIndex"), QStringLiteral("3"));
    EXPECT_EQ(SessionSummary::fromJson(wrong, DateForm::referenceSeconds), std::nullopt);
}
