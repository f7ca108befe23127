/*
 * Checks where the app puts its data, config, cache and temporary files, and how file names and
 * contents are vetted. The path tests compare the folders under a temporary home with those used
 * when TAVLO_HOME is unset, which fall back to Qt's generic locations. The file tests probe the
 * edges of the name check and the read cap.
 */
#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "support/TempHome.h"

#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace tavlo;

TEST(AppPaths, TavloHomeMovesEveryPath)
{
    test::TempHome home;
    const QString root = QDir::cleanPath(home.path());
    EXPECT_EQ(AppPaths::home(), home.path());
    EXPECT_EQ(AppPaths::applicationSupportDir(), root + QStringLiteral("/data/Tavlo"));
    EXPECT_EQ(AppPaths::configDir(), root + QStringLiteral("/config/Tavlo"));
    EXPECT_EQ(AppPaths::privateTempDir(), root + QStringLiteral("/tmp"));
    EXPECT_EQ(AppPaths::cacheDir(), root + QStringLiteral("/cache/Tavlo"));
    EXPECT_EQ(AppPaths::defaultsFile(), root + QStringLiteral("/config/Tavlo/defaults.json"));
    EXPECT_TRUE(AppPaths::ensureDir(AppPaths::applicationSupportDir()));
    EXPECT_TRUE(QDir(root + QStringLiteral("/data/Tavlo")).exists());
}

TEST(AppPaths, WithoutTavloHomeTheStandardFoldersAreUsed)
{
    const QByteArray saved = qgetenv("TAVLO_HOME");
    qunsetenv("TAVLO_HOME");
    // Fetched while the variable is unset; once it is set again the folders would follow whatever
    // it names.
    const QString data = AppPaths::applicationSupportDir();
    const QString config = AppPaths::configDir();
    const QString cache = AppPaths::cacheDir();
    qputenv("TAVLO_HOME", saved);
    EXPECT_EQ(data, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tavlo"));
    EXPECT_EQ(config,
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Tavlo"));
    EXPECT_EQ(cache, QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Tavlo"));
}

TEST(AppPaths, OutsideNamesGoThroughTheCheckedPathHelper)
{
    struct Case {
        const char* name;
        bool safe;
    };
    const Case cases[] = {
        {"learn_progress_p2.json", true},
        {"a..b", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../x", false},
        {"a/b", false},
        {"a\\b", false},
        {"/etc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Files::isSafeComponent(QString::fromUtf8(c.name)), c.safe);
        // Both helpers must agree: a refused name yields no path at all, not a cleaned-up one. So
        // "a..b" passes, its dots being part of a longer name, while ".." does not.
        EXPECT_EQ(Files::childPath(QStringLiteral("/base"), QString::fromUtf8(c.name)).has_value(), c.safe);
    }
    // NUL needs its own check: the table's C strings end at the first NUL, so there it would read
    // as the empty name.
    EXPECT_FALSE(Files::isSafeComponent(QString(QChar(0))));
}

TEST(AppPaths, CappedReadsAndAtomicWrites)
{
    test::TempHome home;
    const QString path = home.file(QStringLiteral("sub/dir/file.bin"));
    ASSERT_TRUE(Files::writeAtomically(path, QByteArray(100, 'x')));
    EXPECT_EQ(Files::readCapped(path, 100)->size(), 100);
    // The cap is inclusive, and one byte over it is an error rather than a shortened read.
    EXPECT_EQ(Files::readCapped(path, 99).error, Files::ReadError::tooLarge);
    EXPECT_EQ(Files::readCapped(home.file(QStringLiteral("missing")), 100).error, Files::ReadError::unavailable);
}
