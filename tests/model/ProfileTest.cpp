/*
 * Exercises one value type along its two storage paths, JSON and the profiles table, plus its
 * equality and default name. JSON dates come as seconds since 2001 or as ISO text with a zone, and
 * a reader must use the form the writer used. Decoding is all or nothing: a missing required key
 * or a wrong type yields no profile, while an optional may be absent or null. The database test
 * migrates an in-memory database, inserts, reads back, updates and reads again, in that order.
 */
#include "model/Profile.h"
#include "db/DatabaseError.h"
#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"
#include "platform/Clock.h"
#include "platform/Localized.h"

#include <QJsonDocument>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tavlo;
using json::DateForm;

namespace {

QJsonObject object(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The text must end in Z, since Qt reads a time without a zone as local time. Milliseconds may be
// left out.
QDateTime utc(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

// Sets all seven fields, required and optional. The tests clear or change single fields from here,
// and the key count of 7 below depends on it.
Profile full()
{
    Profile p;
    p.id = QStringLiteral("p2");
    p.displayName = QStringLiteral("Anna");
    p.avatarSymbol = QStringLiteral("star.fill");
    p.colorHex = QStringLiteral("#FF9500");
    p.sortOrder = 2;
    p.createdAt = utc("2024-03-01T10:00:00Z");
    p.lastActiveAt = utc("2024-03-02T11:30:15Z");
    return p;
}

}  // namespace

TEST(Profile, RequiredKeysOnly)
{
    const QJsonObject input = object(R"({"id":"default","displayName":"You","sortOrder":0,"createdAt":0})");
    const auto p = Profile::fromJson(input, DateForm::referenceSeconds);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id, QStringLiteral("default"));
    EXPECT_EQ(p->createdAt, utc("2001-01-01T00:00:00Z"));
    EXPECT_EQ(p->avatarSymbol, std::nullopt);
    EXPECT_EQ(p->colorHex, std::nullopt);
    EXPECT_EQ(p->lastActiveAt, std::nullopt);
    // Equal to the input means that absent optionals are left out of the output, not written as
    // null.
    EXPECT_EQ(p->toJson(DateForm::referenceSeconds), input);

    const QJsonObject iso =
        object(R"({"id":"default","displayName":"You","sortOrder":0,"createdAt":"2001-01-01T00:00:00Z"})");
    EXPECT_EQ(Profile::fromJson(iso, DateForm::iso8601), p);
    EXPECT_EQ(p->toJson(DateForm::iso8601), iso);
}

TEST(Profile, RoundTripsInBothDateForms)
{
    const Profile p = full();
    for (DateForm form : {DateForm::referenceSeconds, DateForm::iso8601}) {
        const auto encoded = p.toJson(form);
        ASSERT_TRUE(encoded);
        EXPECT_EQ(encoded->size(), 7);
        const QByteArray text = QJsonDocument(*encoded).toJson(QJsonDocument::Compact);
        EXPECT_EQ(Profile::fromJson(QJsonDocument::fromJson(text).object(), form), p);
    }
    // Seconds since 2001 keep their fraction.
    const auto encoded = p.toJson(DateForm::referenceSeconds);
    // From 2001-01-01 to 2024-03-02 are 8,461 days, or 731,030,400 seconds; 11:30:15 adds 41,415.
    EXPECT_DOUBLE_EQ(encoded->value(QLatin1String("lastActiveAt")).toDouble(), 731071815.0);
    Profile withMs = p;
    withMs.lastActiveAt = p.lastActiveAt->addMSecs(250);
    EXPECT_EQ(Profile::fromJson(*withMs.toJson(DateForm::referenceSeconds), DateForm::referenceSeconds), withMs);
}

TEST(Profile, RejectsMissingOrMistypedValues)
{
    // Each text spoils one key of an otherwise good object. 1.5 and 1e19 fail because sortOrder
    // must be whole and fit 64 bits. A present optional is held to its type as well, so colorHex 5
    // refuses the whole profile.
    for (const char* bad : {
             R"({"id":"a","displayName":"A","createdAt":0})",
             R"({"id":"a","displayName":"A","sortOrder":1.5,"createdAt":0})",
             R"({"id":"a","displayName":"A","sortOrder":"1","createdAt":0})",
             R"({"id":"a","displayName":"A","sortOrder":1e19,"createdAt":0})",
             R"({"id":"a","displayName":"A","sortOrder":null,"createdAt":0})",
             R"({"id":"a","displayName":"A","sortOrder":1,"createdAt":"2001-01-01T00:00:00Z"})",
             R"({"id":"a","displayName":"A","sortOrder":1,"createdAt":1e300})",
             R"({"id":"a","displayName":"A","sortOrder":1,"createdAt":0,"colorHex":5})",
             R"({"id":"a","displayName":"A","sortOrder":1,"createdAt":0,"lastActiveAt":"yesterday"})",
             R"({"id":7,"displayName":"A","sortOrder":1,"createdAt":0})",
         })
        EXPECT_EQ(Profile::fromJson(object(bad), DateForm::referenceSeconds), std::nullopt) << bad;

    // ISO text needs its zone; a number is no ISO date.
    for (const char* bad : {
             R"({"id":"a","displayName":"A","sortOrder":1,"createdAt":"2024-03-01T10:00:00"})",
             R"({"id":"a","displayName":"A","sortOrder":1,"createdAt":0})",
         })
        EXPECT_EQ(Profile::fromJson(object(bad), DateForm::iso8601), std::nullopt) << bad;

    // Whole numbers written with a fraction part and null optionals are fine.
    const auto p =
        Profile::fromJson(object(R"({"id":"a","displayName":"A","sortOrder":3.0,"createdAt":0,"colorHex":null})"),
                          DateForm::referenceSeconds);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->sortOrder, 3);
    EXPECT_EQ(p->colorHex, std::nullopt);
    // The offset is applied: 02:00 at +02:00 is midnight UTC.
    const auto offset = Profile::fromJson(
        object(R"({"id":"a","displayName":"A","sortOrder":1,"createdAt":"2001-01-01T02:00:00+02:00"})"),
        DateForm::iso8601);
    ASSERT_TRUE(offset);
    EXPECT_EQ(offset->createdAt, utc("2001-01-01T00:00:00Z"));
}

TEST(Profile, EqualityTakesEveryFieldAndAbsence)
{
    const Profile p = full();
    EXPECT_EQ(p, full());
    // q is set back to p before each change, so each inequality rests on one field alone.
    Profile q = p;
    q.lastActiveAt.reset();
    EXPECT_NE(p, q);
    q = p;
    q.colorHex.reset();
    EXPECT_NE(p, q);
    q = p;
    q.sortOrder = 3;
    EXPECT_NE(p, q);
    q = p;
    q.createdAt = q.createdAt.addSecs(1);
    EXPECT_NE(p, q);
}

TEST(Profile, EncodingAnInvalidDateFails)
{
    Profile p = full();
    // A default-made QDateTime is invalid, and one such date fails the whole encoding instead of
    // dropping its key.
    p.createdAt = QDateTime();
    EXPECT_EQ(p.toJson(DateForm::referenceSeconds), std::nullopt);
}

TEST(Profile, DefaultDisplayName)
{
    EXPECT_EQ(Profile::defaultDisplayName(), QStringLiteral("You"));
    // The lookup holds beyond this test, so it is taken out again at the end; left in place, it
    // would turn the default name into Du for later callers too.
    setLocalizedLookup([](const QString& key, const QString& fallback) {
        return key == QLatin1String("profile.default.displayName") ? QStringLiteral("Du") : fallback;
    });
    EXPECT_EQ(Profile::defaultDisplayName(), QStringLiteral("Du"));
    setLocalizedLookup(nullptr);
}

TEST(Profile, RowRoundTripThroughTheProfilesTable)
{
    ManualClock clock(1'700'000'000.0);
    InMemoryDatabase db(DatabaseManager::configuration());
    // The migration creates the profiles table and its default row, so it must run before the
    // first insert.
    DatabaseManager::makeMigrator(clock).migrate(db);

    Profile bare = full();
    bare.id = QStringLiteral("p3");
    bare.avatarSymbol.reset();
    bare.colorHex.reset();
    bare.lastActiveAt.reset();
    // EXPECT_THROW catches the duplicate-id error inside the block, so the write ends normally and
    // the two earlier rows are there for the reads below.
    db.write([&](Connection& c) {
        full().insert(c);
        bare.insert(c);
        EXPECT_THROW(bare.insert(c), DatabaseError);  // same id twice
    });

    db.read([&](Connection& c) {
        // Asks SQL itself, because reading back through Profile would not show whether the columns
        // really hold NULL.
        const auto nulls =
            c.fetchOne(QStringLiteral("SELECT avatarSymbol IS NULL AND colorHex IS NULL "
                                      "AND lastActiveAt IS NULL AS allNull FROM profiles WHERE id = 'p3'"));
        EXPECT_TRUE(nulls->boolean(QStringLiteral("allNull")));
        std::vector<Profile> all = Profile::fetchAll(c);
        // Sorted by id, so the checks do not lean on the order of fetchAll: default, p2, p3.
        std::sort(all.begin(), all.end(), [](const Profile& a, const Profile& b) { return a.id < b.id; });
        ASSERT_EQ(all.size(), 3u);  // with the "default" row the migration creates
        EXPECT_EQ(all[0].id, QStringLiteral("default"));
        EXPECT_EQ(all[0].displayName, QStringLiteral("You"));
        EXPECT_EQ(all[1], full());
        EXPECT_EQ(all[2], bare);
    });

    Profile renamed = bare;
    renamed.displayName = QStringLiteral("Ben");
    renamed.colorHex = QStringLiteral("#00FF00");
    // No row has this id, so its update finds nothing and must return false.
    Profile ghost = bare;
    ghost.id = QStringLiteral("nobody");
    db.write([&](Connection& c) {
        EXPECT_TRUE(renamed.update(c));
        EXPECT_FALSE(ghost.update(c));
    });
    db.read([&](Connection& c) {
        const auto row = c.fetchOne(QStringLiteral("SELECT * FROM profiles WHERE id = 'p3'"));
        EXPECT_EQ(Profile::fromRow(*row), renamed);
        // A required column that is NULL fails with the column's name.
        const auto broken = c.fetchOne(QStringLiteral("SELECT id, NULL AS displayName, sortOrder, createdAt "
                                                      "FROM profiles WHERE id = 'p3'"));
        EXPECT_THROW(Profile::fromRow(*broken), RowDecodingError);
    });
}
