// Folders inside the sync folder that are symbolic links, as a file-sync tool
// carries them from another computer: nothing is written, replaced or removed
// where they point, and each is refused with a log line. The sync folder
// itself is the user's choice and may be reached through a link.
#include "platform/Clock.h"
#include "platform/FolderCopies.h"
#include "platform/cloud/CloudErrorJudgement.h"
#include "platform/cloud/FolderCloudDatabase.h"
#include "platform/cloud/FolderIo.h"
#include "platform/cloud/FolderLayout.h"
#include "support/AwaitFuture.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tavlo::test {
namespace {

using cloud::CloudError;
using cloud::FolderCloudDatabase;
using cloud::Record;
using cloud::RecordID;
using cloud::ZoneID;

// Each id names a folder of its own under "devices": the writer's is the one the tests put a link
// in place of or under, the neighbour's holds the only real record, and the reader only fetches.
const QString kLinkedWriter = QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000f1");
const QString kLinkedNeighbour = QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000f2");
const QString kLinkedReader = QStringLiteral("0c0c0c0c-0000-4000-8000-0000000000f3");
const QString kLinkedAccount = QStringLiteral("5e5e5e5e-0000-4000-8000-0000000000f1");
const ZoneID kLinkedZone{QStringLiteral("TavloSessions")};
// LogCapture is asked for this category alone, so the log checks below see nothing that other
// categories print.
const QString kLinkedLog = QStringLiteral("com.tavlo.FolderCloudDatabase");

// Every file and link under a folder with its bytes (a link by its target),
// without following links.
QMap<QString, QByteArray> linkedTree(const QString& root)
{
    QMap<QString, QByteArray> tree;
    // Without the FollowSymlinks flag the iterator lists a link but does not go into it, so a link
    // to itself cannot trap the walk. Hidden and System bring in dot files, broken links and
    // FIFOs, so a stray temporary file counts as a change too.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QByteArray content;
        // The link test has to come first: isFile() follows links, so a link to a file would
        // otherwise be recorded with the bytes of its target, and a link replaced by a copy of
        // that file would go unnoticed.
        if (info.isSymLink()) {
            content = "-> " + QFile::encodeName(info.symLinkTarget());
        } else if (info.isFile()) {
            QFile file(path);
            // A file that cannot be opened gets "?", which keeps it apart from an empty file.
            content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?");
        } else {
            // Folders get an entry as well, so a new empty folder makes two trees differ. Anything
            // else that is neither link nor regular file, such as a FIFO, lands here too.
            content = "<dir>";
        }
        tree.insert(QDir(root).relativeFilePath(path), content);
    }
    return tree;
}

Record linkedRecord(const QString& name, qint64 n)
{
    Record record(RecordID{name, kLinkedZone}, QStringLiteral("Session"));
    record.setField(QStringLiteral("n"), n);
    return record;
}

bool anyWarningAbout(const LogCapture& log, const QString& text)
{
    for (const LogCapture::Line& line : log.lines(kLinkedLog)) {
        if (line.type == QtWarningMsg && line.message.contains(text))
            return true;
    }
    return false;
}

// A sync folder beside the place its links point to, with a neighbour that
// made the zone and wrote one record.
struct LinkedFolder {
    // The order matters: the account file is in place before a database opens the folder, and the
    // zone is saved before the record that belongs to it. The neighbour's database ends with the
    // constructor; what stays for the tests is its files.
    LinkedFolder()
    {
        EXPECT_TRUE(QDir().mkpath(root()));
        EXPECT_TRUE(QDir().mkpath(elsewhere()));
        EXPECT_TRUE(putFolderFile(root() + "/account.json", cloud::FolderLayout::accountFileBytes(kLinkedAccount)));
        FolderCloudDatabase neighbour(root(), kLinkedNeighbour, clock);
        EXPECT_TRUE(await(neighbour.saveZones({kLinkedZone})).ok());
        const auto saved = await(neighbour.modifyRecords({linkedRecord("from-neighbour", 1)}, {}));
        EXPECT_TRUE(saved.ok() && saved.value->savedRecords.size() == 1);
    }

    QString root() const { return outer.filePath("sync"); }
    QString elsewhere() const { return outer.filePath("elsewhere"); }

    // The folder at `relative` moves to `elsewhere` (made empty when it is
    // not there yet) and a link to it takes its place.
    void replaceWithLink(const QString& relative)
    {
        const QString path = root() + '/' + relative;
        const QString target = elsewhere() + "/target";
        // With "zones" the whole tree moves, so the neighbour's files then lie behind the link.
        // The writer's own folder does not exist yet, so its link points to an empty target. Call
        // this once per LinkedFolder, as the target's name is fixed. A failed ASSERT here leaves
        // only this method; the test that called it goes on.
        if (QFileInfo::exists(path))
            ASSERT_TRUE(QDir().rename(path, target));
        else
            ASSERT_TRUE(QDir().mkpath(target));
        // QFile::link makes no parent folders. This matters for the writer's "assets": its device
        // folder must first be made as a real one, so that only the last part of the path is a
        // link.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_TRUE(QFile::link(target, path));
    }

    QTemporaryDir outer;
    ManualClock clock{1'700'000'000.0};
};

TEST(FolderNoWritesOutside, AFolderOfTheSyncFolderThatIsALinkTakesNoWriteAndSaysSo)
{
    const QString zone = "zones/TavloSessions";
    const QString own = zone + "/devices/" + kLinkedWriter;
    // From the outermost folder to the innermost, each with a fresh LinkedFolder. The first three
    // exist because the neighbour made them, so a replaced or removed file would show; the last
    // two are empty behind the link, so a newly made one would.
    const QStringList cases{"zones", zone, zone + "/devices", own, own + "/assets"};
    for (const QString& relative : cases) {
        SCOPED_TRACE(relative.toStdString());
        LinkedFolder folder;
        folder.replaceWithLink(relative);
        // Taken once the link stands and before the writer exists, so any difference later comes
        // from the writer.
        const QMap<QString, QByteArray> before = linkedTree(folder.elsewhere());

        // Captures from before the writer is built, so a warning given at any point of its work
        // counts.
        LogCapture log;
        FolderCloudDatabase writer(folder.root(), kLinkedWriter, folder.clock);
        // Only zones reported as failed have their error checked further down, so a case in which
        // the zone can still be saved passes as well.
        const auto zones = await(writer.saveZones({kLinkedZone}));
        QTemporaryDir sources;
        ASSERT_TRUE(putFolderFile(sources.filePath("asset.bin"), "asset bytes"));
        Record withAsset = linkedRecord("with-asset", 2);
        // The asset gives the writer a reason to use its "assets" folder, the last case. The plain
        // record in the same call is expected to fail there too: the link refuses the whole batch,
        // not just the record with the asset.
        withAsset.setField("file", cloud::Asset{sources.filePath("asset.bin")});
        const auto modified = await(
            writer.modifyRecords({withAsset, linkedRecord("plain", 3)}, {RecordID{"from-neighbour", kLinkedZone}}));

        EXPECT_EQ(linkedTree(folder.elsewhere()), before) << "a write landed where the link points";
        // The calls themselves succeed; the refusal is reported for each record, as two failed
        // saves and one failed delete.
        ASSERT_TRUE(zones.ok() && modified.ok());
        // Refused as a folder that cannot be used, which the user is told.
        for (const auto& failed : zones.value->failedZones)
            EXPECT_TRUE(failed.error.is(CloudError::permissionFailure)) << failed.error.code;
        EXPECT_TRUE(modified.value->savedRecords.isEmpty() && modified.value->deletedRecordIDs.isEmpty());
        ASSERT_EQ(modified.value->failedSaves.size(), 2);
        ASSERT_EQ(modified.value->failedDeletes.size(), 1);
        // The message must start with the linked folder itself, not the deeper path being written:
        // in the first case it is “zones”, although the records would go several folders further
        // down.
        for (const auto& failed : modified.value->failedSaves) {
            EXPECT_TRUE(failed.error.is(CloudError::permissionFailure)) << failed.error.code;
            // What to mend names the link.
            EXPECT_TRUE(cloud::userMessage(failed.error).startsWith("“" + relative + "”"))
                << cloud::userMessage(failed.error).toStdString();
        }
        EXPECT_TRUE(modified.value->failedDeletes[0].error.is(CloudError::permissionFailure));
        EXPECT_TRUE(anyWarningAbout(log, "symbolic link")) << "no log line names the link";
    }
}

// Here the link's target lies inside the sync folder, so checking that a path stays below the root
// would not be enough to protect the neighbour.
TEST(FolderNoWritesOutside, OwnFolderLinkedToANeighboursLeavesTheNeighboursFilesAlone)
{
    LinkedFolder folder;
    const QString devices = folder.root() + "/zones/TavloSessions/devices/";
    ASSERT_TRUE(QFile::link(devices + kLinkedNeighbour, devices + kLinkedWriter));
    const QMap<QString, QByteArray> before = linkedTree(devices + kLinkedNeighbour);

    FolderCloudDatabase writer(folder.root(), kLinkedWriter, folder.clock);
    // The result is not looked at, since the zone already exists; the comparison of the
    // neighbour's files below covers this call too.
    await(writer.saveZones({kLinkedZone}));
    const auto modified = await(writer.modifyRecords({linkedRecord("mine", 1)}, {}));
    EXPECT_EQ(linkedTree(devices + kLinkedNeighbour), before) << "this computer wrote into another one's folder";
    ASSERT_TRUE(modified.ok());
    EXPECT_TRUE(modified.value->savedRecords.isEmpty());

    // A reader takes the neighbour's record as it was, once.
    FolderCloudDatabase reader(folder.root(), kLinkedReader, folder.clock);
    // The neighbour's files can be reached under two device names now, its own and the writer's.
    // Exactly one modification shows that they are not read a second time through the link.
    const auto fetched = await(reader.fetchZoneChanges(kLinkedZone, std::nullopt, 100));
    ASSERT_TRUE(fetched.ok());
    ASSERT_EQ(fetched.value->modifications.size(), 1);
    EXPECT_EQ(fetched.value->modifications[0].id.recordName, "from-neighbour");
}

TEST(FolderNoWritesOutside, TheFileCallsRefuseALinkBelowTheRootAndFollowTheRootsOwn)
{
    QTemporaryDir outer;
    const QString real = outer.filePath("real");
    const QString elsewhere = outer.filePath("elsewhere");
    ASSERT_TRUE(putFolderFile(real + "/kept.txt", "kept"));
    ASSERT_TRUE(putFolderFile(elsewhere + "/victim.txt", "victim"));
    ASSERT_TRUE(QFile::link(elsewhere, real + "/linked"));
    // The root as the user chose it: through a link.
    ASSERT_TRUE(QFile::link(real, outer.filePath("chosen")));
    // Every call below gets its root through the link "chosen", so the refusals and the successes
    // differ only in what lies below the root.
    const QString root = outer.filePath("chosen");
    const std::shared_ptr<cloud::FolderIo> io = cloud::FolderIo::standard();

    // Each call returns 0 or an errno value. The cases cover a file that exists behind the link, a
    // file whose folder would have to be made there first, a folder alone, and a removal.
    const struct {
        const char* name;
        std::function<int()> call;
    } refused[] = {
        {"write", [&] { return io->writeAtomically(root, root + "/linked/victim.txt", "replaced"); }},
        {"write below", [&] { return io->writeAtomically(root, root + "/linked/new/file", "new"); }},
        {"make folders", [&] { return io->makeDirectories(root, root + "/linked/new"); }},
        {"remove", [&] { return io->remove(root, root + "/linked/victim.txt"); }},
    };
    const QMap<QString, QByteArray> before = linkedTree(elsewhere);
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), ELOOP);
        // Compared after each call, so SCOPED_TRACE names the one that changed something.
        EXPECT_EQ(linkedTree(elsewhere), before);
    }

    EXPECT_EQ(io->makeDirectories(root, root + "/a/b"), 0);
    EXPECT_EQ(io->writeAtomically(root, root + "/a/b/file", "bytes"), 0);
    // Read through "real" rather than "chosen", to show that the bytes landed in the folder the
    // root's link points to.
    EXPECT_EQ(io->read(real + "/a/b/file", 100).bytes, "bytes");
    EXPECT_EQ(io->remove(root, root + "/kept.txt"), 0);
    EXPECT_FALSE(QFileInfo::exists(real + "/kept.txt"));
    // Removing what is not there counts as done, even when its parent folder is missing too.
    EXPECT_EQ(io->remove(root, root + "/missing/file"), 0);
    // A link as the file itself is replaced, never written through.
    ASSERT_TRUE(QFile::link(elsewhere + "/victim.txt", real + "/a/file-link"));
    // Unlike "linked" above, the link is the last part of the path here, so the call gives 0
    // instead of ELOOP. The next two checks belong together: victim.txt keeps its bytes, and the
    // path now gives "mine".
    EXPECT_EQ(io->writeAtomically(root, root + "/a/file-link", "mine"), 0);
    EXPECT_EQ(linkedTree(elsewhere), before);
    EXPECT_EQ(io->read(real + "/a/file-link", 100).bytes, "mine");
}

TEST(FolderNoWritesOutside, ADeviceEntryThatIsNoFolderIsSkippedWithOneLogLine)
{
    LinkedFolder folder;
    const QString devices = folder.root() + "/zones/TavloSessions/devices/";
    // The three entries fail in different ways: the first link never resolves, the second leads to
    // a real, empty folder and so could be listed without any error, and a FIFO makes a plain open
    // for reading wait until a writer comes.
    const struct {
        const char* name;
        QString device;
        std::function<bool(const QString&)> make;
    } cases[] = {
        {"linked to itself", "0d0d0d0d-0000-4000-8000-0000000000f4",
         [](const QString& path) { return QFile::link(QFileInfo(path).fileName(), path); }},
        {"linked elsewhere", "0e0e0e0e-0000-4000-8000-0000000000f5",
         [&folder](const QString& path) { return QFile::link(folder.elsewhere(), path); }},
        {"a FIFO", "0f0f0f0f-0000-4000-8000-0000000000f6",
         [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0; }},
    };
    // All three stand before the reader starts, so one fetch meets them together and must still
    // give the neighbour's record.
    for (const auto& c : cases)
        ASSERT_TRUE(c.make(devices + c.device)) << c.name;

    LogCapture log;
    FolderCloudDatabase reader(folder.root(), kLinkedReader, folder.clock);
    const auto fetched = await(reader.fetchZoneChanges(kLinkedZone, std::nullopt, 100));
    ASSERT_TRUE(fetched.ok());
    ASSERT_EQ(fetched.value->modifications.size(), 1);
    EXPECT_EQ(fetched.value->modifications[0].id.recordName, "from-neighbour");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int lines = 0;
        // Each comparison adds 0 or 1, and matching the device id counts the entries apart. A
        // silent skip would give 0 and a repeated message 2 or more; both fail.
        for (const LogCapture::Line& line : log.lines(kLinkedLog))
            lines += line.message.startsWith("Cannot list a device folder") && line.message.contains(c.device);
        EXPECT_EQ(lines, 1);
    }
}

}  // namespace
}  // namespace tavlo::test
