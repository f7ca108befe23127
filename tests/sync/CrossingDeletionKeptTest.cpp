// One computer deletes a record while another computer's save of it crosses
// the deletion (neither had the other's files yet); every computer settles it
// as deleted. Half a year later both have compacted their files, and a third
// computer joins: it must not get the record back. A small world: the
// computers compact after a few sends.
#include "FolderHomes.h"
#include "TextSyncHomes.h"

#include "backup/ExportArchiveService.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

const QString kCrossA = QStringLiteral("2a2a2a2a-0000-4000-8000-0000000000e1");
const QString kCrossB = QStringLiteral("2b2b2b2b-0000-4000-8000-0000000000e2");
const QString kCrossJoiner = QStringLiteral("2c2c2c2c-0000-4000-8000-0000000000e3");
constexpr int kCrossingSmallWorld = 3;
constexpr double kCrossingHalfAYear = 181.0 * 24 * 3600;

// A computer's history as record names, sorted: a failure names them.
QStringList crossingSessionNames(FolderHome& home)
{
    QStringList names;
    for (const QUuid& id : home.sessionIds())
        names.append(DatabaseUuid::toStored(id));
    names.sort();
    return names;
}

QString crossingSnapshotsOf(const QString& copy, const QString& zone, const QString& device)
{
    return QDir(copy + QStringLiteral("/zones/") + zone + QStringLiteral("/devices/") + device)
        .entryList({QStringLiteral("*.snapshot.jsonl")})
        .join(u',');
}

// B typed a session and made an archive. A, a new computer, restored that
// archive, joined the folder before any of B's files reached its copy, and
// deleted the session there: its deletion names nothing of B, and B's save
// of the session names nothing of A's deletion.
TEST(CrossingDeletionKept, ASessionDeletedWhileAnotherComputersSaveOfItWasOnItsWayStaysDeletedOnAComputerThatJoins)
{
    struct Case {
        const char* name;
        bool relaunch;     // both computers quit and launch again before they compact
        bool joinerFromB;  // the joiner's copy comes from B's, else from A's
    };
    const Case cases[] = {
        {"running, the joiner's copy from A's", false, false},
        {"relaunched, the joiner's copy from B's", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock{1'700'000'000.0};
        FolderHome b(clock, kCrossB);
        b.join();
        compactAfter(*b.container, kCrossingSmallWorld);
        const QUuid session = b.typeSession().id;
        ASSERT_EQ(b.linkedCount(), 1);
        QTemporaryDir archives;
        const QString archive = archives.filePath(QStringLiteral("B.tavloarchive"));
        ExportArchiveService([&b] { return b.database; }, [&b] { return b.data.path(); }, FileOps::real(), clock)
            .exportArchive(archive);

        FolderHome a(clock, kCrossA);
        carryPaths(b.folder(), a.folder(), {QStringLiteral("account.json")});
        ExportArchiveService([&a] { return a.database; }, [&a] { return a.data.path(); }, FileOps::real(), clock)
            .restore(archive);
        a.relaunch();
        a.join();
        compactAfter(*a.container, kCrossingSmallWorld);
        ASSERT_TRUE(a.sessionIds().contains(session));
        a.deleteSession(session);

        auto exchange = [&] {
            for (int round = 0; round < 2; ++round) {
                carryDevice(a.folder(), b.folder(), kCrossA);
                carryDevice(b.folder(), a.folder(), kCrossB);
                a.syncNow();
                b.syncNow();
            }
        };
        exchange();
        ASSERT_FALSE(a.sessionIds().contains(session));
        ASSERT_FALSE(b.sessionIds().contains(session));

        if (c.relaunch) {
            for (FolderHome* home : {&a, &b}) {
                home->relaunch();
                compactAfter(*home->container, kCrossingSmallWorld);
            }
        }
        clock.advance(kCrossingHalfAYear);
        for (FolderHome* home : {&a, &b}) {
            for (int i = 0; i <= kCrossingSmallWorld; ++i)
                home->typeSession();
            ASSERT_NE(crossingSnapshotsOf(home->folder(), QStringLiteral("TavloSessions"), home->deviceId), QString());
        }
        exchange();

        FolderHome joiner(clock, kCrossJoiner);
        copyWhole(c.joinerFromB ? b.folder() : a.folder(), joiner.folder());
        joiner.join();
        EXPECT_FALSE(joiner.sessionIds().contains(session))
            << "the session every computer deleted is back on the computer that joined";
        EXPECT_EQ(crossingSessionNames(joiner), crossingSessionNames(a));
        EXPECT_EQ(crossingSessionNames(b), crossingSessionNames(a));
    }
}

// A text's deletion goes up as a save of the text marked deleted, which no
// compaction leaves out: the renamed copy and the deleted one both stay, and
// a computer that joins takes the deletion whichever it reads first.
TEST(CrossingDeletionKept, ATextDeletedWhileAnotherComputerRenamedItStaysDeletedOnAComputerThatJoins)
{
    for (const bool aDeletes : {true, false}) {
        SCOPED_TRACE(aDeletes ? "A deletes, B renames" : "B deletes, A renames");
        TempHome home;
        ManualClock clock{1'700'000'000.0};
        TextHome a{clock, home.path(), kCrossA};
        TextHome b{clock, home.path(), kCrossB};
        a.joinFolder();
        compactAfter(*a.container, kCrossingSmallWorld);
        const CustomText text = a.add(QStringLiteral("Draft"), QStringLiteral("harbour"));
        a.letTheKickSend();
        carryDevice(a.copy, b.copy, a.deviceId);
        b.joinFolder();
        compactAfter(*b.container, kCrossingSmallWorld);
        ASSERT_EQ(b.state(text.id), QStringLiteral("Draft | harbour"));

        TextHome& deleter = aDeletes ? a : b;
        TextHome& renamer = aDeletes ? b : a;
        deleter.store->deleteText(text.id);
        deleter.letTheKickSend();
        clock.advance(1);
        renamer.store->rename(text.id, QStringLiteral("Renamed"));
        renamer.letTheKickSend();
        auto exchange = [&] {
            for (int round = 0; round < 2; ++round) {
                carryDevice(a.copy, b.copy, a.deviceId);
                carryDevice(b.copy, a.copy, b.deviceId);
                a.syncNow();
                b.syncNow();
            }
        };
        exchange();
        ASSERT_EQ(a.state(text.id), QStringLiteral("deleted"));
        ASSERT_EQ(b.state(text.id), QStringLiteral("deleted"));

        clock.advance(kCrossingHalfAYear);
        for (TextHome* computer : {&a, &b}) {
            for (int i = 0; i <= kCrossingSmallWorld; ++i) {
                computer->add(computer->deviceId.left(2) + QString::number(i), QStringLiteral("lantern"));
                computer->letTheKickSend();
            }
            ASSERT_NE(crossingSnapshotsOf(computer->copy, QStringLiteral("TavloCustomTexts"), computer->deviceId),
                      QString());
        }
        exchange();

        TextHome joiner{clock, home.path(), kCrossJoiner};
        copyWhole(a.copy, joiner.copy);
        joiner.joinFolder();
        EXPECT_EQ(joiner.state(text.id), QStringLiteral("deleted"))
            << "the text every computer deleted is back on the computer that joined";
        EXPECT_EQ(joiner.store->visibleEntries().size(), a.store->visibleEntries().size());
    }
}

}  // namespace
}  // namespace tavlo::test
