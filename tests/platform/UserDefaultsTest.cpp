/*
 * Checks a typed key-value store kept in a JSON file. Most tests that touch the disk write through
 * one store in an inner scope and then open a second store over the same path, so what they
 * compare has passed through the file and not just through memory. Others use a store without a
 * path to check conversions and removal. Damaged files are written by hand before the store opens
 * them, to see that they are moved away and kept.
 */
#include "platform/UserDefaults.h"
#include "platform/AppPaths.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QThread>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <thread>
#include <vector>

using namespace tavlo;

namespace {

// A file that can't be opened reads as empty, so a comparison with non-empty content fails if the
// file is missing.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// The first store is never flushed by hand: going out of scope must be enough for its values to be
// on disk. Types are checked along with values, since a bool or an integer could come back as
// another kind of number and still compare equal.
TEST(UserDefaults, TypesSurviveSaveAndReload)
{
    test::TempHome home;
    const QString path = home.file(QStringLiteral("defaults.json"));
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1765700000123, Qt::UTC);
    {
        UserDefaults d(path);
        // This is 2^53 + 1, which a double can't hold: it would round to 9007199254740992. The
        // value survives only if it never passes through a double on its way to the file and back.
        d.setInteger(QStringLiteral("int"), 9007199254740993LL);  // above 2^53
        d.setDouble(QStringLiteral("double"), 2.5);
        // JSON has no number for NaN, so the file needs another form for it.
        d.setDouble(QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN());
        d.setBool(QStringLiteral("bool"), false);
        d.setString(QStringLiteral("string"), QStringLiteral("Grüße"));
        d.setDate(QStringLiteral("date"), when);
        // Text that looks like a date must stay text; date() answers nullopt for it below.
        d.setString(QStringLiteral("notADate"), QStringLiteral("2026-01-01T00:00:00Z"));
        // The length is given because the first byte is zero; without it the array would end there
        // and be empty.
        d.set(QStringLiteral("data"), QByteArray("\x00\x01\xff", 3));
        d.set(QStringLiteral("array"), QVariantList{qint64(1), QStringLiteral("x"), true});
        d.set(QStringLiteral("dict"), QVariantMap{{QStringLiteral("k"), 3.0}});
        d.setInteger(QStringLiteral("zero"), 0);
    }
    UserDefaults d(path);
    EXPECT_EQ(d.object(QStringLiteral("int"))->typeId(), QMetaType::LongLong);
    EXPECT_EQ(d.integer(QStringLiteral("int")), 9007199254740993LL);
    EXPECT_EQ(d.object(QStringLiteral("double"))->typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(d.doubleValue(QStringLiteral("double")), 2.5);
    EXPECT_TRUE(std::isnan(d.doubleValue(QStringLiteral("nan"))));
    EXPECT_EQ(d.object(QStringLiteral("bool"))->typeId(), QMetaType::Bool);
    EXPECT_TRUE(d.contains(QStringLiteral("bool")));
    EXPECT_EQ(d.string(QStringLiteral("string")), QStringLiteral("Grüße"));
    EXPECT_EQ(d.date(QStringLiteral("date")), when);
    EXPECT_EQ(d.date(QStringLiteral("notADate")), std::nullopt);
    EXPECT_EQ(d.data(QStringLiteral("data")), QByteArray("\x00\x01\xff", 3));
    const QVariantList array = *d.array(QStringLiteral("array"));
    // Stops the test here if the size is wrong, because the lines below index into the list.
    ASSERT_EQ(array.size(), 3);
    EXPECT_EQ(array[0].typeId(), QMetaType::LongLong);
    EXPECT_EQ(array[1].typeId(), QMetaType::QString);
    EXPECT_EQ(array[2].typeId(), QMetaType::Bool);
    EXPECT_EQ(d.dictionary(QStringLiteral("dict"))->value(QStringLiteral("k")).typeId(), QMetaType::Double);
    // Presence apart from zero.
    EXPECT_TRUE(d.contains(QStringLiteral("zero")));
    EXPECT_FALSE(d.contains(QStringLiteral("missing")));
    EXPECT_EQ(d.object(QStringLiteral("missing")), std::nullopt);
}

// One table runs each stored value through all three number readers, which must convert and not
// fail when the stored type differs.
TEST(UserDefaults, ReadersConvertLikeTheSystemStore)
{
    UserDefaults d;
    d.setString(QStringLiteral("s1"), QStringLiteral("42"));
    d.setString(QStringLiteral("s2"), QStringLiteral("YES"));
    d.setString(QStringLiteral("s3"), QStringLiteral("abc"));
    d.setDouble(QStringLiteral("d"), 3.9);
    d.setBool(QStringLiteral("b"), true);
    d.setInteger(QStringLiteral("i"), 7);

    struct Case {
        const char* key;
        qint64 integer;
        bool boolean;
        double dbl;
    };
    // The readers judge text separately: "YES" is true as a boolean but 0 as a number, while "42"
    // is both 42 and true. The double 3.9 is cut to 3, not rounded to 4. A missing key reads as 0
    // and false, so only contains() tells it from a stored zero.
    const Case cases[] = {
        {"s1", 42, true, 42.0}, {"s2", 0, true, 0.0}, {"s3", 0, false, 0.0},      {"d", 3, true, 3.9},
        {"b", 1, true, 1.0},    {"i", 7, true, 7.0},  {"missing", 0, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(d.integer(QString::fromLatin1(c.key)), c.integer);
        EXPECT_EQ(d.boolean(QString::fromLatin1(c.key)), c.boolean);
        EXPECT_DOUBLE_EQ(d.doubleValue(QString::fromLatin1(c.key)), c.dbl);
    }
    EXPECT_EQ(d.string(QStringLiteral("i")), QStringLiteral("7"));
    EXPECT_EQ(d.string(QStringLiteral("missing")), std::nullopt);
    // Numbers and text convert into each other, but text is not wrapped into a list.
    EXPECT_EQ(d.array(QStringLiteral("s1")), std::nullopt);
}

TEST(UserDefaults, RemoveAndInvalidValue)
{
    UserDefaults d;
    d.setInteger(QStringLiteral("a"), 1);
    d.remove(QStringLiteral("a"));
    EXPECT_FALSE(d.contains(QStringLiteral("a")));
    d.setInteger(QStringLiteral("b"), 1);
    // Setting an invalid QVariant succeeds and works as a removal.
    EXPECT_TRUE(d.set(QStringLiteral("b"), QVariant()));
    EXPECT_FALSE(d.contains(QStringLiteral("b")));
    // A type the store can't keep is refused with false, and the key stays absent.
    EXPECT_FALSE(d.set(QStringLiteral("c"), QVariant::fromValue(QPoint(1, 2))));
    EXPECT_FALSE(d.contains(QStringLiteral("c")));
}

// The unreadable file must be kept under another name, so that later writes to the original path
// can't destroy what the user had.
TEST(UserDefaults, DamagedFileIsSetAsideAndNeverOverwritten)
{
    test::TempHome home;
    QDir().mkpath(home.path());
    const QString path = home.file(QStringLiteral("defaults.json"));
    const QByteArray garbage("{ this is not json");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    QString aside;
    {
        UserDefaults d(path);
        EXPECT_TRUE(d.keys().isEmpty());
        aside = d.setAsidePath();
        // The path is needed after this scope to read the file back, so an empty one ends the
        // test.
        ASSERT_FALSE(aside.isEmpty());
        EXPECT_TRUE(aside.startsWith(path + QStringLiteral(".damaged-")));
        d.setString(QStringLiteral("k"), QStringLiteral("v"));
        // Writes a new file at the original path; the check below then proves that this did not
        // touch the damaged one.
        d.flush();
    }
    EXPECT_EQ(readAll(aside), garbage);
    UserDefaults again(path);
    EXPECT_EQ(again.string(QStringLiteral("k")), QStringLiteral("v"));
    // The path belongs to the store that did the moving. The new file is sound, so a later store
    // reports none.
    EXPECT_TRUE(again.setAsidePath().isEmpty());
}

TEST(UserDefaults, StructurallyWrongFileIsDamagedToo)
{
    test::TempHome home;
    const QString path = home.file(QStringLiteral("defaults.json"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // This parses as JSON, so only a check of its structure can turn it down.
        f.write(R"({"format":"tavlo.defaults","values":[{"k":{"int":"12"}}]})");
    }
    UserDefaults d(path);
    EXPECT_FALSE(d.setAsidePath().isEmpty());
    // The file was moved, not copied, and nothing has been set since, so the original path is
    // free.
    EXPECT_FALSE(QFile::exists(path));
}

// Four threads write 200 keys each, from "t0.0" to "t3.199". No key is shared, so a count below
// 800 means that a write was lost.
TEST(UserDefaults, ConcurrentWritersAllLand)
{
    test::TempHome home;
    const QString path = home.file(QStringLiteral("defaults.json"));
    {
        UserDefaults d(path);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&d, t] {
                for (int i = 0; i < 200; ++i)
                    d.setInteger(QStringLiteral("t%1.%2").arg(t).arg(i), i);
            });
        }
        // All writers must have ended before the store they refer to goes out of scope.
        for (auto& th : threads)
            th.join();
    }
    UserDefaults d(path);
    EXPECT_EQ(d.keys().size(), 800);
    EXPECT_EQ(d.integer(QStringLiteral("t3.199")), 199);
}

TEST(UserDefaults, StandardStoreLivesInTheConfigFolder)
{
    // TAVLO_HOME is the per-process test home set by the test main.
    UserDefaults& d = UserDefaults::standard();
    EXPECT_EQ(d.filePath(), AppPaths::configDir() + QStringLiteral("/defaults.json"));
    d.setBool(QStringLiteral("x"), true);
    // Forces the write now: this shared store does not go out of scope in the test, so the file
    // could not otherwise be expected yet.
    d.flush();
    EXPECT_TRUE(QFile::exists(d.filePath()));
}
