// A package's database is judged by the checks the next launch makes before
// it uses the history: one the launch would set aside or refuse to run on
// is no archive to restore, and the user's own history must stay.
#include "ArchiveTestSupport.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Migrator.h"
#include "db/SessionStore.h"
#include "model/LearnProgress.h"
#include "model/SessionResult.h"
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

    // A package database made anew by `make` on a plain pool (an export's
    // copy is in journal mode DELETE, without companions), its size declared.
    void replacePackageDatabase(const std::function<void(DatabaseWriter&)>& make)
    {
        QFile::remove(packageDatabase());
        {
            DatabasePool db(packageDatabase(), ConnectionConfiguration{}, 1);
            make(db);
        }
        changePackageDatabase({});
    }

    // What the relaunch the restore asks for finds: the app quits, the next
    // launch cleans up and opens the history as the app does, then a
    // session typed after it is saved.
    struct Launch {
        qint64 sessions = -1;
        QString incident;  // empty: none
        bool saved = false;
    };
    Launch theNextLaunch()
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
        Launch launch;
        if (const auto incident = manager.loadUnacknowledgedIncident())
            launch.incident = incident->reason;
        try {
            launch.sessions = test::countSessions(*manager.dbPool());
        } catch (const std::exception&) {
        }
        SessionStore::Dependencies s;
        s.dbProvider = [pool = manager.dbPool()]() -> std::shared_ptr<DatabaseWriter> { return pool; };
        s.clock = &live.clock;
        s.health = &health;
        SessionStore store(std::move(s));
        SessionResult typed = SessionResult::sample();
        typed.id = QUuid::createUuid();
        typed.date = live.clock.nowDate();
        launch.saved = store.saveSession(typed);
        return launch;
    }
    qint64 sessionsAtTheNextLaunch(bool* incident)
    {
        const Launch launch = theNextLaunch();
        *incident = !launch.incident.isEmpty();
        return launch.sessions;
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

// A package database that claims this version's schema but does not hold
// it: the next launch's migrations would fail on it (or leave it without a
// table the history writes), and every launch after with them. The restore
// opens the staged copy as the launch does and refuses it; the user's
// history is untouched.
TEST(RestoredArchiveLaunches, AHistoryTheLaunchCannotOpenIsRefusedAndTheHistoryStays)
{
    struct Case {
        const char* what;
        QStringList statements;
    };
    const Case cases[] = {
        {"no record of its migrations", {QStringLiteral("DROP TABLE tavlo_migrations")}},
        {"its record emptied", {QStringLiteral("DELETE FROM tavlo_migrations")}},
        {"its record without the first migration",
         {QStringLiteral("DELETE FROM tavlo_migrations WHERE identifier = 'v1_sessions'")}},
        {"its record without a later migration",
         {QStringLiteral("DELETE FROM tavlo_migrations WHERE identifier = 'v7_session_tombstones'")}},
        {"every migration recorded, the day table gone", {QStringLiteral("DROP TABLE dailyStats")}},
        {"every migration recorded, an index gone", {QStringLiteral("DROP INDEX idx_sessions_stats")}},
        {"every migration recorded, a column gone",
         {QStringLiteral("ALTER TABLE sessions DROP COLUMN backspaceCount")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaunchCheckScene scene;
        scene.changePackageDatabase(c.statements);
        const QStringList before = test::treeLines(scene.live.data);

        const QString refusal = scene.restore();
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("Incompatible archive: "))) << refusal.toStdString();
        EXPECT_EQ(test::treeLines(scene.live.data), before);
        EXPECT_FALSE(scene.live.pool->writesSuspended());
        const auto launch = scene.theNextLaunch();
        EXPECT_EQ(launch.incident, QString());
        EXPECT_EQ(launch.sessions, 5);
        EXPECT_TRUE(launch.saved);
    }
}

// An archive of an older version's history, its record as that version
// left it, is brought up to this one before it is installed: the next
// launch has nothing to migrate and saves into it.
TEST(RestoredArchiveLaunches, AnOlderHistoryIsMigratedBeforeItIsInstalled)
{
    for (const char* upTo : {"v1_dailyStats", "v9_profiles", "v15_learn_track_index"}) {
        SCOPED_TRACE(upTo);
        LaunchCheckScene scene;
        scene.replacePackageDatabase([&](DatabaseWriter& db) {
            DatabaseManager::makeMigrator(scene.live.clock).migrate(db, QString::fromLatin1(upTo));
            test::insertSessions(db, 3);
        });

        EXPECT_EQ(scene.restore(), QString());
        const QStringList installed = [&] {
            Connection c(scene.live.data + QStringLiteral("/tavlo.db"), Connection::Mode::readOnly,
                         ConnectionConfiguration{});
            return Migrator::appliedIdentifiers(c);
        }();
        EXPECT_EQ(installed, DatabaseManager::makeMigrator(scene.live.clock).identifiers());
        const auto launch = scene.theNextLaunch();
        EXPECT_EQ(launch.incident, QString());
        EXPECT_EQ(launch.sessions, 3);
        EXPECT_TRUE(launch.saved);
    }
}

}  // namespace
}  // namespace tavlo
