// Sessions fetched from a sync folder while the user picks another one: the
// change unlinks the whole history, so the sessions of a fetch still being
// written must land unlinked too and go up to the new folder.
#include "SyncComputer.h"

#include <atomic>

namespace tavlo::test {
namespace {

const QString kFolderChangeA = QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000a5");
const QString kFolderChangeB = QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000b5");

TEST(LinksAfterFolderChange, SessionsOfAFetchWrittenAroundTheChangeGoUpToTheNewFolder)
{
    struct Case {
        const char* what;
        // The fetch's write waits for the writer while the folder changes;
        // otherwise it lands before the change.
        bool writeWaits;
    };
    for (const Case c : {Case{"the fetch's write waits", true}, Case{"the fetch's write lands first", false}}) {
        SCOPED_TRACE(c.what);
        // Before the computers: a held write keeps a thread of the queue
        // (the unlinking needs another) until the gate opens.
        const DatabaseQueueThreads threads(3);
        std::atomic<bool> holdNextWrite{c.writeWaits};
        std::atomic<int> writesDone{0};
        TestGate writeHeld;
        TestGate writeReleased;
        SyncComputer b(kFolderChangeB);
        const QUuid one = b.save(1);
        const QUuid two = b.save(2);
        b.turnOn();
        SyncComputer a(kFolderChangeA);
        carrySyncFiles(b.sync.path(), a.sync.path());

        // A switches sync on: its first fetch writes B's two sessions (A has
        // none to send, so that is its first write).
        a.writes->beforeWrite = [&] {
            if (holdNextWrite.exchange(false)) {
                writeHeld.open();
                writeReleased.wait();
            }
        };
        a.writes->afterWrite = [&] { ++writesDone; };
        if (c.writeWaits) {
            await(a.service->enable());
            ASSERT_TRUE(SyncServiceMachine::turnUntil([&] { return writeHeld.isOpen(); }));
        } else {
            a.turnOn();
            ASSERT_EQ(a.sessionIds(), (QSet<QUuid>{one, two}));
        }

        // The user picks a fresh folder in the settings.
        QTemporaryDir fresh;
        const int writesBefore = writesDone;
        ASSERT_EQ(a.container->chooseFolder(fresh.path()), std::nullopt);
        EXPECT_TRUE(SyncServiceMachine::turnUntil([&] { return writesDone > writesBefore; }));  // the unlinking
        writeReleased.open();
        drainSyncComputers();

        // The fetched sessions are kept, and every session goes up to the
        // new folder, where sync starts afresh.
        EXPECT_EQ(a.sessionIds(), (QSet<QUuid>{one, two}));
        a.turnOn();
        EXPECT_EQ(recordNamesInFolder(fresh.path(), a.service->zoneID()), recordNamesOf({one, two}));
        EXPECT_EQ(a.store->unsyncedCount(), 0);
    }
}

}  // namespace
}  // namespace tavlo::test
