// What the comparison with the folder changes is announced like a fetched
// page: a session deleted there leaves the statistics even when sync goes
// off while the comparison writes; and the texts it flags for another send
// cost the library one index write and one notification, however many.
#include "FolderHomes.h"
#include "SyncComputer.h"
#include "TextSyncHomes.h"

#include "db/ForwardingWriter.h"

#include "support/TempHome.h"
#include <QSignalSpy>
#include <atomic>

#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

const QString kAnnouncedA = QStringLiteral("0a0a0a0a-0000-4000-8000-00000000000a");
const QString kAnnouncedB = QStringLiteral("0b0b0b0b-0000-4000-8000-00000000000b");

}  // namespace

TEST(ComparisonAnnounced, ASessionTheComparisonDeletesIsAnnouncedThoughSyncWentOffMeanwhile)
{
    ManualClock clock;
    FolderHome a{clock, kAnnouncedA};
    FolderHome b{clock, kAnnouncedB};
    a.join();
    const SessionResult typed = a.typeSession();
    carrySyncFiles(a.folder(), b.folder());
    b.join();
    ASSERT_TRUE(b.sessionIds().contains(typed.id));
    a.deleteSession(typed.id);
    carrySyncFiles(a.folder(), b.folder());
    b.syncNow();
    ASSERT_FALSE(b.sessionIds().contains(typed.id));

    // The session comes back into B's history (an import of old sessions)
    // and waits for its send: only the comparison with the folder, which
    // holds it deleted, takes it out again.
    ASSERT_TRUE(b.history->saveSession(typed));
    FolderHome::settle();
    int announced = 0;
    b.sessions->onInboundChangesApplied = [&announced] { ++announced; };
    std::atomic<bool> armed{true};
    TestGate held, released;
    b.writes->beforeWrite = [&] {
        if (!isGuiThread() && armed.exchange(false)) {
            held.open();
            released.wait();
        }
    };
    b.sessions->syncEngine()->fetchChanges();
    ASSERT_TRUE(SyncServiceMachine::turnUntil([&] { return held.isOpen(); })) << "nothing was written";
    // The user switches sync off while the deletion is being written.
    b.sessions->disable();
    released.open();
    FolderHome::settle();

    EXPECT_FALSE(b.sessionIds().contains(typed.id));
    EXPECT_EQ(announced, 1) << "the history lost a session and no one was told";
}

TEST(ComparisonAnnounced, TextsFlaggedByTheComparisonCostOneIndexWriteAndOneNotification)
{
    ManualClock clock;
    TempHome root;
    TextHome a{clock, root.path(), kAnnouncedA};
    TextHome b{clock, root.path(), kAnnouncedB};
    a.joinFolder();
    QStringList ids;
    for (int i = 0; i < 6; ++i)
        ids.append(a.add(QStringLiteral("Text %1").arg(i), QStringLiteral("word%1").arg(i)).id);
    a.letTheKickSend();
    deliver(a, b);
    b.joinFolder();
    for (const QString& id : std::as_const(ids))
        ASSERT_FALSE(b.flagged(id)) << "B took the text in as sent";

    // A is retired; its files go from B's copy, so the folder B reads lacks
    // all six, which B holds whole.
    a.quit();
    ASSERT_TRUE(QDir(b.copy + QStringLiteral("/zones/TavloCustomTexts/devices/") + kAnnouncedA).removeRecursively());
    const qint64 writesBefore = b.store->indexWriteCount();
    QSignalSpy notified(b.store.get(), &CustomTextStore::entriesChanged);
    await(b.service->syncEngine()->fetchChanges());
    settleHomes();

    for (const QString& id : std::as_const(ids))
        EXPECT_TRUE(b.flagged(id)) << qPrintable(id);
    EXPECT_EQ(b.store->indexWriteCount() - writesBefore, 1);
    EXPECT_EQ(notified.count(), 1);
    // And they reach the folder again.
    b.letTheKickSend();
    TextHome c{clock, root.path(), QStringLiteral("0c0c0c0c-0000-4000-8000-00000000000c")};
    deliver(b, c);
    c.joinFolder();
    for (const QString& id : std::as_const(ids))
        EXPECT_NE(c.state(id), QStringLiteral("missing")) << qPrintable(id);
}

}  // namespace tavlo::test
