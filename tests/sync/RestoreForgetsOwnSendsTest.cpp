// A restore brings back a history from before this computer's latest sends:
// the fetch from the zone's start that follows must deliver those sends too,
// instead of dropping them as news this computer already has.
#include "SyncComputer.h"

namespace tavlo::test {
namespace {

TEST(RestoreForgetsOwnSends, SessionsSentOrDeletedAfterTheArchiveAreAsSentAfterTheRelaunch)
{
    enum class Sync { onThroughout, offAtTheRestore, onAgainBeforeTheRelaunch };
    struct Case {
        const char* what;
        Sync sync;
    };
    const Case cases[] = {
        {"sync on throughout", Sync::onThroughout},
        {"sync off at the restore, on after the relaunch", Sync::offAtTheRestore},
        {"sync on again before the relaunch", Sync::onAgainBeforeTheRelaunch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SyncComputer a(QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000d8"));
        const QUuid first = a.save(1);
        const QUuid doomed = a.save(2);
        a.turnOn();
        QTemporaryDir out;
        const QString package = out.filePath(QStringLiteral("A.tavloarchive"));
        a.archives().exportArchive(package);

        // After the archive: a session typed and sent, another deleted and the
        // deletion sent; nothing fetched since.
        const QUuid later = a.save(3);
        a.sendKick();
        a.store->deleteSession(doomed);
        a.sendKick();
        ASSERT_EQ(a.sessionNames(), recordNamesOf({first, later}));
        ASSERT_EQ(recordNamesInFolder(a.sync.path(), a.service->zoneID()), recordNamesOf({first, later}));

        if (c.sync != Sync::onThroughout)
            a.turnOff();
        a.archives().restore(package);
        if (c.sync == Sync::onAgainBeforeTheRelaunch)
            a.turnOn();
        a.relaunch();
        a.turnOn();
        a.syncNow();

        EXPECT_EQ(a.sessionNames(), recordNamesOf({first, later}));
        // And they stay so once the fetch has moved past them.
        a.syncNow();
        EXPECT_EQ(a.sessionNames(), recordNamesOf({first, later}));
    }
}

}  // namespace
}  // namespace tavlo::test
