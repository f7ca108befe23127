// Temporaries an export or a restore leaves when the process is killed: the
// next launch (or the next export into that folder) removes its own, and
// never one that a live export still works in.
#include "ArchiveTestSupport.h"
#include "KillSupport.h"

#include "support/TempHome.h"

#include <sys/wait.h>
#include <unistd.h>

namespace tavlo {
namespace {

QStringList stagingIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".tavlo-export-*")},
                                  QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A data folder of three sessions, an output folder holding an earlier
// package, and an export killed while it wrote the new one.
struct KilledExport {
    test::ArchiveFixture fixture{3};
    test::DyingFileOps dying;
    QString target = fixture.outPath(QStringLiteral("Backup.tavloarchive"));
    QMap<QString, QByteArray> earlier;

    KilledExport()
    {
        fixture.service().exportArchive(target);
        earlier = test::treeHashes(target);
        // Killed once the database is in the package.
        dying.when = [](FileOps::Op op, const QString&, const QString&) { return op == FileOps::Op::list; };
        ExportArchiveService service([db = fixture.pool] { return db; }, [d = fixture.data] { return d; }, dying,
                                     fixture.clock);
        EXPECT_THROW(service.exportArchive(target), test::Killed);
        EXPECT_EQ(stagingIn(fixture.out).size(), 1);
    }
};

TEST(StaleTemporaries, AKilledExportsStagingGoesAtTheNextLaunchOrTheNextExport)
{
    {
        SCOPED_TRACE("the next launch");
        KilledExport k;
        k.fixture.service().cleanUpAtLaunch();
        EXPECT_TRUE(stagingIn(k.fixture.out).isEmpty());
        EXPECT_EQ(test::treeHashes(k.target), k.earlier);
    }
    {
        SCOPED_TRACE("the next export into that folder, the same minute");
        KilledExport k;
        k.fixture.service().exportArchive(k.fixture.outPath(QStringLiteral("Other.tavloarchive")));
        EXPECT_TRUE(stagingIn(k.fixture.out).isEmpty());
        EXPECT_EQ(test::treeHashes(k.target), k.earlier);
    }
}

TEST(StaleTemporaries, AStagingFolderInUseIsLeftAlone)
{
    // Another process (the archive tool) exports into the folder right now:
    // its staging folder names a process that lives (this one's parent).
    test::ArchiveFixture f{2};
    const QString staging = f.outPath(QStringLiteral(".tavlo-export-0f0f0f0f-0000-4000-8000-000000000001"));
    QDir().mkpath(staging + QStringLiteral("/Busy.tavloarchive"));
    test::writeBytes(staging + QStringLiteral("/.owner"), QByteArray::number(qint64(::getppid())));
    test::writeBytes(f.data + QStringLiteral("/.export-staging"), staging.toUtf8() + "\n");
    f.service().exportArchive(f.outPath(QStringLiteral("Mine.tavloarchive")));
    f.service().cleanUpAtLaunch();
    EXPECT_TRUE(QFileInfo::exists(staging + QStringLiteral("/Busy.tavloarchive")));
    // Once that process is gone, the next launch removes it.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    test::writeBytes(staging + QStringLiteral("/.owner"), QByteArray::number(qint64(gone)));
    f.service().cleanUpAtLaunch();
    EXPECT_FALSE(QFileInfo::exists(staging));
}

TEST(StaleTemporaries, ARestoreKilledAfterStagingLeavesNoIncomingCopy)
{
    test::TempHome home;
    test::ArchiveFixture source{3};
    const QString package = source.outPath(QStringLiteral("B.tavloarchive"));
    source.service().exportArchive(package);
    test::ArchiveFixture live{5};
    test::DyingFileOps dying;
    bool staged = false;
    // Killed at the first file operation after the database copy was staged.
    dying.when = [&staged](FileOps::Op op, const QString&, const QString& other) {
        if (staged)
            return true;
        staged =
            op == FileOps::Op::copyFile && QFileInfo(other).fileName().startsWith(QLatin1String("tavlo.db.incoming-"));
        return false;
    };
    ExportArchiveService service([db = live.pool] { return db; }, [d = live.data] { return d; }, dying, live.clock);
    EXPECT_THROW(service.restore(package), test::Killed);
    ASSERT_EQ(QDir(live.data).entryList({QStringLiteral("tavlo.db.incoming-*")}).size(), 1);

    live.service().cleanUpAtLaunch();
    EXPECT_TRUE(QDir(live.data).entryList({QStringLiteral("tavlo.db.incoming-*")}).isEmpty());
    EXPECT_EQ(test::countSessions(*live.pool), 5);
}

}  // namespace
}  // namespace tavlo
