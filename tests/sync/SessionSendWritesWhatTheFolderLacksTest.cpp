// What a computer claims it sent (a session's link, a deletion confirmed, the
// first upload's list) can be lost or outlive the folder it was about: a
// write the history refused, a kill, another folder chosen, the zone made
// again. None of it may keep a session or its deletion from the folder, nor
// keep Settings from saying synced once the folder holds everything.
#include "FolderHomes.h"
#include "RoomlessIo.h"
#include "SyncComputer.h"

#include "backup/ExportArchiveService.h"
#include "db/DatabaseError.h"

#include <gtest/gtest.h>

#include <QDirIterator>

#include <atomic>

namespace tavlo::test {
namespace {

const QString kLackingA = QStringLiteral("1a1a1a1a-0000-4000-8000-0000000000e1");
const QString kLackingB = QStringLiteral("1b1b1b1b-0000-4000-8000-0000000000e2");
const QString kLackingC = QStringLiteral("1c1c1c1c-0000-4000-8000-0000000000e3");

// The history's next write is lost once armed (the computer killed before it
// landed, or the disk refusing it): it throws as a failed write does.
struct LostHistoryWrite {
    explicit LostHistoryWrite(FolderHome& home) : armed(std::make_shared<std::atomic<bool>>(false))
    {
        home.writes->beforeWrite = [flag = armed] {
            if (flag->exchange(false))
                throw DatabaseError(13, 13, QStringLiteral("database or disk is full"));
        };
    }
    void arm() { armed->store(true); }
    bool pending() const { return armed->load(); }
    std::shared_ptr<std::atomic<bool>> armed;
};

// B and A over copies of one folder; B's folder writes go through `io`.
struct LackingHomes {
    LackingHomes() : b(clock, kLackingB, io)
    {
        b.join();
        copyWhole(b.folder(), a.folder());
        a.join();
    }
    // Each sends, its files reach the other, and each presses Sync Now.
    void meet()
    {
        b.letTheKickSend();
        carryDevice(b.folder(), a.folder(), kLackingB);
        a.syncNow();
        carryDevice(a.folder(), b.folder(), kLackingA);
        b.syncNow();
        carryDevice(b.folder(), a.folder(), kLackingB);
        a.syncNow();
    }

    ManualClock clock{1'700'000'000.0};
    std::shared_ptr<RoomlessIo> io = std::make_shared<RoomlessIo>();
    FolderHome b;
    FolderHome a{clock, kLackingA};
};

QString sessionStatusOf(FolderHome& home)
{
    const cloud::SyncStatus status = home.sessions->status();
    if (status.is(cloud::SyncStatus::Case::idle))
        return QStringLiteral("synced");
    if (status.is(cloud::SyncStatus::Case::error))
        return QStringLiteral("error: ") + status.errorText();
    return QStringLiteral("neither synced nor an error");
}

TEST(SessionSendWritesWhatTheFolderLacks, ASessionDeletedWhileItsLinkIsMissingLeavesEveryComputer)
{
    struct Case {
        const char* what;
        // The write of its link lost, and the session deleted at the next
        // launch while sync boots (else another folder chosen and the shared
        // one chosen again with sync off, and the session deleted then).
        bool linkLost;
    };
    for (const Case c : {Case{"its link write lost, deleted while sync boots at the next launch", true},
                         Case{"another folder chosen and the shared one again, deleted with sync off", false}}) {
        SCOPED_TRACE(c.what);
        LackingHomes homes;
        FolderHome& b = homes.b;
        LostHistoryWrite lost(b);
        const SessionResult typed = resultAt(QDateTime::fromSecsSinceEpoch(1'699'000'000, Qt::UTC));
        ASSERT_TRUE(b.history->saveSession(typed));
        if (c.linkLost)
            lost.arm();
        b.letTheKickSend();
        ASSERT_FALSE(lost.pending()) << "no history write was lost";
        carryDevice(b.folder(), homes.a.folder(), kLackingB);
        homes.a.syncNow();
        ASSERT_TRUE(homes.a.sessionIds().contains(typed.id));

        if (c.linkLost) {
            b.quit();
            b.launch();
            b.sessions->startAtLaunch();
            b.texts->startAtLaunch();
            b.history->deleteSession(typed.id);
            FolderHome::settle();
        } else {
            b.sessions->disable();
            b.texts->disable();
            QTemporaryDir other;
            ASSERT_EQ(b.container->chooseFolder(other.path()), std::nullopt);
            FolderHome::settle();
            b.chooseFolder();
            FolderHome::settle();
            b.history->deleteSession(typed.id);
            FolderHome::settle();
            b.switchOn();
        }
        homes.meet();
        EXPECT_FALSE(b.sessionIds().contains(typed.id));
        EXPECT_FALSE(homes.a.sessionIds().contains(typed.id)) << "the session deleted on B is still on A";

        // A computer that joins later never sees it either.
        FolderHome joining(homes.clock, kLackingC);
        copyWhole(homes.a.folder(), joining.folder());
        carryDevice(b.folder(), joining.folder(), kLackingB);
        joining.join();
        EXPECT_FALSE(joining.sessionIds().contains(typed.id)) << "the computer that joined holds the deleted session";
    }
}

TEST(SessionSendWritesWhatTheFolderLacks, SessionsGoUpAgainWhenTheFolderLostThemThoughTheUnlinkingWasLost)
{
    struct Case {
        const char* what;
        // A fresh folder chosen (else the session zone removed from the shared
        // one, and made again by the next send).
        bool freshFolder;
    };
    for (const Case c : {Case{"a fresh folder chosen", true}, Case{"the session zone removed and made again", false}}) {
        SCOPED_TRACE(c.what);
        LackingHomes homes;
        FolderHome& b = homes.b;
        const QUuid one = b.typeSession().id;
        const QUuid two = b.typeSession().id;
        homes.meet();
        ASSERT_EQ(homes.a.sessionIds(), (QSet<QUuid>{one, two}));

        // The history's next write is lost: the unlinking of every session
        // that the folder change or the zone's loss asks for.
        LostHistoryWrite lost(b);
        QTemporaryDir fresh;
        const QString zone = QStringLiteral("/zones/") + b.sessions->zoneID().zoneName;
        lost.arm();
        if (c.freshFolder) {
            ASSERT_EQ(b.container->chooseFolder(fresh.path()), std::nullopt);
        } else {
            ASSERT_TRUE(QDir(b.folder() + zone).removeRecursively());
            b.syncNow();
        }
        FolderHome::settle();
        // Killed, and launched again.
        b.quit();
        b.launch();
        b.sessions->startAtLaunch();
        b.texts->startAtLaunch();
        FolderHome::settle();
        b.switchOn();
        b.syncNow();

        const QString folder = c.freshFolder ? fresh.path() : b.folder();
        EXPECT_EQ(recordNamesInFolder(folder, b.sessions->zoneID()), recordNamesOf({one, two}))
            << "the folder lacks B's sessions, which B reads as sent";
        EXPECT_EQ(sessionStatusOf(b), QStringLiteral("synced"));
        if (!c.freshFolder) {
            // And a computer that joins the folder made again gets them.
            FolderHome joining(homes.clock, kLackingC);
            copyWhole(b.folder(), joining.folder());
            joining.join();
            EXPECT_EQ(joining.sessionIds(), (QSet<QUuid>{one, two}));
        }
    }
}

TEST(SessionSendWritesWhatTheFolderLacks, AHistoryRestoredFromAComputerOfAnotherFolderGoesUpToThisOne)
{
    LackingHomes homes;
    FolderHome& b = homes.b;
    const QUuid one = b.typeSession().id;
    const QUuid two = b.typeSession().id;
    homes.meet();
    QTemporaryDir archives;
    const QString archive = archives.filePath(QStringLiteral("B.tavloarchive"));
    ExportArchiveService([&b] { return b.database; }, [&b] { return b.data.path(); }, FileOps::real(), homes.clock)
        .exportArchive(archive);

    // A new computer that syncs through a folder of its own takes B's
    // history in from the archive.
    FolderHome joined(homes.clock, kLackingC);
    joined.join();
    ExportArchiveService([&joined] { return joined.database; }, [&joined] { return joined.data.path(); },
                         FileOps::real(), homes.clock)
        .restore(archive);
    joined.relaunch();
    joined.syncNow();
    ASSERT_EQ(joined.sessionIds(), (QSet<QUuid>{one, two}));
    EXPECT_EQ(recordNamesInFolder(joined.folder(), joined.sessions->zoneID()), recordNamesOf({one, two}))
        << "the restored sessions are read as sent to a folder that never had them";
    EXPECT_EQ(sessionStatusOf(joined), QStringLiteral("synced"));
}

TEST(SessionSendWritesWhatTheFolderLacks, SettingsSaysSyncedOnceTheFolderHoldsWhatWaitedOnAFullDisk)
{
    LackingHomes homes;
    FolderHome& b = homes.b;
    // Two sessions typed with sync off, switched on with the disk full.
    b.sessions->disable();
    const SessionResult kept = resultAt(QDateTime::fromSecsSinceEpoch(1'699'000'000, Qt::UTC));
    const SessionResult deleted = resultAt(QDateTime::fromSecsSinceEpoch(1'699'000'060, Qt::UTC));
    ASSERT_TRUE(b.history->saveSession(kept));
    ASSERT_TRUE(b.history->saveSession(deleted));
    FolderHome::settle();
    homes.io->full = true;
    await(b.sessions->enable());
    FolderHome::settle();
    ASSERT_EQ(sessionStatusOf(b),
              QStringLiteral("error: The disk holding the sync folder is full. Free some space and try again."));

    // One of them is deleted before there is room again.
    b.deleteSession(deleted.id);
    homes.io->full = false;
    b.syncNow();
    homes.meet();

    EXPECT_EQ(b.sessionIds(), (QSet<QUuid>{kept.id}));
    EXPECT_EQ(homes.a.sessionIds(), (QSet<QUuid>{kept.id}));
    EXPECT_EQ(sessionStatusOf(b), QStringLiteral("synced")) << "B holds what A holds, yet does not say synced";
    EXPECT_EQ(sessionStatusOf(homes.a), QStringLiteral("synced"));
}

// `folder` made a copy of `saved`: the engine state folder as it stood, what
// a kill keeps when the writes queued since never landed.
void replaceWithCopyOf(const QString& saved, const QString& folder)
{
    // The state writes queued so far are on disk first.
    SerialQueue::drainAll();
    QDir(folder).removeRecursively();
    QDirIterator it(saved, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = folder + QDir(saved).relativeFilePath(from).prepend(u'/');
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile source(from);
        ASSERT_TRUE(source.copy(to)) << qPrintable(from) << " → " << qPrintable(to) << ": "
                                     << qPrintable(source.errorString());
    }
}

TEST(SessionSendWritesWhatTheFolderLacks, ASessionSentToAnotherFolderReachesThisOneWhateverAKillLost)
{
    struct Case {
        const char* what;
        // The engine state folder's writes since the other folder was chosen
        // lost at the kill.
        bool stateWritesLost;
        // The history's unlinking for the folder chosen again lost at the kill.
        bool unlinkingLost;
    };
    for (const Case c : {Case{"both lost", true, true}, Case{"the state writes lost", true, false},
                         Case{"the unlinking lost", false, true}}) {
        SCOPED_TRACE(c.what);
        LackingHomes homes;
        FolderHome& b = homes.b;
        LostHistoryWrite lost(b);
        const QString stateFolder = b.data.filePath(QStringLiteral("CloudSync"));
        QTemporaryDir saved;

        // Another folder chosen; the session typed there goes to it.
        b.sessions->disable();
        b.texts->disable();
        QTemporaryDir other;
        ASSERT_EQ(b.container->chooseFolder(other.path()), std::nullopt);
        FolderHome::settle();
        replaceWithCopyOf(stateFolder, saved.path());
        b.switchOn();
        const QUuid typed = b.typeSession().id;
        ASSERT_EQ(recordNamesInFolder(other.path(), b.sessions->zoneID()), recordNamesOf({typed}));

        // The shared folder chosen again and sync switched on while the
        // window is in the background, then the process killed.
        b.sessions->disable();
        b.texts->disable();
        b.activation.setActive(false);
        if (c.unlinkingLost)
            lost.arm();
        b.chooseFolder();
        await(b.sessions->enable());
        b.quit();
        ASSERT_FALSE(lost.pending()) << "no history write was lost";
        if (c.stateWritesLost)
            replaceWithCopyOf(saved.path(), stateFolder);
        b.activation.setActive(true);
        b.launch();
        b.sessions->startAtLaunch();
        b.texts->startAtLaunch();
        FolderHome::settle();
        homes.meet();

        EXPECT_TRUE(homes.a.sessionIds().contains(typed)) << "the session sent to the other folder never reached A";
        EXPECT_EQ(sessionStatusOf(b), QStringLiteral("synced"));
    }
}

TEST(SessionDatedAheadKept, ASessionFromAComputerWhoseClockRunsAheadReachesTheOthers)
{
    struct Case {
        const char* what;
        double ahead;
    };
    for (const Case c : {Case{"a day ahead", 86'400.0}, Case{"forty days ahead", 40 * 86'400.0},
                         Case{"ten years ahead", 3'650 * 86'400.0}}) {
        SCOPED_TRACE(c.what);
        LackingHomes homes;
        FolderHome& b = homes.b;
        const SessionResult typed =
            resultAt(QDateTime::fromMSecsSinceEpoch(qint64((homes.clock.now() + c.ahead) * 1000), Qt::UTC));
        ASSERT_TRUE(b.history->saveSession(typed));
        homes.meet();
        EXPECT_TRUE(homes.a.sessionIds().contains(typed.id)) << "the session dated ahead never reached A";
        // Asked for again or not, it stays: a relaunch changes nothing.
        homes.a.relaunch();
        homes.a.syncNow();
        EXPECT_EQ(homes.a.sessionIds(), b.sessionIds());
        EXPECT_EQ(sessionStatusOf(homes.a), QStringLiteral("synced"));
    }
}

}  // namespace
}  // namespace tavlo::test
