// A deletion made while the change before it is still on its way (its send
// being packed, its upload in flight) or before another sync folder is
// chosen: every computer ends without the deleted session or text.
#include "FolderHomes.h"
#include "support/ForwardingFolderIo.h"

#include "db/ForwardingWriter.h"

#include <QAbstractEventDispatcher>
#include <atomic>
#include <functional>
#include <optional>

namespace tavlo::test {
namespace {

const QString kRacingA = QStringLiteral("5a5a5a5a-0000-4000-8000-0000000000c1");
const QString kRacingB = QStringLiteral("5b5b5b5b-0000-4000-8000-0000000000c2");

QString racingWords(const QString& word)
{
    return QString(word + u' ').repeated(60).trimmed();
}

// The GUI thread's events and the history's queue, while a test holds the
// shared pool or the folder's queue (a settle would wait for them).
void turnWhileHeld(bool drainFolder)
{
    for (int round = 0, quiet = 0; round < 2000 && quiet < 3; ++round) {
        DatabaseQueue::pool().waitForDone();
        if (drainFolder)
            cloud::FolderCloudDatabase::queue().drain();
        const bool busy = QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
        quiet = busy ? 0 : quiet + 1;
    }
}

// The plain calls of a copy, the next write held on the folder's thread
// once armed, until the test lets it go.
class HeldFolderIo final : public ForwardingFolderIo {
public:
    int writeAtomically(const QString& root, const QString& path, const QByteArray& bytes) override
    {
        if (armed.exchange(false)) {
            held.open();
            released.wait();
        }
        return inner_->writeAtomically(root, path, bytes);
    }

    std::atomic<bool> armed{false};
    TestGate held;
    TestGate released;
};

// A's and B's copies of one folder; B's folder writes go through `io`.
struct TwoHomes {
    TwoHomes() : b(clock, kRacingB, io)
    {
        b.join();
        copyWhole(b.folder(), a.folder());
        a.join();
    }
    // B's files reach A, and each presses Sync Now.
    void meet()
    {
        carryDevice(b.folder(), a.folder(), kRacingB);
        b.syncNow();
        carryDevice(b.folder(), a.folder(), kRacingB);
        a.syncNow();
        carryDevice(a.folder(), b.folder(), kRacingA);
        b.syncNow();
    }

    ManualClock clock{1'700'000'000.0};
    std::shared_ptr<HeldFolderIo> io = std::make_shared<HeldFolderIo>();
    FolderHome b;
    FolderHome a{clock, kRacingA};
};

TEST(DeletionsReachEveryComputer, ATextChangedWhileItsChangeIsBeingPackedReachesTheOthers)
{
    struct Case {
        const char* what;
        std::function<void(CustomTextStore&, const QString&)> change;
        // The name A ends with; none: the text is gone.
        std::optional<QString> nameOnA;
    };
    const Case cases[] = {
        {"deleted", [](CustomTextStore& library, const QString& id) { library.deleteText(id); }, std::nullopt},
        {"renamed", [](CustomTextStore& library, const QString& id) { library.rename(id, QStringLiteral("Renamed")); },
         QStringLiteral("Renamed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoHomes homes;
        FolderHome& b = homes.b;
        const QString id = b.library
                               ->commitImport(CustomTextStore::prepareTextImport(
                                   QStringLiteral("Harbour"), racingWords(QStringLiteral("harbour"))))
                               .id;
        b.letTheKickSend();
        homes.meet();
        ASSERT_TRUE(homes.a.liveTexts().contains(id));

        // B edits the text; its send is packed on the shared pool, which is
        // busy.
        const int cap = poolThreadCap();
        capPoolThreads(1);
        TestGate poolFree;
        sharedPool().start([&poolFree] { poolFree.wait(); });
        b.clock.advance(1);
        b.library->saveCleanedText(id, racingWords(QStringLiteral("tide")));
        turnWhileHeld(true);
        b.scheduler->advance(CustomTextSyncService::kSendKickDelay);
        turnWhileHeld(true);
        // The user changes it again before the packing reads it.
        b.clock.advance(1);
        c.change(*b.library, id);
        turnWhileHeld(true);
        poolFree.open();
        sharedPool().waitForDone();
        capPoolThreads(cap);
        FolderHome::settle();

        b.letTheKickSend();
        homes.meet();
        EXPECT_EQ(b.liveTexts().value(id), c.nameOnA.value_or(QString()));
        EXPECT_EQ(homes.a.liveTexts().value(id), c.nameOnA.value_or(QString()))
            << "A does not hold what B last made of the text";
    }
}

TEST(DeletionsReachEveryComputer, ASessionDeletedWhileItsUploadIsInFlight)
{
    struct Case {
        const char* what;
        // Sync switched off before the deletion, else after it.
        bool offFirst;
    };
    for (const Case c :
         {Case{"deleted, then sync switched off", false}, Case{"sync switched off, then deleted", true}}) {
        SCOPED_TRACE(c.what);
        TwoHomes homes;
        FolderHome& b = homes.b;
        // B types a session; its upload is held on the folder's thread.
        const SessionResult typed = resultAt(QDateTime::fromSecsSinceEpoch(1'699'000'000, Qt::UTC));
        ASSERT_TRUE(b.history->saveSession(typed));
        turnWhileHeld(true);
        homes.io->armed = true;
        b.scheduler->advance(CloudSyncService::kSendKickDelay);
        ASSERT_TRUE(SyncServiceMachine::turnUntil([&] { return homes.io->held.isOpen(); }));

        if (c.offFirst)
            b.sessions->disable();
        b.history->deleteSession(typed.id);
        turnWhileHeld(false);
        if (!c.offFirst)
            b.sessions->disable();
        homes.io->released.open();
        FolderHome::settle();

        await(b.sessions->enable());
        FolderHome::settle();
        b.letTheKickSend();
        homes.meet();
        EXPECT_FALSE(b.sessionIds().contains(typed.id));
        EXPECT_FALSE(homes.a.sessionIds().contains(typed.id)) << "the session deleted on B is still on A";
    }
}

TEST(DeletionsReachEveryComputer, ASessionDeletedBeforeAChangeOfFolder)
{
    struct Case {
        const char* what;
        // Sync switched on in the other folder before the user comes back.
        bool syncedThere;
    };
    for (const Case c : {Case{"synced in the other folder", true}, Case{"back before syncing there", false}}) {
        SCOPED_TRACE(c.what);
        TwoHomes homes;
        FolderHome& b = homes.b;
        const QUuid session = b.typeSession().id;
        homes.meet();
        ASSERT_TRUE(homes.a.sessionIds().contains(session));

        // B deletes it and picks another folder before the deletion is sent.
        b.history->deleteSession(session);
        FolderHome::settle();
        QTemporaryDir other;
        b.sessions->disable();
        b.texts->disable();
        ASSERT_EQ(b.container->chooseFolder(other.path()), std::nullopt);
        if (c.syncedThere) {
            b.switchOn();
            b.syncNow();
            b.sessions->disable();
            b.texts->disable();
        }
        // And comes back to the folder it shares with A.
        b.chooseFolder();
        b.switchOn();
        homes.meet();
        EXPECT_FALSE(b.sessionIds().contains(session));
        EXPECT_FALSE(homes.a.sessionIds().contains(session)) << "the session deleted on B is still on A";
    }
}

}  // namespace
}  // namespace tavlo::test
