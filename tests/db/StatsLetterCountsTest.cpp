#include "DbTestSupport.h"
#include "db/Connection.h"
#include "db/Row.h"
#include "model/FlatCharacterCounts.h"
#include "model/UuidText.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// The entries of a flat count array as a walk of its iterators gives them.
QList<std::pair<QString, qint64>> walkedEntries(const FlatCharacterCounts& counts)
{
    QList<std::pair<QString, qint64>> entries;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        entries.append({it.key(), it.value()});
    return entries;
}

}  // namespace

// The flat form answers every read as the map it stands for: the key order
// (UTF-16 code units, so U+1F600 sorts before U+FF01), lookups at the ends
// and between keys, equality.
TEST(StatsLetterCounts, ReadsAsTheMapItStandsFor)
{
    const CharacterCounts map = {{QStringLiteral("\uFF01"), 4}, {QStringLiteral("\U0001F600"), 5},
                                 {QStringLiteral("b"), 0},      {QStringLiteral("B"), -2},
                                 {QStringLiteral(" "), 7},      {QStringLiteral("e\u0301"), 1},
                                 {QStringLiteral("\u00E9"), 3}};
    const FlatCharacterCounts flat(map);
    EXPECT_EQ(walkedEntries(flat), test::entriesOf(map));
    EXPECT_EQ(flat.keys(), map.keys());
    EXPECT_EQ(flat.toMap(), map);
    EXPECT_EQ(flat.size(), map.size());
    EXPECT_FALSE(flat.isEmpty());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        EXPECT_TRUE(flat.contains(it.key())) << it.key().toStdString();
        EXPECT_EQ(flat.value(it.key(), 99), it.value()) << it.key().toStdString();
        EXPECT_EQ(flat.find(it.key()).key(), it.key());
    }
    // Before the first key, between two, after the last, a prefix of one.
    for (const QString& missing : {QString(), QStringLiteral("!"), QStringLiteral("a"), QStringLiteral("\uFFFF"),
                                   QStringLiteral("e"), QStringLiteral("bb")}) {
        EXPECT_FALSE(flat.contains(missing)) << missing.toStdString();
        EXPECT_EQ(flat.value(missing), 0);
        EXPECT_EQ(flat.value(missing, 9), 9);
        EXPECT_EQ(flat.find(missing), flat.cend());
    }

    CharacterCounts otherValue = map;
    otherValue[QStringLiteral("b")] = 1;
    CharacterCounts otherKey = map;
    otherKey.remove(QStringLiteral("b"));
    otherKey.insert(QStringLiteral("c"), 0);
    CharacterCounts oneMore = map;
    oneMore.insert(QStringLiteral("z"), 0);
    EXPECT_EQ(flat, FlatCharacterCounts(CharacterCounts(map)));
    EXPECT_EQ(flat, map) << "compared with a map, as the rows are in tests";
    for (const CharacterCounts& other : {otherValue, otherKey, oneMore, CharacterCounts()})
        EXPECT_NE(flat, FlatCharacterCounts(other));

    // Empty: default, from an empty map, from an empty list, cleared.
    FlatCharacterCounts cleared = flat;
    cleared.clear();
    for (const FlatCharacterCounts& empty :
         {FlatCharacterCounts(), FlatCharacterCounts(CharacterCounts()), FlatCharacterCounts({}), cleared}) {
        EXPECT_TRUE(empty.isEmpty());
        EXPECT_EQ(empty.cbegin(), empty.cend());
        EXPECT_FALSE(empty.contains(QString()));
        EXPECT_EQ(empty, FlatCharacterCounts());
        EXPECT_EQ(empty.toMap(), CharacterCounts());
    }
}

// Rows built in tests: a repeated key and an insert behave as the map's, and
// a copy shares the array until it changes.
TEST(StatsLetterCounts, BuildsAsTheMapDoes)
{
    const FlatCharacterCounts listed = {{QStringLiteral("b"), 1}, {QStringLiteral("a"), 2}, {QStringLiteral("b"), 3}};
    const CharacterCounts mapped = {{QStringLiteral("b"), 1}, {QStringLiteral("a"), 2}, {QStringLiteral("b"), 3}};
    EXPECT_EQ(listed.toMap(), mapped);

    FlatCharacterCounts grown = listed;
    EXPECT_TRUE(grown.isSharedWith(listed));
    CharacterCounts expected = mapped;
    const std::pair<QString, qint64> inserts[] = {
        {QStringLiteral("c"), 5}, {QString(), 6}, {QStringLiteral("a"), 7}, {QStringLiteral("ab"), 8}};
    for (const auto& [key, value] : inserts) {
        grown.insert(key, value);
        expected.insert(key, value);
    }
    EXPECT_FALSE(grown.isSharedWith(listed));
    EXPECT_EQ(grown.toMap(), expected);
    EXPECT_EQ(walkedEntries(grown), test::entriesOf(expected));
    EXPECT_EQ(listed.toMap(), mapped) << "the copy it was made from is untouched";
}

// The statistics rows read every stored form of the two columns as the map
// reader does: the writer's compressed payloads, keys out of order, a
// repeated key (the last count wins, as in the map), the forms only the
// document reads, and each damaged or foreign form (empty, as the map).
TEST(StatsLetterCounts, StoredPayloadsReadAsTheirMaps)
{
    struct StoredForm {
        const char* what;
        SqlValue value;  // none: the columns as the writer stored them
        CharacterCounts counts;
    };
    const StoredForm forms[] = {
        {"as written", SqlValue(), {}},
        {"out of order, past the BMP",
         QByteArray("{\"\xEF\xBC\x81\":1,\"\xF0\x9F\x98\x80\":2,\"a\":3}"),
         {{QStringLiteral("\uFF01"), 1}, {QStringLiteral("\U0001F600"), 2}, {QStringLiteral("a"), 3}}},
        {"repeated key", QByteArray(R"({"b":1,"a":2,"b":3})"), {{QStringLiteral("a"), 2}, {QStringLiteral("b"), 3}}},
        {"repeated key out of order",
         QByteArray(R"({"b":1,"c":2,"b":3,"a":4})"),
         {{QStringLiteral("a"), 4}, {QStringLiteral("b"), 3}, {QStringLiteral("c"), 2}}},
        {"escaped key", QByteArray(R"({"\u00fc":2,"a":1})"), {{QStringLiteral("a"), 1}, {QStringLiteral("\u00FC"), 2}}},
        {"white space", QByteArray(R"({ "z": 1, "a": 2 })"), {{QStringLiteral("a"), 2}, {QStringLiteral("z"), 1}}},
        {"empty object", QByteArray("{}"), {}},
        {"JSON null", QByteArray("null"), {}},
        {"a fraction", QByteArray(R"({"a":3.5})"), {}},
        {"an array", QByteArray("[1,2]"), {}},
        {"no JSON", QByteArray("{"), {}},
        {"does not inflate", QByteArray::fromHex("1f9d00ff"), {}},
        {"text, not a blob", QStringLiteral(R"({"a":1})"), {}},
        {"NULL", SqlValue(std::nullopt), {}},
    };
    test::StoreOnMemory s;
    QList<QUuid> ids;
    SessionResult written;
    for (qsizetype i = 0; i < std::ssize(forms); ++i) {
        SessionResult r = test::resultAt(QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC).addSecs(60 * i));
        r.correctByCharacter = {{QStringLiteral("a"), 5}, {QStringLiteral("\u00E9"), 1}, {QStringLiteral(" "), 9}};
        ASSERT_TRUE(s.store->saveSession(r));
        ids.append(r.id);
        if (i == 0) {
            written = r;
            continue;
        }
        s.db->write([&](Connection& c) {
            c.execute(QStringLiteral("UPDATE sessions SET errorsByCharacter = ?, correctByCharacter = ? WHERE id = ?"),
                      {forms[i].value, forms[i].value, r.id});
        });
    }
    ASSERT_FALSE(written.errorsByCharacter.isEmpty());

    const auto rows = s.store->fetchStatsSessions();
    ASSERT_EQ(rows.size(), std::ssize(forms));
    const std::vector<Row> stored = s.db->read([](Connection& c) {
        return c.fetchAll(QStringLiteral("SELECT id, errorsByCharacter, correctByCharacter FROM sessions"));
    });
    ASSERT_EQ(std::ssize(stored), std::ssize(forms));
    for (const Row& row : stored) {
        const QUuid id =
            DatabaseUuid::fromText(row.optionalText(QStringLiteral("id")).value_or(QString())).value_or(QUuid());
        const qsizetype at = ids.indexOf(id);
        ASSERT_GE(at, 0);
        const StoredForm& form = forms[at];
        SCOPED_TRACE(form.what);
        const auto held = std::find_if(rows.cbegin(), rows.cend(), [&](const auto& r) { return r.id == id; });
        ASSERT_NE(held, rows.cend());
        const std::tuple<const char*, const FlatCharacterCounts&, const CharacterCounts&> columns[] = {
            {"errorsByCharacter", held->errorsByCharacter, at == 0 ? written.errorsByCharacter : form.counts},
            {"correctByCharacter", held->correctByCharacter, at == 0 ? written.correctByCharacter : form.counts},
        };
        for (const auto& [column, flat, expected] : columns) {
            const CharacterCounts byMap =
                SessionStore::decodePayloadColumn(row, QString::fromLatin1(column), CharacterCounts{});
            EXPECT_EQ(byMap, expected) << column;
            EXPECT_EQ(walkedEntries(flat), test::entriesOf(byMap)) << column;
        }
    }
}
