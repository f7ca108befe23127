// When the history cannot be opened in the data folder, this run's sessions
// go to a temporary database: it lies in a folder of this user alone, never
// in the temporary folder every account shares.
#include "DbTestSupport.h"
#include "support/SharedTemp.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

TEST(TempFilesPrivate, TheFallbackHistoryLiesInAFolderOfThisUserAlone)
{
    struct Case {
        const char* name;
        bool runtime;
        QString (*expectedFolder)(const SharedTemp&);
    };
    const Case cases[] = {
        {"a runtime folder", true,
         [](const SharedTemp& outside) { return outside.runtimeDir() + QStringLiteral("/Tavlo"); }},
        {"no runtime folder", false,
         [](const SharedTemp& outside) { return outside.dataFolder() + QStringLiteral("/tmp"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DbFixture f;  // before the shared folder moves: the test's own files stay apart
        SharedTemp outside(c.runtime);
        // The data folder's history is a folder: it cannot be opened, and
        // nothing can move it aside.
        ASSERT_TRUE(QDir().mkpath(f.dbPath()));
        ASSERT_TRUE(QDir().mkpath(f.path(QStringLiteral("tavlo.db.corrupt-") + f.stamp()) + QStringLiteral("/keep")));
        DatabaseManager::Dependencies d = f.dependencies();
        d.temporaryFolder.clear();  // the app's own

        DatabaseManager manager(d);
        DatabaseWriter& db = *manager.dbPool();
        ASSERT_TRUE(db.isFileBacked());
        EXPECT_EQ(QFileInfo(db.path()).path(), c.expectedFolder(outside));
        EXPECT_EQ(exposure(c.expectedFolder(outside)), QString());
        EXPECT_EQ(outside.filesInShared(), QStringList());
    }
}
