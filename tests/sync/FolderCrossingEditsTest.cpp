// Two computers change one text before each other's files arrive through the
// file-sync tool; a third joins later. Each runs the real text sync service
// and library over its own view of one sync folder, whose delivery of the
// other computers' files is held and released.
#include "TextSyncHarness.h"

#include "platform/SerialQueue.h"
#include "platform/cloud/FolderCloudContainer.h"
#include "platform/cloud/FolderCloudDatabase.h"
#include "platform/cloud/FolderIo.h"

#include <QDirIterator>
#include <QSet>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

// Ids ordered so that on equal folder times the older edit (A's) would win.
const QString kCrossingA = QStringLiteral("0f0f0f0f-0000-4000-8000-0000000000c1");
const QString kCrossingB = QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000c2");
const QString kCrossingC = QStringLiteral("0c0c0c0c-0000-4000-8000-0000000000c3");

// One computer's view of the shared folder: while held, the files other
// computers wrote since the hold have not arrived.
class HeldDeliveryIo final : public cloud::FolderIo {
public:
    HeldDeliveryIo(QString root, QString deviceId) : root_(std::move(root)), device_(std::move(deviceId)) {}

    // Records what has already arrived before hiding anything new. The snapshot goes by path, not
    // by content, so a file that existed at the hold stays readable throughout it. Holding again
    // starts a fresh snapshot, which would count files hidden until then as arrived.
    void hold()
    {
        held_ = true;
        known_.clear();
        QDirIterator it(root_, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            known_.insert(it.next());
    }
    void release() { held_ = false; }

    Listing list(const QString& folder) override
    {
        Listing listing = real_->list(folder);
        // The listing holds bare names, so each is joined to its folder before the test. Listing,
        // lstat and read must all hide the same paths, or a file could be listed but not readable.
        listing.names.removeIf([&](const QString& name) { return hidden(folder + QLatin1Char('/') + name); });
        return listing;
    }
    Stat lstat(const QString& path) override { return hidden(path) ? Stat{} : real_->lstat(path); }
    Read read(const QString& path, qint64 maxBytes) override
    {
        // A file still on its way reads as ENOENT, the error for a file that does not exist,
        // rather than as a failed read.
        return hidden(path) ? Read{{}, ENOENT} : real_->read(path, maxBytes);
    }
    // Writes, new folders and removals go straight to the one shared folder even during a hold.
    // Only the view is held, so the other computer's file is already there and appears as soon as
    // that view is released.
    int writeAtomically(const QString& root, const QString& path, const QByteArray& bytes) override
    {
        return real_->writeAtomically(root, path, bytes);
    }
    int makeDirectories(const QString& root, const QString& path) override
    {
        return real_->makeDirectories(root, path);
    }
    int remove(const QString& root, const QString& path) override { return real_->remove(root, path); }

private:
    bool hidden(const QString& path) const
    {
        // The prefix test compares text, so root_ must be spelled as in the paths passed in and
        // carry no trailing slash. The snapshot's paths are built from the same root_.
        if (!held_ || known_.contains(path) || !path.startsWith(root_ + QStringLiteral("/zones/")))
            return false;
        // The 9 skips "/devices/" itself, leaving the device id at the front. With A's view held,
        // a new path with "/devices/" and then B's id is hidden, while one with A's own id is not.
        // A path without that part, such as a zone's own folder, stays visible.
        const qsizetype devices = path.indexOf(QStringLiteral("/devices/"));
        return devices >= 0 && !path.mid(devices + 9).startsWith(device_);
    }

    const QString root_;
    const QString device_;
    std::shared_ptr<cloud::FolderIo> real_ = cloud::FolderIo::standard();
    bool held_ = false;
    QSet<QString> known_;
};

struct CrossingComputer {
    CrossingComputer(cloud::InMemoryCloud& unused, ManualClock& clock, const QString& home, const QString& folder,
                     const QString& deviceId)
        : io(std::make_shared<HeldDeliveryIo>(folder, deviceId)),
          device(unused, clock, home + QLatin1Char('/') + deviceId, deviceId, false)
    {
        // Built in the body because it needs the device's defaults. The service gets this
        // container before sync is switched on, so it works over the folder and not over the
        // in-memory cloud the device was constructed with.
        container = std::make_shared<cloud::FolderCloudContainer>(device.defaults, clock, deviceId, io);
        EXPECT_EQ(container->chooseFolder(folder), std::nullopt);
        device.service->setContainer(container);
        device.switchOn();
    }

    void boot()
    {
        device.service->startBoot();
        settle();
    }
    void syncNow()
    {
        await(device.service->syncNow());
        settle();
    }
    // The send the library's last change kicked off goes out once
    // `seconds` have passed.
    void letTheKickSend(double seconds = CustomTextSyncService::kSendKickDelay)
    {
        // Settling first lets the background work of the last change finish before the scheduler
        // moves. Nothing settles after the advance, so a caller that needs the send's results must
        // settle afterwards.
        settle();
        device.scheduler.advance(seconds);
    }
    // "deleted", or "live:" and the name.
    QString state(const QString& id) const
    {
        // Looks up deleted entries too, so that a text that was deleted here can be told from one
        // that never reached this computer, which gives "missing".
        const std::optional<CustomText> text = device.store.entryIncludingDeleted(id);
        if (!text)
            return QStringLiteral("missing");
        return text->isDeleted() ? QStringLiteral("deleted") : QStringLiteral("live:") + text->name;
    }

    // Background work, the folder's queue and what they hand back, until
    // quiet.
    static void settle()
    {
        // Work in one place can queue more in another, so one idle turn proves little: three in a
        // row are needed, and a busy turn sets the count back to zero. The pool and the queue
        // belong to the whole process, so this runs every computer's work. After 2000 rounds it
        // returns even if still busy.
        for (int round = 0, quiet = 0; round < 2000 && quiet < 3; ++round) {
            sharedPool().waitForDone();
            cloud::FolderCloudDatabase::queue().drain();
            const bool busy = QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
            quiet = busy ? 0 : quiet + 1;
        }
    }

    std::shared_ptr<HeldDeliveryIo> io;
    TextSyncDevice device;
    std::shared_ptr<cloud::FolderCloudContainer> container;
};

struct Crossing {
    Crossing()
    {
        // The text is in A's library before A boots, and its send is settled into the folder
        // before B boots. B therefore starts from A's copy, and both later edits share one base.
        text = a.device.store.commitImport(CustomTextStore::prepareTextImport(
            QStringLiteral("Draft"), QString(QStringLiteral("harbour ")).repeated(60).trimmed()));
        a.boot();
        a.letTheKickSend();
        CrossingComputer::settle();
        b.boot();
    }

    // Members are built in this order: the folders, the clock and the cloud must exist before the
    // two computers that use them, and they outlive both on the way out.
    TempHome home;
    QTemporaryDir sync;
    ManualClock clock{1'700'000'000.0};
    cloud::InMemoryCloud unused{clock};
    CrossingComputer a{unused, clock, home.path(), sync.path(), kCrossingA};
    CrossingComputer b{unused, clock, home.path(), sync.path(), kCrossingB};
    CustomText text;
};

TEST(FolderCrossingEdits, EveryComputerEndsWithTheTextTheRulesChoose)
{
    struct Case {
        const char* name;
        // Runs while both views are held, so each computer edits without having seen the other's
        // change.
        std::function<void(Crossing&)> edit;
        QString expected;
    };
    const Case cases[] = {
        {"A deletes while B renames",
         [](Crossing& w) {
             w.a.device.store.deleteText(w.text.id);
             w.a.letTheKickSend();
             // The rename is made later than the deletion, yet the deletion is expected to stand:
             // a later edit does not bring the text back.
             w.clock.advance(1);
             w.b.device.store.rename(w.text.id, QStringLiteral("Renamed"));
             w.b.letTheKickSend();
         },
         QStringLiteral("deleted")},
        {"A's older rename goes up after B's newer one",
         [](Crossing& w) {
             w.a.device.store.rename(w.text.id, QStringLiteral("Older"));
             CrossingComputer::settle();  // A quits before its send
             w.clock.advance(5);
             w.b.device.store.rename(w.text.id, QStringLiteral("Newer"));
             w.b.letTheKickSend();
             // The folder receives the renames in the opposite order to the edits: A's was made 5
             // seconds before B's but is written at least 10 seconds after it. The time of the
             // edit has to decide, not the time of the write.
             w.clock.advance(10);
             w.a.letTheKickSend(0);  // at its next launch
         },
         QStringLiteral("live:Newer")},
        {"A's older rename goes up after B's newer one has arrived",
         [](Crossing& w) {
             w.a.device.store.rename(w.text.id, QStringLiteral("Older"));
             CrossingComputer::settle();
             w.clock.advance(5);
             w.b.device.store.rename(w.text.id, QStringLiteral("Newer"));
             w.b.letTheKickSend();
             w.clock.advance(10);
             // Opens only A's view, so B's newer record is readable when A sends. In the case
             // before, A sends without seeing it.
             w.a.io->release();
             w.a.letTheKickSend(0);  // its base is older: the record changed
         },
         QStringLiteral("live:Newer")},
        {"both renames reach the folder at the same time",
         [](Crossing& w) {
             w.a.device.store.rename(w.text.id, QStringLiteral("Older"));
             CrossingComputer::settle();
             w.clock.advance(5);
             w.b.device.store.rename(w.text.id, QStringLiteral("Newer"));
             CrossingComputer::settle();
             w.a.letTheKickSend();
             // Zero adds no wait after A's send, so both writes fall on the same folder time, the
             // tie the ids are ordered for. The rename made 5 seconds later must still win.
             w.b.letTheKickSend(0);
         },
         QStringLiteral("live:Newer")},
    };
    for (const Case& c : cases) {
        // Four cases in two arrival orders make eight runs, each with a new Crossing so that no
        // folder or library state carries over.
        for (const bool aFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (aFirst ? ", A's files arrive first" : ", B's files arrive first"));
            Crossing w;
            // B must hold the draft before the views close. Otherwise its edit would have no text
            // to change and the two edits would not cross.
            ASSERT_EQ(w.b.state(w.text.id), QStringLiteral("live:Draft"));
            w.a.io->hold();
            w.b.io->hold();
            c.edit(w);
            CrossingComputer::settle();

            // The computer that receives first is the one whose view opens first: when A's files
            // arrive first, that is B. It fetches, settles the crossing and sends while the other
            // still sees only its own changes.
            CrossingComputer& first = aFirst ? w.b : w.a;  // receives first
            CrossingComputer& second = aFirst ? w.a : w.b;
            first.io->release();
            first.syncNow();
            first.letTheKickSend();
            second.io->release();
            // Two rounds let an answer travel both ways: what one computer sends after merging in
            // the first round can be fetched by the other, and any reply to it in the second. The
            // kick after each sync sends what the merge itself changed.
            for (int round = 0; round < 2; ++round) {
                for (CrossingComputer* computer : {&second, &first}) {
                    w.clock.advance(1);
                    computer->syncNow();
                    computer->letTheKickSend();
                }
            }
            CrossingComputer::settle();

            // C's view is never held and it has no earlier copy, so its result comes from the
            // files in the folder alone.
            CrossingComputer c3(w.unused, w.clock, w.home.path(), w.sync.path(), kCrossingC);
            c3.boot();
            EXPECT_EQ(w.a.state(w.text.id), c.expected) << "A";
            EXPECT_EQ(w.b.state(w.text.id), c.expected) << "B";
            EXPECT_EQ(c3.state(w.text.id), c.expected) << "C";
        }
    }
}

}  // namespace
}  // namespace tavlo::test
