// A package's database is judged by the checks the next launch makes before
// it uses the history: one the launch would set aside or refuse to run on
// is no archive to restore, and the user's own history must stay.
#include "ArchiveTestSupport.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "model/LearnProgress.h"
#include "support/TempHome.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tavlo {
namespace {

const QString kDamagedArchive = QStringLiteral("This archive is damaged and can't be restored; nothing was changed.");

// A package exported from three sessions and a running app's data folder of
// five (its pool open).
struct LaunchCheckScene {
    test::TempHome home;
    test::ArchiveFixture source{3};
    test::ArchiveFixture live{5};
    QString package = source.outPath(QStringLiteral("B.tavloarchive"));

    LaunchCheckScene() { source.service().exportArchive(package); }

    QString packageDatabase() const { return package + QStringLiteral("/tavlo.db"); }
    // Runs SQL on the package's database and declares its new size, as an
    // export of that database would have.
    void changePackageDatabase(const QStringList& statements, bool fresh = false)
    {
        if (fresh)
            QFile::remove(packageDatabase());
        {
            Connection db(packageDatabase(), Connection::Mode::readWrite, ConnectionConfiguration{});
            for (const QString& sql : statements)
                db.execute(sql);
        }
        const QString manifestPath = package + QStringLiteral("/manifest.json");
        QJsonObject manifest = QJsonDocument::fromJson(test::readBytes(manifestPath)).object();
        manifest[QStringLiteral("databaseBytes")] = QFileInfo(packageDatabase()).size();
        test::writeBytes(manifestPath, QJsonDocument(manifest).toJson());
    }

    // The error text of the restore, "" when it succeeds.
    QString restore()
    {
        try {
            live.service().restore(package);
            return {};
        } catch (const std::exception& error) {
            return archiveErrorDescription(error);
        }
    }

    // The relaunch the restore asks for: the app quits, the next launch
    // cleans up and opens the history as the app does.
    qint64 sessionsAtTheNextLaunch(bool* incident)
    {
        live.pool.reset();
        LearnProgress::resumeSaves();
        live.service().cleanUpAtLaunch();
        UserDefaults defaults;
        DatabaseHealth health(defaults);
        DatabaseManager::Dependencies d;
        d.folder = live.data;
        d.defaults = &defaults;
        d.clock = &live.clock;
        d.health = &health;
        d.executor = [](std::function<void()> work) { work(); };
        DatabaseManager manager(d);
        *incident = manager.loadUnacknowledgedIncident().has_value();
        return test::countSessions(*manager.dbPool());
    }
};

TEST(RestoreChecksLikeLaunch, ADatabaseTheLaunchWouldNotUseIsRefusedAndTheHistoryStays)
{
    struct Case {
        const char* what;
        std::function<void(LaunchCheckScene&)> spoil;
    };
    const Case cases[] = {
        {"a sessions table of other columns",
         [](LaunchCheckScene& s) {
             s.changePackageDatabase(
                 {QStringLiteral("CREATE TABLE sessions (x)"), QStringLiteral("INSERT INTO sessions VALUES (1)")},
                 true);
         }},
        {"the same, empty",
         [](LaunchCheckScene& s) { s.changePackageDatabase({QStringLiteral("CREATE TABLE sessions (x)")}, true); }},
        {"the first session's date no date",
         [](LaunchCheckScene& s) {
             s.changePackageDatabase({QStringLiteral(
                 "UPDATE sessions SET date = 'no date' WHERE rowid = (SELECT MIN(rowid) FROM sessions)")});
         }},
        {"the first session without an id",
         [](LaunchCheckScene& s) {
             s.changePackageDatabase(
                 {QStringLiteral("UPDATE sessions SET id = NULL WHERE rowid = (SELECT MIN(rowid) FROM sessions)")});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaunchCheckScene scene;
        c.spoil(scene);
        const QStringList before = test::treeLines(scene.live.data);

        EXPECT_EQ(scene.restore(), kDamagedArchive);
        EXPECT_EQ(test::treeLines(scene.live.data), before);
        EXPECT_FALSE(scene.live.pool->writesSuspended());
        bool incident = false;
        EXPECT_EQ(scene.sessionsAtTheNextLaunch(&incident), 5);
        EXPECT_FALSE(incident);
    }
}

TEST(RestoreChecksLikeLaunch, ADatabaseTheLaunchUsesIsRestored)
{
    struct Case {
        const char* what;
        std::function<void(LaunchCheckScene&)> change;
    };
    const Case cases[] = {
        {"as exported", [](LaunchCheckScene&) {}},
        // Only the first row is judged at launch; later rows are left out of
        // the lists that read them.
        {"a later session's date no date",
         [](LaunchCheckScene& s) {
             s.changePackageDatabase({QStringLiteral(
                 "UPDATE sessions SET date = 'no date' WHERE rowid = (SELECT MAX(rowid) FROM sessions)")});
         }},
        {"a date in seconds",
         [](LaunchCheckScene& s) {
             s.changePackageDatabase({QStringLiteral("UPDATE sessions SET date = 1700000000")});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaunchCheckScene scene;
        c.change(scene);

        EXPECT_EQ(scene.restore(), QString());
        bool incident = false;
        EXPECT_EQ(scene.sessionsAtTheNextLaunch(&incident), 3);
        EXPECT_FALSE(incident);
    }
}

}  // namespace
}  // namespace tavlo
