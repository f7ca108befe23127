// A copy fetched for the text open in the library editor is held back, and
// the account changes (another sync folder is chosen) while that page is
// still being written: the old account's copy is never applied later, and
// the text, flagged by the change, goes up to the new account.
#include "TextSyncHomes.h"

#include "db/ForwardingWriter.h"
#include "support/TempHome.h"

namespace tavlo::test {
namespace {

const QString kAccountsA = QStringLiteral("3a3a3a3a-0000-4000-8000-0000000000a1");
const QString kAccountsB = QStringLiteral("3b3b3b3b-0000-4000-8000-0000000000a2");
const QString kAccountsC = QStringLiteral("3c3c3c3c-0000-4000-8000-0000000000a3");

// The GUI thread's events and the folder's queue, without waiting for the
// shared pool (held by the test).
void turnWithoutTheHeldPool()
{
    for (int round = 0, quiet = 0; round < 2000 && quiet < 3; ++round) {
        cloud::FolderCloudDatabase::queue().drain();
        const bool busy = QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
        quiet = busy ? 0 : quiet + 1;
    }
}

// B fetches A's newer copy of the text its editor shows, and `change` runs
// after the page was taken in and before its files are written.
void fetchAcrossAChange(TextHome& b, const std::function<void()>& change)
{
    // The pool's one thread waits first while the page is fetched and its
    // reading queued; then, behind that reading, for the change.
    struct HeldPool {
        HeldPool() : cap(poolThreadCap()) { capPoolThreads(1); }
        ~HeldPool()
        {
            fetched.open();
            changed.open();
            sharedPool().waitForDone();
            capPoolThreads(cap);
        }
        const int cap;
        TestGate fetched;
        TestGate changed;
        std::atomic<bool> writesHeld = false;
    } pool;
    sharedPool().start([&pool] { pool.fetched.wait(); });
    QFuture<void> pass = b.service->syncNow();
    turnWithoutTheHeldPool();
    sharedPool().start(
        [&pool] {
            pool.writesHeld = true;
            pool.changed.wait();
        },
        int(QueueOrder::back));
    pool.fetched.open();
    ASSERT_TRUE(turnUntil([&] { return pool.writesHeld.load(); }));
    ASSERT_TRUE(turnUntil([&] { return !b.service->pendingInboundContent().isEmpty(); }))
        << "the copy is held for the editor";
    change();
    pool.changed.open();
    sharedPool().waitForDone();
    await(pass);
    settleHomes();
}

struct AcrossAccounts {
    AcrossAccounts()
    {
        std::tie(text, other) = startWithDraftAndOther(a, b);
        b.show(text.id);
        // A's newer copy waits in B's copy of the folder.
        clock.advance(5);
        a.store->rename(text.id, QStringLiteral("Renamed on A"));
        a.letTheKickSend();
        deliver(a, b);
    }

    // B chooses a fresh folder: another account.
    void chooseAnotherFolder() { ASSERT_EQ(b.container->chooseFolder(fresh.path()), std::nullopt); }
    QString sidecar() const { return b.store->directory() + QStringLiteral("/PendingSync/") + text.id + ".json"; }
    // What a computer that joins the new account finds of the text.
    QString joinedState()
    {
        TextHome c(clock, home.path(), kAccountsC);
        EXPECT_EQ(c.container->chooseFolder(fresh.path()), std::nullopt);
        c.switchOn();
        return c.state(text.id);
    }

    TempHome home;
    QTemporaryDir fresh;
    ManualClock clock{1'700'000'000.0};
    TextHome a{clock, home.path(), kAccountsA};
    TextHome b{clock, home.path(), kAccountsB};
    CustomText text;
    CustomText other;
};

TEST(HeldTextAcrossAccounts, TheOldAccountsCopyIsDroppedAndTheTextGoesUpToTheNewOne)
{
    struct Case {
        const char* name;
        // The editor lets go of the text, then sync comes up on the new
        // account.
        std::function<void(AcrossAccounts&)> letGoAndSwitchOn;
    };
    const Case cases[] = {
        {"the library selects another text, then sync is switched on",
         [](AcrossAccounts& w) {
             w.b.show(w.other.id);
             w.b.switchOn();
         }},
        {"the app quits with the text open and the next launch boots", [](AcrossAccounts& w) { w.b.relaunch(); }},
        {"sync is switched on while the text is still open",
         [](AcrossAccounts& w) {
             w.b.switchOn();
             w.b.closeLibrary();
             w.b.syncNow();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcrossAccounts w;
        fetchAcrossAChange(w.b, [&] { w.chooseAnotherFolder(); });
        EXPECT_FALSE(QFile::exists(w.sidecar()));

        c.letGoAndSwitchOn(w);
        w.b.letTheKickSend();
        EXPECT_EQ(w.b.state(w.text.id), QStringLiteral("Draft | harbour"));
        EXPECT_FALSE(w.b.flagged(w.text.id)) << "sent to the new account";
        EXPECT_EQ(w.joinedState(), QStringLiteral("Draft | harbour"));
    }
}

}  // namespace
}  // namespace tavlo::test
