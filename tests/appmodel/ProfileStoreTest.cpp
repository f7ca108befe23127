/*
 * Exercises the profile store against in-memory databases, with a hand-driven clock so that
 * timestamps can be compared exactly. The store holds no database of its own: it is given a
 * function that supplies one, which lets a test empty the table, leave out the migrations or swap
 * the database between calls. Most tests start from a migrated database, so the "default" row is
 * already there before the first insert. Failures show up either as a DatabaseError or as a
 * captured log line, depending on the call.
 */
#include "appmodel/ProfileStore.h"
#include "ProfileTestSupport.h"
#include "db/DatabaseError.h"
#include "platform/Localized.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace tavlo;
using test::makeProfile;

namespace {

const QString kProfileStoreCategory = QStringLiteral("com.tavlo.ProfileStore");

// Keeps the order of the input, so comparing the result checks sorting as well as membership.
QStringList ids(const std::vector<Profile>& profiles)
{
    QStringList out;
    for (const Profile& p : profiles)
        out << p.id;
    return out;
}

// Member order matters: the clock must exist before the migrations read it, and both before the
// store. The store's lambda captures this, so a copied or moved fixture would still point at the
// old object.
struct StoreFixture {
    ManualClock clock{1'700'000'000.0};
    std::shared_ptr<InMemoryDatabase> database = test::migratedDatabase(clock);
    ProfileStore store{[this] { return std::shared_ptr<DatabaseWriter>(database); }, clock};

    // Counts from the clock's current time, so the same argument gives a later date once the clock
    // has advanced.
    QDateTime at(int seconds) const { return clock.nowDate().addSecs(seconds); }
    void emptyTable()
    {
        database->write([](Connection& c) { c.execute(QStringLiteral("DELETE FROM profiles")); });
    }
};

}  // namespace

TEST(ProfileStore, ListsDefaultFirstThenBySortOrderThenCreationTime)
{
    StoreFixture f;
    // Inserted out of order on purpose. The two rows with sort order 1 tie, and creation time
    // decides: 5 seconds comes before 20.
    f.store.insert(makeProfile(QStringLiteral("late-two"), 2, f.at(10)));
    f.store.insert(makeProfile(QStringLiteral("one-later"), 1, f.at(20)));
    f.store.insert(makeProfile(QStringLiteral("one-earlier"), 1, f.at(5)));
    EXPECT_EQ(ids(f.store.allProfiles()), (QStringList{"default", "one-earlier", "one-later", "late-two"}));
    EXPECT_EQ(f.store.maxSortOrder(), 2);

    EXPECT_TRUE(f.store.exists(QStringLiteral("one-later")));
    EXPECT_FALSE(f.store.exists(QStringLiteral("nobody")));
    EXPECT_EQ(f.store.profile(QStringLiteral("late-two")), makeProfile(QStringLiteral("late-two"), 2, f.at(10)));
    EXPECT_EQ(f.store.profile(QStringLiteral("nobody")), std::nullopt);
    // The id alone makes this a duplicate; the different sort order and date don't help.
    EXPECT_THROW(f.store.insert(makeProfile(QStringLiteral("late-two"), 3, f.at(30))), DatabaseError);

    // The new name comes first, then the id. Both are strings, so swapped arguments would still
    // compile.
    f.store.rename(QStringLiteral("Anna"), QStringLiteral("late-two"));
    f.store.remove(QStringLiteral("one-later"));
    f.store.remove(QStringLiteral("nobody"));
    EXPECT_EQ(f.store.profile(QStringLiteral("late-two"))->displayName, QStringLiteral("Anna"));
    EXPECT_EQ(ids(f.store.allProfiles()), (QStringList{"default", "one-earlier", "late-two"}));

    f.emptyTable();
    // Zero also stands for "no rows", so it doesn't prove that a profile exists.
    EXPECT_EQ(f.store.maxSortOrder(), 0);
    EXPECT_TRUE(f.store.allProfiles().empty());
}

TEST(ProfileStore, EnsureDefaultProfileKeepsAnExistingRowUntouched)
{
    StoreFixture f;
    f.store.rename(QStringLiteral("Family"), QStringLiteral("default"));
    const std::vector<Profile> before = f.store.allProfiles();
    // Moves the time on so that a rewritten timestamp would differ from the rows saved in before.
    f.clock.advance(3600);
    const Profile got = f.store.ensureDefaultProfile();
    EXPECT_EQ(got.displayName, QStringLiteral("Family"));
    EXPECT_EQ(got, before.front());
    EXPECT_EQ(f.store.allProfiles(), before);
}

TEST(ProfileStore, EnsureDefaultProfileCreatesTheRowOnAnEmptyTable)
{
    StoreFixture f;
    f.emptyTable();
    // The fraction checks that milliseconds survive storage, since the row read back must equal
    // the returned profile.
    f.clock.advance(12.345);
    const Profile got = f.store.ensureDefaultProfile();
    EXPECT_EQ(got.id, QStringLiteral("default"));
    EXPECT_EQ(got.displayName, QStringLiteral("You"));
    EXPECT_EQ(got.sortOrder, 0);
    EXPECT_EQ(got.createdAt, f.clock.nowDate());
    EXPECT_EQ(got.lastActiveAt, got.createdAt);
    EXPECT_EQ(f.store.allProfiles(), std::vector<Profile>{got});
}

TEST(ProfileStore, FailuresOfTheNonThrowingCallsAreLogged)
{
    ManualClock clock;
    // No migrations: there is no profiles table to read or write.
    auto bare = std::make_shared<InMemoryDatabase>(DatabaseManager::configuration());
    ProfileStore store([bare] { return bare; }, clock);
    test::LogCapture log;

    // Nothing can be stored, yet the caller still gets a usable default profile stamped with the
    // current time.
    const Profile got = store.ensureDefaultProfile();
    EXPECT_EQ(got.id, QStringLiteral("default"));
    EXPECT_EQ(got.lastActiveAt, clock.nowDate());
    store.setLastActive(clock.nowDate(), QStringLiteral("default"));
    // This call throws instead of logging, which is why only two messages are expected below.
    EXPECT_THROW(store.allProfiles(), DatabaseError);

    QStringList messages;
    for (const auto& line : log.lines(kProfileStoreCategory))
        messages << line.message;
    EXPECT_EQ(messages, (QStringList{"ensureDefaultProfile failed: <private>", "setLastActive failed: <private>"}));
}

TEST(ProfileStore, SetLastActiveStampsOnlyAnExistingRow)
{
    StoreFixture f;
    test::LogCapture log;
    const std::vector<Profile> before = f.store.allProfiles();
    // An unknown id neither adds a row nor counts as a failure, so the log stays empty.
    f.store.setLastActive(f.at(60), QStringLiteral("nobody"));
    EXPECT_EQ(f.store.allProfiles(), before);
    EXPECT_TRUE(log.lines(kProfileStoreCategory).isEmpty());

    f.store.setLastActive(f.at(60), QStringLiteral("default"));
    EXPECT_EQ(f.store.profile(QStringLiteral("default"))->lastActiveAt, f.at(60));
}

TEST(ProfileStore, AsksTheProviderForTheDatabaseAtEveryCall)
{
    ManualClock clock;
    std::shared_ptr<DatabaseWriter> current = test::migratedDatabase(clock);
    // Captured by reference, so the reassignment below reaches the store.
    ProfileStore store([&current] { return current; }, clock);
    store.insert(makeProfile(QStringLiteral("first"), 1, clock.nowDate()));
    EXPECT_TRUE(store.exists(QStringLiteral("first")));

    // A restore replaced the database between two calls.
    current = test::migratedDatabase(clock);
    EXPECT_FALSE(store.exists(QStringLiteral("first")));
    EXPECT_EQ(ids(store.allProfiles()), QStringList{"default"});
}

TEST(ProfileStore, NormalizedProfileName)
{
    struct Case {
        const char* typed;
        const char* expected;
    };
    // Only the ends are trimmed, Unicode spaces included; inner double spaces and letter case
    // stay. A name with nothing left becomes the fallback.
    const Case cases[] = {
        {"Anna", "Anna"},
        {"  Anna  ", "Anna"},
        {"\n\tAnna Lena\r\n", "Anna Lena"},
        {"Anna  Lena", "Anna  Lena"},
        {"anna", "anna"},
        {"\u00A0Anna\u2003", "Anna"},
        {"", "Profile"},
        {"   ", "Profile"},
        {" \n \t\r\n", "Profile"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalizedProfileName(QString::fromUtf8(c.typed)), QString::fromUtf8(c.expected)) << c.typed;

    setLocalizedLookup([](const QString& key, const QString& fallback) {
        return key == QLatin1String("menu.profiles.defaultName") ? QStringLiteral("Profil") : fallback;
    });
    EXPECT_EQ(normalizedProfileName(QStringLiteral(" ")), QStringLiteral("Profil"));
    // The lookup lives outside the test, so it is reset to keep "Profil" from reaching later ones.
    setLocalizedLookup(nullptr);
}
