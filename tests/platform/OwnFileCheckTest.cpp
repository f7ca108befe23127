// Which files under this computer's id in a zone it wrote, as the ledger it
// keeps beside its data tells, read again as at a launch: another
// computer's file under the same id is found, and none of its own is
// taken for one, whatever the ledger had time to note before a kill.
#include "platform/cloud/OwnFileCheck.h"
#include "platform/cloud/DeviceLedger.h"
#include "platform/cloud/FolderLayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace tavlo::cloud {
namespace {

// Notes and checks must name the same account, zone and device, or a check would look up a ledger
// entry that no case wrote.
const QString kCheckedAccount = QStringLiteral("0c0c0c0c-0000-4000-8000-0000000000c1");
const QString kCheckedDevice = QStringLiteral("0d0d0d0d-0000-4000-8000-0000000000d1");
const QString kCheckedZone = QStringLiteral("TavloSessions");

// The members initialise in the order they are declared, so home must stay first and zoneFolder
// before deviceFolder: each path is built from the ones above it.
struct CheckedFolder {
    QTemporaryDir home;
    QString ledgerFile = home.filePath(QStringLiteral("own-files.json"));
    QString zoneFolder = home.filePath(QStringLiteral("sync/zones/") + kCheckedZone);
    QString deviceFolder = *FolderLayout::deviceFolder(zoneFolder, kCheckedDevice);

    CheckedFolder() { QDir().mkpath(deviceFolder); }

    // Each call opens a new ledger on the same file, so a case can note through one and be judged
    // through another, as two launches would.
    std::unique_ptr<DeviceLedger> ledger() const
    {
        return std::make_unique<DeviceLedger>(ledgerFile, FolderIo::standard(), kCheckedDevice);
    }
    // Writes past the ledger, which is how a case plants another computer's file. Truncate lets a
    // second put replace the first. A failed ASSERT leaves only this function, not the test.
    void put(const QString& name, const QByteArray& bytes) const
    {
        QFile file(deviceFolder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // A file as the database writes one: noted, written, then its seq.
    void write(DeviceLedger& ledger, qint64 seq, const QByteArray& bytes, bool seqNoted = true) const
    {
        const QString name = FolderLayout::segmentFileName(seq, false);
        // The digest is noted before the bytes land: a kill in between leaves a note without a
        // file, not a file of its own that no note explains.
        ledger.noteFile(kCheckedAccount, kCheckedZone, {}, kCheckedDevice, name, OwnFileCheck::digest(bytes));
        put(name, bytes);
        if (seqNoted)
            ledger.noteWritten(kCheckedAccount, kCheckedZone, {}, kCheckedDevice, seq);
    }
    QStringList givenUp() const
    {
        OwnFileCheck check;
        return check.givenUp(*FolderIo::standard(), *ledger(), kCheckedAccount, kCheckedZone, {}, zoneFolder,
                             kCheckedDevice);
    }
};

TEST(OneComputerOneId, AFileUnderItsIdIsItsOwnOnlyWhenItWroteIt)
{
    const struct {
        const char* name;
        std::function<void(const CheckedFolder&, DeviceLedger&)> steps;
        bool foreign;
    } cases[] = {
        {"the files it wrote",
         [](const CheckedFolder& f, DeviceLedger& l) {
             f.write(l, 1, "one");
             f.write(l, 2, "two");
         },
         false},
        {"killed between a file's write and the note of its seq",
         [](const CheckedFolder& f, DeviceLedger& l) {
             f.write(l, 1, "one");
             // Seq 2 stays unnoted, so the file lies past the last noted seq 1 and only its digest
             // shows whose it is.
             f.write(l, 2, "two", false);
         },
         false},
        {"files a version before the notes wrote, below what it wrote since",
         [](const CheckedFolder& f, DeviceLedger& l) {
             // This file never gets a digest; the noted seq 1 has to cover it, even once 2.jsonl
             // has one.
             f.put(QStringLiteral("1.jsonl"), "one");
             l.noteWritten(kCheckedAccount, kCheckedZone, {}, kCheckedDevice, 1);
             f.write(l, 2, "two");
         },
         false},
        {"nothing noted: nothing is known",
         [](const CheckedFolder& f, DeviceLedger&) { f.put(QStringLiteral("7.jsonl"), "seven"); }, false},
        {"its file replaced by another computer's of the same name",
         [](const CheckedFolder& f, DeviceLedger& l) {
             f.write(l, 1, "one");
             f.write(l, 2, "two");
             // Seq 2 is already noted, so the name gives nothing away; only the digest of "two"
             // against these bytes does.
             f.put(QStringLiteral("2.jsonl"), "another two");
         },
         true},
        {"a file past every one it wrote",
         [](const CheckedFolder& f, DeviceLedger& l) {
             f.write(l, 1, "one");
             f.put(QStringLiteral("2.jsonl"), "another two");
         },
         true},
        {"a snapshot past every one it wrote",
         [](const CheckedFolder& f, DeviceLedger& l) {
             f.write(l, 1, "one");
             // Snapshots count too: 9 is past the noted seq 1 and has no digest.
             f.put(QStringLiteral("9.snapshot.jsonl"), "another nine");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckedFolder folder;
        // The temporary ledger is gone at the end of this statement, before givenUp opens its own.
        c.steps(folder, *folder.ledger());
        // Read again from its file, as after a relaunch.
        EXPECT_EQ(folder.givenUp(), c.foreign ? QStringList{kCheckedDevice} : QStringList());
        if (c.foreign) {
            const std::unique_ptr<DeviceLedger> after = folder.ledger();
            EXPECT_EQ(after->sentAgain(kCheckedAccount), 1);
            EXPECT_TRUE(after->ownFiles(kCheckedAccount, kCheckedZone, {}, kCheckedDevice).isEmpty());
            // The planted file is still on disk, but the notes were emptied, so this is again the
            // case where nothing is known.
            EXPECT_EQ(folder.givenUp(), QStringList()) << "an id given up is judged once";
        }
    }
}

}  // namespace
}  // namespace tavlo::cloud
