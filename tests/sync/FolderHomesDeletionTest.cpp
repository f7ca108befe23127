// A session one computer typed, deleted on another, which compacts its files
// half a year later while the first computer's files still hold the session:
// neither a computer that joins then nor one that restores an archive made
// before the deletion may find it again.
#include "FolderHomes.h"

#include "backup/ExportArchiveService.h"

#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

const QString kDeletingHome = QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000d4");
const QString kTypingHome = QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000d5");
const QString kJoiningHome = QStringLiteral("0c0c0c0c-0000-4000-8000-0000000000d6");
constexpr int kDeletingSmallWorld = 8;

TEST(FolderDeletionsKept, ASessionDeletedHalfAYearBeforeStaysDeletedOnEveryComputer)
{
    ManualClock clock{1'700'000'000.0};
    FolderHome b(clock, kTypingHome);
    b.join();
    const QUuid session = b.typeSession().id;
    ASSERT_EQ(b.linkedCount(), 1);
    QTemporaryDir archives;
    const QString archive = archives.filePath(QStringLiteral("B.tavloarchive"));
    ExportArchiveService backup([&b] { return b.database; }, [&b] { return b.data.path(); }, FileOps::real(), clock);
    backup.exportArchive(archive);

    // A has sent for a long time; a few sends more and it compacts. A small
    // world: A compacts past a few files where a user's computer has hundreds.
    FolderHome a(clock, kDeletingHome);
    copyWhole(b.folder(), a.folder());
    {
        EarlierSends earlier(a);
        earlier.database.setCompactAfterSegments(kDeletingSmallWorld);
        earlier.send(EarlierSends::sessions(kDeletingSmallWorld - 2, a.sessions->zoneID()));
    }
    a.switchOn();
    compactAfter(*a.container, kDeletingSmallWorld);
    ASSERT_TRUE(a.sessionIds().contains(session));

    // A deletes B's session; B takes the deletion in.
    a.deleteSession(session);
    carryDevice(a.folder(), b.folder(), kDeletingHome);
    b.syncNow();
    ASSERT_FALSE(b.sessionIds().contains(session));

    // Half a year later A sends twice more, and compacts.
    clock.advance(181.0 * 24 * 3600);
    a.typeSession();
    a.typeSession();
    ASSERT_FALSE(QDir(a.folder() + QStringLiteral("/zones/TavloSessions/devices/") + kDeletingHome)
                     .entryList({QStringLiteral("*.snapshot.jsonl")})
                     .isEmpty());
    carryDevice(a.folder(), b.folder(), kDeletingHome);
    b.syncNow();
    EXPECT_EQ(b.sessionIds(), a.sessionIds());

    FolderHome joined(clock, kJoiningHome);
    copyWhole(a.folder(), joined.folder());
    joined.join();
    EXPECT_FALSE(joined.sessionIds().contains(session)) << "the deleted session is back on the computer that joined";
    EXPECT_EQ(joined.sessionIds(), a.sessionIds());

    // B restores the archive it made before the deletion; at its next
    // launch it fetches the whole history again.
    backup.restore(archive);
    b.relaunch();
    b.syncNow();
    EXPECT_FALSE(b.sessionIds().contains(session)) << "the deleted session is back after the restore";
    EXPECT_EQ(b.sessionIds(), a.sessionIds());
}

}  // namespace
}  // namespace tavlo::test
