// A restore replaces the history the session sync had fetched into: the
// next launch fetches the whole zone again, so sessions that reached the
// sync folder after the archive was made come back.
#include "SyncComputer.h"

namespace tavlo::test {
namespace {

TEST(RestoreRefetchesSessions, SessionsThatReachedTheFolderAfterTheArchiveArriveAfterTheRelaunch)
{
    SyncComputer a(QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000f1"));
    SyncComputer b(QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000f2"));
    const QUuid first = a.save(1);
    a.turnOn();

    // The archive holds only the first session.
    QTemporaryDir out;
    const QString package = out.filePath(QStringLiteral("A.tavloarchive"));
    ExportArchiveService service([db = a.database] { return db; }, [folder = a.data.path()] { return folder; },
                                 FileOps::real(), a.clock);
    service.exportArchive(package);

    // B's session reaches A's folder and A fetches it.
    carrySyncFiles(a.sync.path(), b.sync.path());
    const QUuid second = b.save(2);
    b.turnOn();
    carrySyncFiles(b.sync.path(), a.sync.path());
    a.syncNow();
    ASSERT_EQ(a.sessionIds(), (QSet<QUuid>{first, second}));

    service.restore(package);
    a.quit();
    a.launch();
    a.turnOn();
    a.syncNow();

    EXPECT_EQ(a.sessionIds(), (QSet<QUuid>{first, second}));
    // The marker is spent: the launch after this one fetches from its token.
    EXPECT_TRUE(QDir(a.data.filePath(QStringLiteral("CloudSync")))
                    .entryList({QStringLiteral("*restore*")}, QDir::Files)
                    .isEmpty());
}

}  // namespace
}  // namespace tavlo::test
