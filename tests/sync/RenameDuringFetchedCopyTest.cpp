// A fetched copy of a text is written off the GUI thread, then taken in. A
// change the user makes to that text in between (a rename, an edit of its
// words, a deletion, a move of the reading position) is judged against the
// copy when it is taken in: the later change wins on every computer, and
// the copy never writes over this computer's files before it has won.
#include "TextSyncHomes.h"

#include "db/ForwardingWriter.h"
#include "support/HeldTasks.h"
#include "support/TempHome.h"

namespace tavlo::test {
namespace {

const QString kWrittenA = QStringLiteral("4a4a4a4a-0000-4000-8000-0000000000b1");
const QString kWrittenB = QStringLiteral("4b4b4b4b-0000-4000-8000-0000000000b2");
const QString kWrittenC = QStringLiteral("4c4c4c4c-0000-4000-8000-0000000000b3");

QString sixtyTimes(const QString& word)
{
    return QString(word + u' ').repeated(60).trimmed();
}

// The GUI thread's events and the folder's queue, without waiting for the
// shared pool (held by the test).
void turnWithoutThePool()
{
    for (int round = 0, quiet = 0; round < 2000 && quiet < 3; ++round) {
        cloud::FolderCloudDatabase::queue().drain();
        const bool busy = QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
        quiet = busy ? 0 : quiet + 1;
    }
}

// A Sync Now on `home` whose fetched page is read and judged, its text files
// waiting to be written on the shared pool's one thread.
class HeldWrite {
public:
    explicit HeldWrite(TextHome& home) : cap_(poolThreadCap())
    {
        capPoolThreads(1);
        sharedPool().start([this] { read_.wait(); });
        pass_ = home.service->syncNow();
        turnWithoutThePool();
        sharedPool().start(
            [this] {
                held_ = true;
                waitedOut_ = !write_.wait();
            },
            int(QueueOrder::back));
        read_.open();
        EXPECT_TRUE(turnUntil([this] { return held_.load(); }));
        // The page read is judged; its write queues behind the gate.
        turnWithoutThePool();
    }
    ~HeldWrite()
    {
        read_.open();
        write_.open();
        sharedPool().waitForDone();
        capPoolThreads(cap_);
    }
    // The files are written; what the write hands back waits for the next
    // turn of the GUI thread.
    void write()
    {
        write_.open();
        sharedPool().waitForDone();
        EXPECT_FALSE(waitedOut_) << "the write was held until the test let it go";
    }
    void finish()
    {
        write();
        await(pass_);
        settleHomes();
    }

private:
    const int cap_;
    TestGate read_;
    TestGate write_;
    std::atomic<bool> held_ = false;
    std::atomic<bool> waitedOut_ = false;
    QFuture<void> pass_;
};

struct FetchedCopy {
    // A and B share "Draft" (harbour…); B renames it and types it anew, and
    // its copy waits in A's folder. A's library editor runs on held jobs.
    FetchedCopy()
    {
        std::tie(text, other) = startWithDraftAndOther(a, b);
        clock.advance(5);
        b.store->rename(text.id, QStringLiteral("Renamed on B"));
        b.store->saveCleanedText(text.id, sixtyTimes(QStringLiteral("tide")));
        b.letTheKickSend();
        deliver(b, a);
        clock.advance(5);
    }
    // A's library editor, while the shared pool is held: its jobs run on
    // `held`, and nothing waits for the pool.
    void showOnA()
    {
        if (!a.editor)
            a.editor = std::make_unique<CustomTextEditorModel>(*a.store, a.scheduler, a.runner);
        a.editor->setTextId(text.id);
        letTheEditorRun();
    }
    // The words typed anew; the save lands a second later.
    void typeOnA(const QString& word)
    {
        a.editor->userEdited(sixtyTimes(word));
        a.scheduler.advance(CustomTextEditorModel::kSaveDelaySeconds);
        letTheEditorRun();
    }
    void nameOnA(const QString& name)
    {
        a.editor->setNameDraft(name);
        a.editor->commitName(text.id);
        letTheEditorRun();
    }
    void closeOnA()
    {
        a.editor.reset();
        letTheEditorRun();
    }
    void letTheEditorRun()
    {
        held.completeAll();
        turnWithoutThePool();
    }

    void expectEverywhere(const QString& expected)
    {
        syncBoth(a, b);
        syncBoth(a, b);
        EXPECT_EQ(a.state(text.id), expected) << "A";
        EXPECT_EQ(b.state(text.id), expected) << "B";
        EXPECT_FALSE(a.flagged(text.id)) << "A's change went up";
        TextHome c(clock, home.path(), kWrittenC);
        deliver(a, c);
        deliver(b, c);
        c.joinFolder();
        EXPECT_EQ(c.state(text.id), expected) << "a computer that joins";
        EXPECT_EQ(c.state(other.id), QStringLiteral("Other | meadow"));
    }

    TempHome home;
    ManualClock clock{1'700'000'000.0};
    HeldTasks held;
    TextHome a{clock, home.path(), kWrittenA, held.runner};
    TextHome b{clock, home.path(), kWrittenB};
    CustomText text;
    CustomText other;
};

TEST(RenameDuringFetchedCopy, AChangeMadeWhileTheCopyIsWrittenIsJudgedWhenItIsTakenIn)
{
    struct Case {
        const char* name;
        std::function<void(FetchedCopy&)> change;
        // Once the copy was taken in: the library lets go of the text.
        std::function<void(FetchedCopy&)> afterwards;
        QString expected;
        // One turn of the GUI thread, so it may also fall between the write
        // and its hand-back (the editor's steps take several).
        bool oneTurn;
    };
    const auto nothing = [](FetchedCopy&) {};
    const auto closeLibrary = [](FetchedCopy& w) {
        w.a.closeLibrary();
        w.held.completeAll();
        settleHomes();
    };
    // The name and the words are ordered apart: A's later rename leaves B's
    // words, and A's later words leave B's name (B's words, made beside
    // them, are kept as a text of their own).
    const Case cases[] = {
        {"renamed in the inspector",
         [](FetchedCopy& w) { w.a.store->rename(w.text.id, QStringLiteral("Renamed on A")); }, nothing,
         QStringLiteral("Renamed on A | tide"), true},
        {"renamed in the library editor, which stays open",
         [](FetchedCopy& w) {
             w.showOnA();
             w.nameOnA(QStringLiteral("Renamed on A"));
         },
         closeLibrary, QStringLiteral("Renamed on A | tide"), false},
        {"words typed in the library editor, which then closes",
         [](FetchedCopy& w) {
             w.showOnA();
             w.typeOnA(QStringLiteral("gull"));
             w.closeOnA();
         },
         nothing, QStringLiteral("Renamed on B | gull"), false},
        {"words typed in the library editor, which stays open",
         [](FetchedCopy& w) {
             w.showOnA();
             w.typeOnA(QStringLiteral("gull"));
         },
         closeLibrary, QStringLiteral("Renamed on B | gull"), false},
        {"the library editor opens the text, and words are typed once the copy is in",
         [](FetchedCopy& w) { w.showOnA(); },
         [](FetchedCopy& w) {
             EXPECT_EQ(w.a.state(w.text.id), QStringLiteral("Draft | harbour")) << "held while shown";
             w.typeOnA(QStringLiteral("gull"));
             w.closeOnA();
             settleHomes();
         },
         QStringLiteral("Renamed on B | gull"), false},
        {"deleted", [](FetchedCopy& w) { w.a.store->deleteText(w.text.id); }, nothing, QStringLiteral("deleted"), true},
    };
    enum class When { beforeTheWrite, afterTheWrite };
    for (const When when : {When::beforeTheWrite, When::afterTheWrite}) {
        for (const Case& c : cases) {
            if (when == When::afterTheWrite && !c.oneTurn)
                continue;
            SCOPED_TRACE(
                std::string(c.name)
                + (when == When::beforeTheWrite ? ", before the files are written" : ", after the files are written"));
            FetchedCopy w;
            {
                HeldWrite fetch(w.a);
                if (when == When::afterTheWrite)
                    fetch.write();
                c.change(w);
                fetch.finish();
            }
            c.afterwards(w);
            w.a.letTheKickSend();
            EXPECT_EQ(w.a.state(w.text.id), c.expected) << "A, once the copy was judged";
            w.expectEverywhere(c.expected);
        }
    }
}

TEST(RenameDuringFetchedCopy, APositionMovedWhileTheCopyIsWrittenStaysAndTheCopyIsTakenIn)
{
    FetchedCopy w;
    {
        HeldWrite fetch(w.a);
        w.a.store->setCursor(w.text.id, 12, false, true);
        w.a.service->queuePositionUpload(w.text.id);
        fetch.finish();
    }
    w.a.letTheKickSend();
    w.expectEverywhere(QStringLiteral("Renamed on B | tide"));
    EXPECT_EQ(w.a.store->entryIncludingDeleted(w.text.id)->cursorIndex, 12);
    EXPECT_EQ(w.b.store->entryIncludingDeleted(w.text.id)->cursorIndex, 12);
}

TEST(RenameDuringFetchedCopy, AKillBetweenTheWriteAndTheApplyLeavesTheTextAsTheUserLeftIt)
{
    FetchedCopy w;
    {
        HeldWrite fetch(w.a);
        fetch.write();
        w.a.store->rename(w.text.id, QStringLiteral("Renamed on A"));
        // Killed: what the write handed back never runs, the kick never sends.
        w.a.quit();
    }
    w.a.launch();
    // The rename stays; B's words, which it never saw, come in beside it.
    EXPECT_EQ(w.a.state(w.text.id), QStringLiteral("Renamed on A | tide"));
    EXPECT_EQ(QDir(w.a.store->directory()).entryList({QStringLiteral(".incoming-*")}, QDir::Files | QDir::Hidden),
              QStringList())
        << "the first boot removes what was staged";
    w.expectEverywhere(QStringLiteral("Renamed on A | tide"));
}

}  // namespace
}  // namespace tavlo::test
