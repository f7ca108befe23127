// The folder cloud: the conformance rules on a temporary folder shared by two
// devices, and what file-sync tools and the disk do to it.
#include "CloudConformance.h"
#include "SyncEngineTestSupport.h"
#include "support/ForwardingFolderIo.h"

#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "platform/cloud/AssetStaging.h"
#include "platform/cloud/DeviceIdentity.h"
#include "platform/cloud/FolderCloudContainer.h"
#include "platform/cloud/FolderCloudDatabase.h"
#include "platform/cloud/FolderLayout.h"
#include "support/AwaitFuture.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>

namespace tavlo::test {
namespace {

using cloud::AccountStatus;
using cloud::CloudError;
using cloud::FolderCloudDatabase;
using cloud::Record;
using cloud::RecordID;
using cloud::ZoneID;

// These ids are fixed, so every path built from them, such as the folder of a device under its
// zone, is the same at each run. They must differ from each other, because each device writes only
// into the folder named after its own id.
const QString kFolderDeviceA = QStringLiteral("0a0a0a0a-0000-4000-8000-00000000000a");
const QString kFolderDeviceB = QStringLiteral("0b0b0b0b-0000-4000-8000-00000000000b");
const QString kFolderDeviceC = QStringLiteral("0c0c0c0c-0000-4000-8000-00000000000c");
const QString kFolderAccount = QStringLiteral("5e5e5e5e-0000-4000-8000-000000000001");
// The name is also spelled out in literal paths below, such as zones/TavloSessions/devices/, so a
// change here has to be made there too.
const ZoneID kFolderZone{QStringLiteral("TavloSessions")};

// Makes the parent folders first, so a test can put a file into the folder of a device that never
// wrote. The result of mkpath is not looked at: if it fails, the open after it fails and gives
// false. An existing file is emptied and written in place, which is how the tests play a file-sync
// tool changing it.
bool writeFolderFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened and an empty file both give empty bytes, so a test for which the
// difference matters has to check for it, as the one about late assets does before it spoils a
// file.
QByteArray readFolderFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under a folder with its bytes, by relative path.
QMap<QString, QByteArray> folderFiles(const QString& root)
{
    QMap<QString, QByteArray> files;
    // Hidden and system entries are asked for as well, so a leftover temporary file with a leading
    // dot would show up in the comparison instead of passing unseen.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), readFolderFile(path));
    }
    return files;
}

// Both devices work on the one temporary folder and share no object but the clock, so what one
// learns of the other has to travel through the files. QTemporaryDir deletes the folder with the
// backend, so the databases it hands out are of use only while it lives.
class FolderBackend final : public CloudBackendUnderTest {
public:
    std::shared_ptr<cloud::CloudDatabase> deviceA() override { return make(kFolderDeviceA); }
    std::shared_ptr<cloud::CloudDatabase> deviceB() override { return make(kFolderDeviceB); }
    // Deletes the zone's folder behind the back of both databases and leaves account.json in
    // place, so the account stays available and only the zone is gone.
    void removeZoneAsUser(const ZoneID& zone) override
    {
        QDir(dir_.filePath(QStringLiteral("zones/") + zone.zoneName)).removeRecursively();
    }
    ManualClock& clock() override { return clock_; }

private:
    QString root() const { return dir_.filePath(QStringLiteral("account.json")); }
    // Writes account.json before each database is made. The bytes are built from the same account
    // id each time, so the second device joins the account of the first and does not switch it.
    std::shared_ptr<cloud::CloudDatabase> make(const QString& device)
    {
        writeFolderFile(root(), cloud::FolderLayout::accountFileBytes(kFolderAccount));
        return std::make_shared<FolderCloudDatabase>(dir_.path(), device, clock_);
    }

    QTemporaryDir dir_;
    ManualClock clock_;
};

// The lambda makes a new FolderBackend at each call, with its own temporary folder, so files
// written under one backend cannot reach another.
INSTANTIATE_TEST_SUITE_P(FolderCloud, CloudConformance,
                         ::testing::Values(CloudBackendFactory{"Folder",
                                                               [] { return std::make_unique<FolderBackend>(); }, true}),
                         cloudBackendName);

// Fails the writes of chosen files with an errno; passes the rest on.
class FaultyFolderIo final : public ForwardingFolderIo {
public:
    FaultyFolderIo() : ForwardingFolderIo(cloud::FolderIo::standard()) {}
    // Gets the path about to be written and returns an errno to fail that write, or 0 to let it
    // through. While it is empty every write passes, so a test can set up its zone first and turn
    // the faults on later.
    std::function<int(const QString&)> writeFault;

    int writeAtomically(const QString& root, const QString& path, const QByteArray& bytes) override
    {
        // A chosen failure returns before the inner object is called, so nothing of that write
        // reaches the disk. That lets a test check afterwards that a failed write left no trace.
        if (writeFault) {
            if (const int error = writeFault(path))
                return error;
        }
        return inner_->writeAtomically(root, path, bytes);
    }
};

// The record is new: it carries no change tag from an earlier save. To update one, a test has to
// go on from the record that modify returns in savedRecords, as the counter loops below do.
Record folderRecord(const QString& name, qint64 n = 1)
{
    Record record(RecordID{name, kFolderZone}, QStringLiteral("Session"));
    record.setField(QStringLiteral("n"), n);
    return record;
}

class FolderCloud : public ::testing::Test {
protected:
    // The order matters: without account.json a database refuses to save zones with
    // networkUnavailable, so the account file has to be there before the two saveZones calls. Both
    // devices save the same zone, which has to succeed for the second one too.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(writeFolderFile(accountFile(), cloud::FolderLayout::accountFileBytes(kFolderAccount)));
        ASSERT_TRUE(await(a->saveZones({kFolderZone})).ok());
        ASSERT_TRUE(await(b->saveZones({kFolderZone})).ok());
    }

    QString accountFile() const { return dir.filePath(QStringLiteral("account.json")); }
    QString deviceFolder(const QString& device) const
    {
        return dir.filePath(QStringLiteral("zones/TavloSessions/devices/") + device);
    }
    // For a plain segment the name is the seq, as in 1.jsonl; with snapshot set it is, for
    // example, 258.snapshot.jsonl.
    QString segment(const QString& device, qint64 seq, bool snapshot = false) const
    {
        return deviceFolder(device) + QLatin1Char('/') + cloud::FolderLayout::segmentFileName(seq, snapshot);
    }

    // Each call makes a new database object on the shared folder. Calling it twice with one id
    // therefore plays a relaunch of that device: the second object knows only what the folder and
    // the token passed to it tell.
    std::shared_ptr<FolderCloudDatabase> device(const QString& id, std::shared_ptr<cloud::FolderIo> io = nullptr)
    {
        return std::make_shared<FolderCloudDatabase>(dir.path(), id, clock, io ? io : cloud::FolderIo::standard());
    }

    // Checks that the operation as a whole went through, not that each item did: a refused record
    // is in failedSaves while the result is still ok. Tests that depend on a save look at
    // savedRecords themselves. If the operation fails, the test is marked as failed and an empty
    // result is returned.
    cloud::ModifyRecordsResult modify(cloud::CloudDatabase& db, const QList<Record>& saves,
                                      const QList<RecordID>& deletes = {})
    {
        auto result = await(db.modifyRecords(saves, deletes));
        EXPECT_TRUE(result.ok()) << (result.error ? result.error->code : 0);
        return result.value.value_or(cloud::ModifyRecordsResult{});
    }

    // Names (with the "n" field) a fresh fetch from no token gives, in order.
    QStringList fetchedNames(cloud::CloudDatabase& db, std::optional<QByteArray>* token = nullptr,
                             std::optional<QByteArray> since = std::nullopt)
    {
        // Asks for one page of up to 400 and does not look at moreComing, so a test that uses this
        // helper has to stay below that number of changes to see them all.
        auto result = await(db.fetchZoneChanges(kFolderZone, since, 400));
        EXPECT_TRUE(result.ok()) << (result.error ? result.error->code : 0);
        QStringList names;
        if (!result.ok())
            return names;
        // Each record becomes name=n, as in r3=3, with -1 where the field is missing. Deletions
        // follow as -name after all the records, whatever their order in the folder, so the list
        // shows order only within each of the two groups.
        for (const Record& record : result.value->modifications)
            names.append(record.id.recordName + QLatin1Char('=')
                         + QString::number(record.int64Value(QStringLiteral("n")).value_or(-1)));
        for (const auto& deletion : result.value->deletions)
            names.append(QStringLiteral("-") + deletion.id.recordName);
        // Written only after a fetch that succeeded, so a failed one leaves the caller's token as
        // it was. The since argument is a copy, which is why tests may pass the same variable as
        // the token to start from and the token to fill.
        if (token)
            *token = result.value->token;
        return names;
    }

    // The declaration order is needed: a and b are built by device(), which reads dir and clock,
    // so both have to be constructed before them. At that moment the folder is still empty; SetUp
    // fills it.
    QTemporaryDir dir;
    ManualClock clock;
    std::shared_ptr<FolderCloudDatabase> a = device(kFolderDeviceA);
    std::shared_ptr<FolderCloudDatabase> b = device(kFolderDeviceB);
};

TEST_F(FolderCloud, AccountFollowsTheRootAndItsAccountFile)
{
    // Each case starts from a folder with a good account file, and prepare then spoils it in one
    // way. A missing root or file may still turn up, so it is temporarilyUnavailable; a file that
    // is there but has a number as its accountId gives couldNotDetermine.
    const struct {
        const char* name;
        std::function<void(const QString& root)> prepare;
        AccountStatus status;
    } cases[] = {
        {"no root", [](const QString& root) { QDir(root).removeRecursively(); }, AccountStatus::temporarilyUnavailable},
        {"no account.json yet", [](const QString& root) { QFile::remove(root + "/account.json"); },
         AccountStatus::temporarilyUnavailable},
        {"malformed", [](const QString& root) { writeFolderFile(root + "/account.json", "{\"accountId\":3}"); },
         AccountStatus::couldNotDetermine},
        {"fine", [](const QString&) {}, AccountStatus::available},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        writeFolderFile(root.filePath("account.json"), cloud::FolderLayout::accountFileBytes(kFolderAccount));
        c.prepare(root.path());
        FolderCloudDatabase db(root.path(), kFolderDeviceA, clock);
        const auto info = await(db.account());
        // The question itself succeeds in every case: the trouble is told in the status, not as an
        // error, and the account id is empty unless the status is available.
        ASSERT_TRUE(info.ok());
        EXPECT_EQ(info.value->status, c.status);
        EXPECT_EQ(info.value->accountId, c.status == AccountStatus::available ? kFolderAccount : QString());
        const auto saved = await(db.saveZones({kFolderZone}));
        const auto fetched = await(db.fetchZoneChanges(kFolderZone, std::nullopt, 10));
        if (c.status == AccountStatus::available) {
            EXPECT_TRUE(saved.ok() && fetched.ok());
            continue;
        }
        // Whatever the reason, zone work on an account that is not available fails with
        // networkUnavailable, the malformed file included. The check after it makes sure the
        // refused saveZones did not start a zones folder in a place not known to be an account.
        ASSERT_TRUE(saved.error && fetched.error);
        EXPECT_TRUE(saved.error->is(CloudError::networkUnavailable));
        EXPECT_TRUE(fetched.error->is(CloudError::networkUnavailable));
        EXPECT_FALSE(QDir(root.filePath("zones")).exists());
    }
}

TEST_F(FolderCloud, AnAccountFileReplacedWithAnotherIdSwitchesTheEnginesAccount)
{
    RecordingDelegate delegate;
    cloud::SyncEngine engine(cloud::SyncEngine::Configuration{a, std::nullopt, &delegate, false, &clock});
    // The first fetch meets the original account id and has to report no change, so the single
    // event counted later can only come from the replaced file.
    ASSERT_EQ(await(engine.fetchChanges()), std::nullopt);
    EXPECT_TRUE(delegate.eventsOf<cloud::AccountChange>().isEmpty());

    const QString other = QStringLiteral("77777777-0000-4000-8000-000000000007");
    ASSERT_TRUE(writeFolderFile(accountFile(), cloud::FolderLayout::accountFileBytes(other)));
    // The result is left unread, because the test is about the event the delegate gets and not
    // about how this fetch ends.
    await(engine.fetchChanges());
    const auto changes = delegate.eventsOf<cloud::AccountChange>();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].type, cloud::AccountChange::Type::switchAccounts);
}

TEST_F(FolderCloud, WriteErrorsFailTheItemsOrTheOperation)
{
    auto io = std::make_shared<FaultyFolderIo>();
    auto faulty = device(kFolderDeviceC, io);
    // The zone is saved while no fault is set, so the cases below fail at writing records and not
    // at making the zone.
    ASSERT_TRUE(await(faulty->saveZones({kFolderZone})).ok());
    const struct {
        int error;
        // A full disk or quota and a read-only or forbidden folder are told for each item, so the
        // caller learns which records did not go out. EIO has no such code and fails the whole
        // call.
        std::optional<int> itemCode;  // none: the operation fails with networkFailure
    } cases[] = {{ENOSPC, CloudError::quotaExceeded},
                 {EDQUOT, CloudError::quotaExceeded},
                 {EROFS, CloudError::permissionFailure},
                 {EACCES, CloudError::permissionFailure},
                 {EIO, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // Only paths ending in .jsonl fail, so the error hits the segment itself while the writes
        // of other files go on as usual.
        io->writeFault = [&c](const QString& path) { return path.endsWith(".jsonl") ? c.error : 0; };
        const auto result =
            await(faulty->modifyRecords({folderRecord("w1"), folderRecord("w2")}, {RecordID{"gone", kFolderZone}}));
        if (!c.itemCode) {
            ASSERT_TRUE(result.error);
            EXPECT_TRUE(result.error->is(CloudError::networkFailure));
            continue;
        }
        ASSERT_TRUE(result.ok());
        // One segment carries the whole batch, so its failed write has to fail both saves and the
        // delete together, with nothing listed as done. For ENOSPC that gives two failed saves and
        // one failed delete, each with quotaExceeded.
        EXPECT_TRUE(result.value->savedRecords.isEmpty() && result.value->deletedRecordIDs.isEmpty());
        ASSERT_EQ(result.value->failedSaves.size(), 2);
        ASSERT_EQ(result.value->failedDeletes.size(), 1);
        for (const auto& failed : result.value->failedSaves)
            EXPECT_TRUE(failed.error.is(CloudError::Code(*c.itemCode))) << failed.error.code;
        EXPECT_TRUE(result.value->failedDeletes[0].error.is(CloudError::Code(*c.itemCode)));
    }
    // Nothing was counted as written: the next write takes seq 1.
    io->writeFault = nullptr;
    EXPECT_EQ(modify(*faulty, {folderRecord("w1")}).savedRecords.size(), 1);
    // Five batches failed before this one. Had any of them used up a number, the file would be
    // 2.jsonl or later, and readers would see a gap that nothing ever fills.
    EXPECT_TRUE(QFile::exists(segment(kFolderDeviceC, 1)));
    EXPECT_EQ(fetchedNames(*b), QStringList{"w1=1"});
}

TEST_F(FolderCloud, RecordNamesNeverBecomePaths)
{
    // The sync folder deep inside one of our own, so a path that escaped it
    // would show.
    QTemporaryDir outer;
    const QString root = outer.filePath("one/two/sync");
    ASSERT_TRUE(writeFolderFile(root + "/account.json", cloud::FolderLayout::accountFileBytes(kFolderAccount)));
    FolderCloudDatabase writer(root, kFolderDeviceA, clock);
    FolderCloudDatabase reader(root, kFolderDeviceB, clock);
    ASSERT_TRUE(await(writer.saveZones({kFolderZone})).ok());
    // Joined to the sync folder this name would lead to one/x, and joined to the device's own
    // folder to zones/TavloSessions/x. Either file would be an extra key in the listing below.
    const QString name = QStringLiteral("../../x");
    ASSERT_EQ(modify(writer, {folderRecord(name, 5)}).savedRecords.size(), 1);
    EXPECT_EQ(fetchedNames(reader), QStringList{"../../x=5"});
    // QMap keeps its keys sorted, so the listing can be compared as a list. The segment is named
    // after its seq, and the record name is found only inside it, from where the reader gives it
    // back unchanged.
    EXPECT_EQ(folderFiles(outer.path()).keys(),
              (QStringList{"one/two/sync/account.json",
                           "one/two/sync/zones/TavloSessions/devices/" + kFolderDeviceA + "/1.jsonl",
                           "one/two/sync/zones/TavloSessions/zone.json"}));
}

TEST_F(FolderCloud, SymbolicLinksAreNeverRead)
{
    // The linked file is a complete segment, with one record line and an end line that counts one,
    // so that being a link is the only reason left for not reading it.
    QTemporaryDir elsewhere;
    // A segment that is a link to a file outside the folder.
    const QByteArray outside = "{\"op\":\"save\",\"name\":\"stolen\",\"type\":\"Session\",\"tag\":\"t\","
                               "\"createdAt\":1,\"modifiedAt\":1,\"fields\":[]}\n{\"end\":1}\n";
    ASSERT_TRUE(writeFolderFile(elsewhere.filePath("secret.jsonl"), outside));
    ASSERT_TRUE(QDir().mkpath(deviceFolder(kFolderDeviceC)));
    ASSERT_TRUE(QFile::link(elsewhere.filePath("secret.jsonl"), segment(kFolderDeviceC, 1)));
    EXPECT_EQ(fetchedNames(*b), QStringList());

    // An asset whose file was replaced with a link: the record is not given,
    // and waits as one still on its way.
    QTemporaryDir sources;
    const QString source = sources.filePath("asset.bin");
    ASSERT_TRUE(writeFolderFile(source, "asset bytes"));
    Record withAsset = folderRecord("with-asset");
    withAsset.setField("file", cloud::Asset{source});
    ASSERT_EQ(modify(*a, {withAsset}).savedRecords.size(), 1);
    const QString assets = deviceFolder(kFolderDeviceA) + "/assets";
    const QStringList names = QDir(assets).entryList(QDir::Files);
    ASSERT_EQ(names.size(), 1);
    // The linked file has the very bytes of the asset, so a check of size or hash would accept it.
    // Only noticing the link itself keeps the record back.
    ASSERT_TRUE(writeFolderFile(elsewhere.filePath("same.bin"), "asset bytes"));
    ASSERT_TRUE(QFile::remove(assets + "/" + names[0]));
    ASSERT_TRUE(QFile::link(elsewhere.filePath("same.bin"), assets + "/" + names[0]));
    EXPECT_EQ(fetchedNames(*b), QStringList());
}

// A file-sync tool delivers a device's files in any order: each is taken
// once it is whole, and one missing or half there holds back nothing after it.
TEST_F(FolderCloud, MissingOrHalfDeliveredSegmentsHoldNothingBack)
{
    // Each modify call writes one segment, so record r1 is in seq 1 and r5 in seq 5, and damaging
    // one file touches exactly one record.
    for (int i = 1; i <= 5; ++i)
        modify(*a, {folderRecord(QStringLiteral("r%1").arg(i), i)});
    // A file-sync tool delivered 5 before 4, and 3 without its end line.
    const QByteArray four = readFolderFile(segment(kFolderDeviceA, 4));
    const QByteArray three = readFolderFile(segment(kFolderDeviceA, 3));
    ASSERT_TRUE(QFile::remove(segment(kFolderDeviceA, 4)));
    // Cuts the file just before its end line. The record line stays complete and readable, so the
    // test shows that a segment without its end is not taken, even when its lines look whole.
    ASSERT_TRUE(writeFolderFile(segment(kFolderDeviceA, 3), three.left(three.lastIndexOf("{\"end\""))));

    auto reader = device(kFolderDeviceC);
    std::optional<QByteArray> token;
    // The token has to remember the gaps as well as the highest seq read. If it held only 5, the
    // files 3 and 4 would count as read, and the two fetches below would give nothing when they
    // land.
    EXPECT_EQ(fetchedNames(*reader, &token), (QStringList{"r1=1", "r2=2", "r5=5"}));
    ASSERT_TRUE(writeFolderFile(segment(kFolderDeviceA, 3), three));
    EXPECT_EQ(fetchedNames(*reader, &token, token), QStringList{"r3=3"});
    ASSERT_TRUE(writeFolderFile(segment(kFolderDeviceA, 4), four));
    EXPECT_EQ(fetchedNames(*reader, &token, token), (QStringList{"r4=4"}));
}

// A file-sync tool delivers a line torn or garbled, or an asset late, short,
// as its temporary file first, or with other bytes: that record alone waits,
// quietly, until it arrives whole; the device's later files and the other
// records of its file arrive at once, and nothing comes a third time.
TEST_F(FolderCloud, ALineOrAssetNotYetWholeExcusesOnlyItsOwnRecordUntilItIs)
{
    enum class Part { firstLine, asset };
    // A case names the file to damage and how. spoil gets the path and the complete bytes; those
    // that alter the bytes take them by value, so the test keeps its good copy to put back later.
    struct Case {
        const char* name;
        Part part;
        std::function<void(const QString& path, const QByteArray& whole)> spoil;
    };
    // Removes the file before writing, so the new bytes come as a new file. An ASSERT inside a
    // lambda leaves only the lambda: a failure here marks the test as failed but does not stop it.
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QFile::remove(path);
        ASSERT_TRUE(writeFolderFile(path, bytes));
    };
    const Case cases[] = {
        {"a line torn in two", Part::firstLine,
         [&](const QString& path, QByteArray whole) {
             // Puts a line break over the middle byte of the first line. The file keeps its
             // length, but the record's line falls into two pieces, neither of which is complete
             // JSON.
             whole[whole.indexOf('\n') / 2] = '\n';
             put(path, whole);
         }},
        {"a line garbled with zeros", Part::firstLine,
         [&](const QString& path, QByteArray whole) {
             for (qsizetype i = whole.indexOf('\n') / 2, end = i + 4; i < end; ++i)
                 whole[i] = '\0';
             put(path, whole);
         }},
        {"an asset still on its way, as the tool's temporary file", Part::asset,
         [&](const QString& path, const QByteArray& whole) {
             QFile::remove(path);
             const QFileInfo info(path);
             put(info.path() + "/.syncthing." + info.fileName() + ".tmp", whole.left(whole.size() / 2));
             put(info.path() + "/~syncthing~" + info.fileName() + ".tmp", whole.left(whole.size() / 3));
         }},
        {"an asset arrived short", Part::asset,
         [&](const QString& path, const QByteArray& whole) { put(path, whole.left(whole.size() / 2)); }},
        {"an asset with other bytes", Part::asset,
         [&](const QString& path, QByteArray whole) {
             // XOR with a value other than zero is sure to change the byte, and the size stays the
             // same, so only comparing the content can show that this is not the asset the record
             // means.
             whole[whole.size() / 2] = char(whole[whole.size() / 2] ^ 0x5a);
             put(path, whole);
         }},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir sources;
        const QString source = sources.filePath("asset.bin");
        // The number at the end makes the bytes differ from case to case: 480 repeated bytes, then
        // 0, 1 and so on. Assets are stored under their hash, so equal bytes would make the cases
        // share one file in A's folder.
        const QByteArray bytes = QByteArray("asset bytes ").repeated(40) + QByteArray::number(round);
        ASSERT_TRUE(writeFolderFile(source, bytes));
        const QString prefix = QStringLiteral("case%1-").arg(round++);
        Record travelling = folderRecord(prefix + "travelling", 2);
        travelling.setField("file", cloud::Asset{source});
        // The travelling record has to come first in the list, because the line cases damage the
        // first line of the segment. The one beside it shares the file and shows that its
        // neighbours are not held back.
        const QList<Record> saved = modify(*a, {travelling, folderRecord(prefix + "beside", 3)}).savedRecords;
        ASSERT_EQ(saved.size(), 2);
        // The part of the change tag after the first colon is the seq of the segment that holds
        // the record. It is needed because the cases share device A and each writes two segments:
        // the first case damages seq 1, the second seq 3.
        const qint64 seq = saved[0].changeTag.section(':', 1, 1).toLongLong();
        modify(*a, {folderRecord(prefix + "later", 4)});
        const QString assets = deviceFolder(kFolderDeviceA) + "/assets";
        const QString sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        const QString path = c.part == Part::asset ? assets + "/" + sha : segment(kFolderDeviceA, seq);
        const QByteArray whole = readFolderFile(path);
        ASSERT_FALSE(whole.isEmpty());
        c.spoil(path, whole);

        auto reader = device(kFolderDeviceC);
        std::optional<QByteArray> token;
        // The reader starts without a token, so it also gets the records of the cases before this
        // one. That is why the checks look for single names and do not compare the whole list.
        const QStringList first = fetchedNames(*reader, &token);
        EXPECT_FALSE(first.contains(prefix + "travelling=2"));
        EXPECT_TRUE(first.contains(prefix + "beside=3") && first.contains(prefix + "later=4"))
            << first.join(", ").toStdString();
        // Asked again, still not whole: nothing, and no error.
        EXPECT_EQ(fetchedNames(*reader, &token, token), QStringList());

        // A file with a damaged line cannot tell which record the line was:
        // once whole, its records come again with it, and nothing else does.
        put(path, whole);
        QStringList whenWhole = fetchedNames(*reader, &token, token);
        whenWhole.sort();
        // For an asset the record's line was readable, so just that record comes. For a damaged
        // line the file is read again as a whole, and beside=3 arrives a second time. The fetch
        // after this one has to be empty in both cases.
        EXPECT_EQ(whenWhole, c.part == Part::asset ? QStringList{prefix + "travelling=2"}
                                                   : QStringList({prefix + "beside=3", prefix + "travelling=2"}));
        EXPECT_EQ(fetchedNames(*reader, &token, token), QStringList());
    }
}

// A record owed to a reader is owed across a relaunch (its token says so),
// and a newer version of it, or its deletion, is given in its place.
TEST_F(FolderCloud, AnOwedRecordIsGivenAfterARelaunchOrReplacedByWhatCameAfter)
{
    QTemporaryDir sources;
    const QString source = sources.filePath("asset.bin");
    ASSERT_TRUE(writeFolderFile(source, "first bytes"));
    Record record = folderRecord("waits", 1);
    record.setField("file", cloud::Asset{source});
    // Keeps the saved record with its change tag, so that the second version written further down
    // counts as an update of it and not as a save that knows nothing of the first.
    record = modify(*a, {record}).savedRecords.value(0);
    const QString assets = deviceFolder(kFolderDeviceA) + "/assets";
    const QString firstAsset = assets + "/" + QDir(assets).entryList(QDir::Files).first();
    const QByteArray firstBytes = readFolderFile(firstAsset);
    ASSERT_TRUE(QFile::remove(firstAsset));

    std::optional<QByteArray> token;
    // Each of the two fetches uses a database object of its own, so nothing but the token can
    // carry the debt from one to the next.
    EXPECT_EQ(fetchedNames(*device(kFolderDeviceC), &token), QStringList());
    ASSERT_TRUE(writeFolderFile(firstAsset, firstBytes));
    EXPECT_EQ(fetchedNames(*device(kFolderDeviceC), &token, token), QStringList{"waits=1"});

    // Gone again for a later reader; A writes the next version meanwhile.
    std::optional<QByteArray> later;
    ASSERT_TRUE(QFile::remove(firstAsset));
    EXPECT_EQ(fetchedNames(*device(kFolderDeviceB), &later), QStringList());
    ASSERT_TRUE(writeFolderFile(source, "second bytes"));
    record.setField("n", qint64(2));
    record.setField("file", cloud::Asset{source});
    modify(*a, {record});
    auto reader = device(kFolderDeviceB);
    // The reader still owes version 1, whose asset is missing, and gets version 2 in its place.
    // When the first asset lands after that, the next fetch has to stay empty, or the older
    // version would overwrite the newer one.
    EXPECT_EQ(fetchedNames(*reader, &later, later), QStringList{"waits=2"});
    ASSERT_TRUE(writeFolderFile(firstAsset, firstBytes));
    EXPECT_EQ(fetchedNames(*reader, &later, later), QStringList());

    // Owed, then deleted by its writer: the deletion is given, and the
    // asset that lands later gives nothing back.
    const QString secondAsset =
        assets + "/" + QCryptographicHash::hash("second bytes", QCryptographicHash::Sha256).toHex();
    const QByteArray secondBytes = readFolderFile(secondAsset);
    ASSERT_TRUE(QFile::remove(secondAsset));
    std::optional<QByteArray> third;
    auto thirdReader = device(QStringLiteral("0d0d0d0d-0000-4000-8000-00000000000d"));
    // Version 1 is complete on disk again at this point and only version 2 lacks its asset. The
    // reader has to wait and not be given the replaced version meanwhile.
    EXPECT_EQ(fetchedNames(*thirdReader, &third), QStringList());
    modify(*a, {}, {RecordID{"waits", kFolderZone}});
    EXPECT_EQ(fetchedNames(*thirdReader, &third, third), QStringList{"-waits"});
    ASSERT_TRUE(writeFolderFile(secondAsset, secondBytes));
    EXPECT_EQ(fetchedNames(*thirdReader, &third, third), QStringList());
}

// A segment read before and gone from the copy by the next page (a
// compaction's removal carried before its snapshot) holds back nothing,
// with no error: what it holds is given once it is there again.
TEST_F(FolderCloud, ASegmentGoneAfterItWasReadHoldsBackNothing)
{
    for (int i = 1; i <= 3; ++i)
        modify(*a, {folderRecord(QStringLiteral("a%1").arg(i), i)});
    modify(*b, {folderRecord("b1")});
    auto reader = device(kFolderDeviceC);
    // A page limit of one stops the fetch while more is waiting, so the token describes a reader
    // in the middle of device A's files when segment 2 disappears.
    const auto first = await(reader->fetchZoneChanges(kFolderZone, std::nullopt, 1));
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(first.value->moreComing);
    std::optional<QByteArray> token = first.value->token;
    const QByteArray two = readFolderFile(segment(kFolderDeviceA, 2));
    ASSERT_TRUE(QFile::remove(segment(kFolderDeviceA, 2)));

    // The reader goes past the gap to a3 and on to the other device. Segment 2 is not written off:
    // its record comes by the fetch below, once the file is back.
    EXPECT_EQ(fetchedNames(*reader, &token, token), (QStringList{"a3=3", "b1=1"}));
    ASSERT_TRUE(writeFolderFile(segment(kFolderDeviceA, 2), two));
    EXPECT_EQ(fetchedNames(*reader, &token, token), (QStringList{"a2=2"}));
}

// A segment that would leave a reader owing more than its token holds waits
// whole, with its device's later files; nothing of it is given meanwhile,
// nor any copy of its assets left behind.
TEST_F(FolderCloud, ASegmentOwingMoreThanATokenHoldsWaitsWhole)
{
    QTemporaryDir sources;
    QList<Record> records;
    QStringList assets;
    for (int i = 1; i <= 4; ++i) {
        const QByteArray bytes = "words of " + QByteArray::number(i);
        const QString source = sources.filePath(QStringLiteral("asset%1.bin").arg(i));
        ASSERT_TRUE(writeFolderFile(source, bytes));
        Record record = folderRecord(QStringLiteral("t%1").arg(i), i);
        record.setField("file", cloud::Asset{source});
        records.append(record);
        assets.append(deviceFolder(kFolderDeviceA) + "/assets/"
                      + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }
    modify(*a, records);
    modify(*b, {folderRecord("b1")});
    QMap<QString, QByteArray> held;
    // The assets of t2, t3 and t4 are taken away and that of t1 stays, so the one segment that
    // holds all four would leave three records owed.
    for (int i = 1; i <= 3; ++i) {
        held.insert(assets[i], readFolderFile(assets[i]));
        ASSERT_TRUE(QFile::remove(assets[i]));
    }
    auto reader = device(kFolderDeviceC);
    // With a limit of two, three owed records are one too many, so even t1, which is complete, has
    // to wait. Device B's record is still given: the limit holds back the device it concerns and
    // not the zone.
    reader->setMaxOwed(2);
    const QDir copies(*reader->assetStaging()->folder());
    // The count is taken before the fetch. If the reader copied t1's asset and then put the
    // segment off without clearing up, the count after it would be higher.
    const qsizetype copiesBefore = copies.entryList(QDir::Files).size();
    std::optional<QByteArray> token;
    EXPECT_EQ(fetchedNames(*reader, &token), QStringList{"b1=1"});
    EXPECT_EQ(copies.entryList(QDir::Files).size(), copiesBefore);

    // With this asset back only t3 and t4 are missing. Two is what the limit allows, so the
    // segment is taken: t1 and t2 are given and the other two become owed.
    ASSERT_TRUE(writeFolderFile(assets[1], held.value(assets[1])));
    EXPECT_EQ(fetchedNames(*reader, &token, token), (QStringList{"t1=1", "t2=2"}));
    ASSERT_TRUE(writeFolderFile(assets[2], held.value(assets[2])));
    ASSERT_TRUE(writeFolderFile(assets[3], held.value(assets[3])));
    QStringList rest = fetchedNames(*reader, &token, token);
    // Sorted because both assets landed between the same two fetches, and the test does not settle
    // in which order the two records come.
    rest.sort();
    EXPECT_EQ(rest, (QStringList{"t3=3", "t4=4"}));
}

// While a reader is owed something the zone is listed as changed at every
// fetch (an asset that lands moves no seq); of a device whose folder went
// with a retired computer nothing is owed, and the zone is quiet again.
TEST_F(FolderCloud, TheZoneIsListedWhileSomethingIsOwedAndNotForAGoneDevice)
{
    QTemporaryDir sources;
    const QString source = sources.filePath("asset.bin");
    ASSERT_TRUE(writeFolderFile(source, "retired words"));
    Record record = folderRecord("retired", 1);
    record.setField("file", cloud::Asset{source});
    modify(*a, {record});
    ASSERT_TRUE(QDir(deviceFolder(kFolderDeviceA) + "/assets").removeRecursively());

    auto reader = device(kFolderDeviceC);
    // Moves the token on at each call, so the next count covers only what is new since then or
    // still owed. It uses EXPECT and a return of -1, which no check expects, because ASSERT cannot
    // be used in a lambda that returns a value.
    auto changedZones = [&reader](std::optional<QByteArray>& token) {
        const auto changes = await(reader->fetchDatabaseChanges(token));
        EXPECT_TRUE(changes.ok());
        if (!changes.ok())
            return qsizetype(-1);
        token = changes.value->token;
        return changes.value->modifiedZones.size();
    };
    std::optional<QByteArray> databaseToken;
    std::optional<QByteArray> zoneToken;
    EXPECT_EQ(changedZones(databaseToken), 1);
    EXPECT_EQ(fetchedNames(*reader, &zoneToken), QStringList());
    // No device has written since the last call, so by seq alone the zone would look unchanged. It
    // has to be listed all the same, or a client that fetches only listed zones would never ask
    // for the asset again.
    EXPECT_EQ(changedZones(databaseToken), 1) << "an owed record no longer looked for";
    EXPECT_EQ(fetchedNames(*reader, &zoneToken, zoneToken), QStringList());

    ASSERT_TRUE(QDir(deviceFolder(kFolderDeviceA)).removeRecursively());
    EXPECT_EQ(fetchedNames(*reader, &zoneToken, zoneToken), QStringList());
    // This count is not checked: the call only brings the token past the removal of the folder.
    // The one after it starts from there and has to find nothing.
    changedZones(databaseToken);
    EXPECT_EQ(changedZones(databaseToken), 0) << "still owed of a device whose folder is gone";
}

TEST_F(FolderCloud, AnOversizedLineIsSkippedWithAWarning)
{
    const auto line = [](const QString& name, const QByteArray& text) {
        return "{\"op\":\"save\",\"name\":\"" + name.toLatin1() + "\",\"type\":\"Session\",\"tag\":\"t-"
               + name.toLatin1()
               + "\",\"createdAt\":1,\"modifiedAt\":1,\"fields\":[[\"n\",{\"i\":\"7\"}],[\"t\",{\"s\":\"" + text
               + "\"}]]}\n";
    };
    // The text alone is as long as the limit, so with the JSON around it the first line is over.
    // The end line counts both lines, which keeps the segment whole although one of its records is
    // not given.
    const QByteArray bytes =
        line("big", QByteArray(FolderCloudDatabase::kMaxLineBytes, 'x')) + line("small", "ok") + "{\"end\":2}\n";
    ASSERT_TRUE(writeFolderFile(segment(kFolderDeviceC, 1), bytes));
    LogCapture log;
    EXPECT_EQ(fetchedNames(*b), QStringList{"small=7"});
    const auto warnings = log.lines("com.tavlo.FolderCloudDatabase");
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0].type, QtWarningMsg);
    EXPECT_TRUE(warnings[0].message.startsWith("Skipped a line over")) << warnings[0].message.toStdString();
}

TEST_F(FolderCloud, CompactionReplacesOwnSegmentsWithASnapshot)
{
    modify(*b, {folderRecord("from-b", 1)});
    // Remembers B's files byte for byte. A later deletes B's record and compacts, and neither may
    // change anything in a folder that belongs to another device.
    const QMap<QString, QByteArray> bFiles = folderFiles(deviceFolder(kFolderDeviceB));
    QTemporaryDir sources;
    const QString source = sources.filePath("a.bin");
    ASSERT_TRUE(writeFolderFile(source, "kept asset"));
    Record withAsset = folderRecord("asset-kept");
    withAsset.setField("file", cloud::Asset{source});
    modify(*a, {withAsset});
    ASSERT_TRUE(writeFolderFile(source, "dropped asset"));
    Record replaced = folderRecord("asset-dropped");
    replaced.setField("file", cloud::Asset{source});
    replaced = modify(*a, {replaced}).savedRecords.value(0);
    // Takes the file field out of the record. The second asset then belongs to no current record,
    // yet it stays on disk until the compaction: two assets are counted before it and one after.
    replaced.setField("file", std::nullopt);
    modify(*a, {replaced});
    modify(*a, {}, {RecordID{"from-b", kFolderZone}});
    // 4 writes so far; up to 256 segments, no snapshot.
    Record counter = modify(*a, {folderRecord("counter", 0)}).savedRecords.value(0);
    // The four writes above and the first save of the counter make 5 segments, and these 251 bring
    // them to 256, the largest number that is still left alone.
    for (int i = 1; i <= 251; ++i) {
        counter.setField("n", qint64(i));
        counter = modify(*a, {counter}).savedRecords.value(0);
        clock.advance(1);
    }
    EXPECT_EQ(QDir(deviceFolder(kFolderDeviceA)).entryList({"*.jsonl"}, QDir::Files).size(), 256);
    EXPECT_EQ(QDir(deviceFolder(kFolderDeviceA) + "/assets").entryList(QDir::Files).size(), 2);
    const QStringList before = fetchedNames(*device(kFolderDeviceC));

    counter.setField("n", qint64(252));
    modify(*a, {counter});  // the 257th
    // The write that makes 257 sets off the compaction, and the snapshot takes the seq after it,
    // 258. It replaces all of A's segments, so it is the only .jsonl file left in the folder.
    EXPECT_EQ(QDir(deviceFolder(kFolderDeviceA)).entryList({"*.jsonl"}, QDir::Files),
              (QStringList{"258.snapshot.jsonl"}));
    EXPECT_EQ(QDir(deviceFolder(kFolderDeviceA) + "/assets").entryList(QDir::Files).size(), 1);
    EXPECT_EQ(folderFiles(deviceFolder(kFolderDeviceB)), bFiles);

    // A device id not used before starts from nothing but the snapshot, so what it gets shows
    // whether the snapshot holds everything the 257 segments said. That includes A's deletion of a
    // record that B wrote.
    QStringList after = fetchedNames(*device(QStringLiteral("0d0d0d0d-0000-4000-8000-00000000000d")));
    QStringList expected = before;
    // The last write is the only difference between the two lists. Both are sorted before they are
    // compared, because the snapshot need not keep the order of the segments.
    expected.replace(expected.indexOf("counter=251"), "counter=252");
    std::sort(after.begin(), after.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
    EXPECT_TRUE(after.contains("-from-b") && after.contains("asset-kept=1") && after.contains("asset-dropped=1"));

    // A reader that had the old segments finds the same entries and gets
    // nothing twice; the writer's own next seq follows the snapshot.
    std::optional<QByteArray> token;
    auto reader = device(kFolderDeviceC);
    fetchedNames(*reader, &token);
    EXPECT_EQ(fetchedNames(*reader, &token, token), QStringList());
    modify(*a, {folderRecord("after")});
    EXPECT_TRUE(QFile::exists(segment(kFolderDeviceA, 259)));
    EXPECT_EQ(fetchedNames(*reader, &token, token), QStringList{"after=1"});
}

TEST_F(FolderCloud, EveryDeviceWritesTheSameZoneFile)
{
    QTemporaryDir other;
    writeFolderFile(other.filePath("account.json"), cloud::FolderLayout::accountFileBytes(kFolderAccount));
    FolderCloudDatabase elsewhere(other.path(), kFolderDeviceB, clock);
    ASSERT_TRUE(await(elsewhere.saveZones({kFolderZone})).ok());
    const QByteArray mine = readFolderFile(dir.filePath("zones/TavloSessions/zone.json"));
    // The file names only the format and the zone, with no device and no time in it. Two devices
    // that make the zone apart from each other therefore write equal bytes, and a file-sync tool
    // finds nothing to choose between.
    EXPECT_EQ(mine, QByteArray("{\"format\":1,\"zone\":\"TavloSessions\"}\n"));
    EXPECT_EQ(readFolderFile(other.filePath("zones/TavloSessions/zone.json")), mine);
}

TEST_F(FolderCloud, AZoneStartedAgainExpiresTokensAndTheEngineFetchesItAnew)
{
    modify(*a, {folderRecord("old1"), folderRecord("old2")});
    std::optional<QByteArray> token;
    EXPECT_EQ(fetchedNames(*b, &token), (QStringList{"old1=1", "old2=1"}));

    RecordingDelegate delegate;
    cloud::SyncEngine engine(cloud::SyncEngine::Configuration{b, std::nullopt, &delegate, false, &clock});
    // The engine fetches once here, so it holds a token of its own for the old zone and has to
    // deal with the expiry itself further down.
    ASSERT_EQ(await(engine.fetchChanges()), std::nullopt);

    // The zone is removed; a device that knew it makes it again, and another
    // starts writing to it at seq 1.
    QDir(dir.filePath("zones")).removeRecursively();
    // Only A saves the zone again. The device that writes next relies on it being there and does
    // not make it.
    ASSERT_TRUE(await(a->saveZones({kFolderZone})).ok());
    auto fresh = device(kFolderDeviceC);
    modify(*fresh, {folderRecord("new", 2)});

    // The token speaks of segments that are gone together with the old zone. It has to be refused,
    // not read as up to date, or B would keep old1 and old2 and never notice that the zone began
    // again.
    const auto expired = await(b->fetchZoneChanges(kFolderZone, token, 400));
    ASSERT_TRUE(expired.error);
    EXPECT_TRUE(expired.error->is(CloudError::changeTokenExpired));

    delegate.events.clear();
    // The engine must not pass the expired token on as an error: it starts over without one and
    // gets the new record. The events were cleared first, so records of the earlier fetch cannot
    // be mixed in.
    ASSERT_EQ(await(engine.fetchChanges()), std::nullopt);
    QStringList fetched;
    for (const auto& page : delegate.eventsOf<cloud::FetchedRecordZoneChanges>()) {
        for (const Record& record : page.modifications)
            fetched.append(record.id.recordName);
    }
    EXPECT_EQ(fetched, QStringList{"new"});
}

TEST(FolderCloudDeviceIdentity, TheIdChangesWithTheMachine)
{
    TempHome home;
    const QString identity = home.file("CloudSync/device.json");
    const QString machine = home.file("machine-id");
    ASSERT_TRUE(writeFolderFile(machine, "aaaa\n"));
    const QString first = cloud::DeviceIdentity::load(identity, {machine});
    EXPECT_TRUE(cloud::FolderLayout::isDeviceId(first));
    // A second load on the same machine reads the id back from the identity file. A new id at each
    // start would make the device write into a new folder every time.
    EXPECT_EQ(cloud::DeviceIdentity::load(identity, {machine}), first);
    ASSERT_TRUE(writeFolderFile(machine, "bbbb\n"));
    const QString moved = cloud::DeviceIdentity::load(identity, {machine});
    // The identity file is still there, but the machine id differs, as when a home folder is
    // copied to another computer. Keeping the old id would let two machines write segments into
    // one device folder.
    EXPECT_NE(moved, first);
    EXPECT_EQ(cloud::DeviceIdentity::load(identity, {machine}), moved);
    ASSERT_TRUE(writeFolderFile(identity, "not json"));
    // An identity file that cannot be read gives a new id and no failure; the old one is lost,
    // since it was stored only there.
    EXPECT_NE(cloud::DeviceIdentity::load(identity, {machine}), moved);
}

}  // namespace
}  // namespace tavlo::test

namespace tavlo::test {
namespace {

TEST(FolderCloudContainer, ChoosingAFolderMakesOrJoinsItsAccount)
{
    TempHome home;
    UserDefaults defaults;
    ManualClock clock;
    cloud::FolderCloudContainer container(defaults, clock, kFolderDeviceA);
    int accountChanges = 0;
    container.setAccountChangeHandler([&accountChanges] { ++accountChanges; });
    // Until a folder is chosen there is no database object at all and the status is noAccount,
    // which differs from a chosen folder whose account file is missing.
    EXPECT_EQ(container.privateDatabase(), nullptr);
    EXPECT_EQ(await(container.accountStatus()).value, AccountStatus::noAccount);

    // Inside the application's own data folder: refused with the reason.
    QDir().mkpath(AppPaths::applicationSupportDir() + "/inner");
    // chooseFolder returns the reason for a refusal, or nothing when the folder is taken. A
    // refused folder must not be stored in the defaults either.
    const auto refused = container.chooseFolder(AppPaths::applicationSupportDir() + "/inner");
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->contains("data folder"));
    EXPECT_FALSE(defaults.contains("cloudSyncFolder"));

    // An empty folder becomes a new account.
    QTemporaryDir first;
    EXPECT_EQ(container.chooseFolder(first.path()), std::nullopt);
    const auto account = cloud::FolderLayout::parseAccountFile(readFolderFile(first.filePath("account.json")));
    ASSERT_TRUE(account);
    EXPECT_EQ(container.folder(), first.path());
    EXPECT_EQ(accountChanges, 1);
    EXPECT_EQ(await(container.accountStatus()).value, AccountStatus::available);
    auto database = container.privateDatabase();
    ASSERT_TRUE(database);
    // The container keeps its database and hands out the same object at each call, for as long as
    // the chosen folder stays the same.
    EXPECT_EQ(container.privateDatabase(), database);
    EXPECT_EQ(database->deviceId(), kFolderDeviceA);

    // The same account again (a second copy of it): nothing to reset.
    QTemporaryDir copy;
    writeFolderFile(copy.filePath("account.json"), readFolderFile(first.filePath("account.json")));
    EXPECT_EQ(container.chooseFolder(copy.path()), std::nullopt);
    EXPECT_EQ(accountChanges, 1);
    // The path is another one, so a new database is needed although the account id is equal. The
    // handler is not called for it, as it follows the account and not the folder.
    EXPECT_NE(container.privateDatabase(), database);

    // Zones whose account file has not arrived yet: no account is made, and
    // the account is not known yet.
    QTemporaryDir arriving;
    QDir().mkpath(arriving.filePath("zones/TavloSessions"));
    // The zones folder shows that an account already exists elsewhere. Writing a new account.json
    // here would clash with the real one when that arrives, so the folder is accepted and left
    // without one.
    EXPECT_EQ(container.chooseFolder(arriving.path()), std::nullopt);
    EXPECT_FALSE(QFile::exists(arriving.filePath("account.json")));
    EXPECT_EQ(accountChanges, 2);
    EXPECT_EQ(await(container.accountStatus()).value, AccountStatus::temporarilyUnavailable);
}

// Files of a version before "seen": each device's entry of a name is
// given, the later last, and a save based on either is taken and wins.
TEST_F(FolderCloud, LinesWithoutWhatTheirWriterSawEndWithTheLaterEntry)
{
    // Builds a segment with one save of the record x and its end line. The tag, time and number
    // vary, so two devices can each hold a version of the same name with neither line telling what
    // its writer had seen.
    const auto line = [](const QByteArray& tag, qint64 modifiedAt, qint64 n) {
        return "{\"op\":\"save\",\"name\":\"x\",\"type\":\"Session\",\"tag\":\"" + tag
               + "\",\"createdAt\":1,\"modifiedAt\":" + QByteArray::number(modifiedAt) + ",\"fields\":[[\"n\",{\"i\":\""
               + QByteArray::number(n) + "\"}]]}\n{\"end\":1}\n";
    };
    ASSERT_TRUE(writeFolderFile(segment(kFolderDeviceC, 1), line("c1", 2000, 2)));
    ASSERT_TRUE(writeFolderFile(segment(kFolderDeviceB, 1), line("b1", 1000, 1)));
    std::optional<QByteArray> token;
    // Neither line says that it replaces the other, so both are given, ordered by modifiedAt: B's
    // from 1000 first, then C's from 2000. A reader that applies them in order ends with x=2.
    EXPECT_EQ(fetchedNames(*a, &token), (QStringList{"x=1", "x=2"}));

    auto fetched = await(a->fetchZoneChanges(kFolderZone, std::nullopt, 400));
    ASSERT_TRUE(fetched.ok());
    // The first entry is the earlier one, x=1, so the edit is based on the version that lost. It
    // has to be accepted all the same and come last for a new reader.
    Record edited = fetched.value->modifications.value(0);
    edited.setField("n", qint64(3));
    EXPECT_EQ(modify(*a, {edited}).savedRecords.size(), 1);
    EXPECT_EQ(fetchedNames(*device(QStringLiteral("0d0d0d0d-0000-4000-8000-00000000000d"))),
              (QStringList{"x=1", "x=2", "x=3"}));
}

// A file-sync tool carries the removals of a compaction before the snapshot
// that stands for the removed segments: the reader lacks their versions
// until it lands, no zone reads as gone, and nothing arrives twice.
class FolderHalfCompaction : public FolderCloud {};

TEST_F(FolderHalfCompaction, RemovedSegmentsWithoutTheirSnapshotGiveNothingTwice)
{
    Record counter = modify(*a, {folderRecord("counter", 0)}).savedRecords.value(0);
    // With the first save this makes as many segments as are allowed without a compaction, and the
    // counter ends at 255. The next write is the one that compacts.
    for (int i = 1; i <= FolderCloudDatabase::kCompactAfterSegments - 1; ++i) {
        counter.setField("n", qint64(i));
        counter = modify(*a, {counter}).savedRecords.value(0);
    }
    std::optional<QByteArray> token;
    // Of the 256 versions only the newest is given, since each save was based on the one before
    // it.
    EXPECT_EQ(fetchedNames(*b, &token), QStringList{"counter=255"});
    const auto databaseToken = await(b->fetchDatabaseChanges(std::nullopt));
    ASSERT_TRUE(databaseToken.ok());

    RecordingDelegate delegate;
    cloud::SyncEngine engine(cloud::SyncEngine::Configuration{b, std::nullopt, &delegate, false, &clock});
    ASSERT_EQ(await(engine.fetchChanges()), std::nullopt);

    counter.setField("n", qint64(256));
    modify(*a, {counter});  // the 257th: compacted into snapshot 258
    const QString snapshot = segment(kFolderDeviceA, 258, true);
    ASSERT_TRUE(QFile::exists(snapshot));
    // The removals have reached this copy, the snapshot has not.
    const QByteArray snapshotBytes = readFolderFile(snapshot);
    // Only the snapshot is taken away, while the segments it replaced are already gone. For a
    // short time this copy of A's folder holds no record file at all.
    ASSERT_TRUE(QFile::remove(snapshot));
    EXPECT_FALSE(QFile::exists(segment(kFolderDeviceA, 256)));

    const auto changes = await(b->fetchDatabaseChanges(databaseToken.value->token));
    ASSERT_TRUE(changes.ok());
    EXPECT_TRUE(changes.value->deletedZones.isEmpty());
    const auto waiting = await(b->fetchZoneChanges(kFolderZone, token, 400));
    // The removed segments must not read as a zone begun again: the old token has to stay valid,
    // with no changeTokenExpired, and the zone must not be listed as deleted.
    ASSERT_TRUE(waiting.ok()) << (waiting.error ? waiting.error->code : 0);
    token = waiting.value->token;
    // Collects over both fetches, before and after the snapshot lands. The final comparison then
    // proves that counter=256 came exactly once in total, whichever of the two gave it.
    QStringList fetched;
    for (const Record& record : waiting.value->modifications)
        fetched.append(record.id.recordName + "=" + QString::number(*record.int64Value("n")));

    delegate.events.clear();
    ASSERT_EQ(await(engine.fetchChanges()), std::nullopt);
    // Reads the events since the last clear and also checks that the engine reported no deleted
    // zone and no deleted record, so it has to be called once after each fetch and before the next
    // clear.
    auto engineFetched = [&delegate] {
        QStringList names;
        for (const auto& database : delegate.eventsOf<cloud::FetchedDatabaseChanges>())
            EXPECT_TRUE(database.deletedZones.isEmpty());
        for (const auto& page : delegate.eventsOf<cloud::FetchedRecordZoneChanges>()) {
            EXPECT_TRUE(page.deletions.isEmpty());
            for (const Record& record : page.modifications)
                names.append(record.id.recordName + "=" + QString::number(*record.int64Value("n")));
        }
        return names;
    };
    QStringList byEngine = engineFetched();

    // The snapshot lands: read then, and nothing arrives twice.
    ASSERT_TRUE(writeFolderFile(snapshot, snapshotBytes));
    fetched += fetchedNames(*b, &token, token);
    EXPECT_EQ(fetched, QStringList{"counter=256"});
    delegate.events.clear();
    ASSERT_EQ(await(engine.fetchChanges()), std::nullopt);
    byEngine += engineFetched();
    EXPECT_EQ(byEngine, QStringList{"counter=256"});
    // A reader that joins now finds the same.
    EXPECT_EQ(fetchedNames(*device(kFolderDeviceC)), QStringList{"counter=256"});
}

}  // namespace
}  // namespace tavlo::test
