// A write the readers of the sync folder would refuse is never made: a save
// or deletion reported done is one every reader takes, this computer after a
// relaunch included. Otherwise the change fails with an error the sync
// services handle and one log line, or, when its own files cannot be
// continued, the computer goes on under a new device id.
#include "platform/Clock.h"
#include "platform/FolderCopies.h"
#include "platform/cloud/DeviceLedger.h"
#include "platform/cloud/FolderCloudDatabase.h"
#include "platform/cloud/FolderLayout.h"
#include "support/AwaitFuture.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <limits>

namespace tavlo::test {
namespace {

using cloud::CloudError;
using cloud::FolderCloudDatabase;
using cloud::Record;
using cloud::RecordID;
using cloud::ZoneID;

const QString kReadableWriter = QStringLiteral("1a1a1a1a-0000-4000-8000-0000000000a1");
const QString kReadableFirst = QStringLiteral("1b1b1b1b-0000-4000-8000-0000000000a2");
const QString kReadableSecond = QStringLiteral("1c1c1c1c-0000-4000-8000-0000000000a3");
const QString kReadableReader = QStringLiteral("1d1d1d1d-0000-4000-8000-0000000000a4");
const QString kReadableAccount = QStringLiteral("5f5f5f5f-0000-4000-8000-0000000000a1");
const ZoneID kReadableZone{QStringLiteral("TavloSessions")};
const QString kReadableLog = QStringLiteral("com.tavlo.FolderCloudDatabase");

Record readableRecord(const QString& name, const QString& text = QStringLiteral("x"))
{
    Record record(RecordID{name, kReadableZone}, QStringLiteral("Session"));
    record.setField(QStringLiteral("text"), text);
    return record;
}

// The names of the records a fetch from the start delivers, page by page
// (two heads of one name come in two pages).
QStringList everythingRead(FolderCloudDatabase& database)
{
    QStringList names;
    std::optional<QByteArray> token;
    for (int page = 0; page < 100; ++page) {
        const auto fetched = await(database.fetchZoneChanges(kReadableZone, token, 1000));
        EXPECT_TRUE(fetched.ok());
        if (!fetched.ok())
            break;
        for (const Record& record : fetched.value->modifications)
            names.append(record.id.recordName);
        token = fetched.value->token;
        if (!fetched.value->moreComing)
            break;
    }
    names.sort();
    return names;
}

// What a device that has never written reads from the folder.
QStringList freshlyRead(const QString& root, ManualClock& clock)
{
    FolderCloudDatabase reader(root, kReadableReader, clock, UnflushedFolderIo::make());
    return everythingRead(reader);
}

// The folder's warnings, and those of the check of its own files.
int warningsWith(const LogCapture& log, const QString& text)
{
    int count = 0;
    for (const QString& category : {kReadableLog, QStringLiteral("com.tavlo.OwnFileCheck")}) {
        for (const LogCapture::Line& line : log.lines(category))
            count += line.type == QtWarningMsg && line.message.contains(text);
    }
    return count;
}

struct ReadableFolder {
    ReadableFolder()
    {
        EXPECT_TRUE(putFolderFile(root() + "/account.json", cloud::FolderLayout::accountFileBytes(kReadableAccount)));
    }
    QString root() const { return dir.path(); }
    QString deviceFolder(const QString& device) const
    {
        return root() + "/zones/" + kReadableZone.zoneName + "/devices/" + device;
    }
    std::unique_ptr<FolderCloudDatabase> open(const QString& device, const QString& at = {},
                                              std::shared_ptr<cloud::DeviceLedger> ledger = nullptr)
    {
        auto database = std::make_unique<FolderCloudDatabase>(at.isEmpty() ? root() : at, device, clock,
                                                              UnflushedFolderIo::make(), std::move(ledger));
        EXPECT_TRUE(await(database->saveZones({kReadableZone})).ok());
        return database;
    }

    QTemporaryDir dir;
    ManualClock clock{1'700'000'000.0};
};

// Every segment name in every device folder is one readers take.
void expectOnlySegmentNamesReadersTake(const ReadableFolder& folder)
{
    const QDir devices(folder.root() + "/zones/" + kReadableZone.zoneName + "/devices");
    for (const QString& device : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString& name : QDir(devices.filePath(device)).entryList(QDir::Files)) {
            const auto segment = cloud::FolderLayout::parseSegmentFileName(name);
            EXPECT_TRUE(segment && segment->seq <= cloud::FolderLayout::kMaxSeq)
                << qPrintable(name) << " is no segment readers take";
        }
    }
}

TEST(FolderWritesReadable, AStrayFileWithTheHighestNumberSendsTheWriterOnUnderANewIdReadersTake)
{
    ReadableFolder folder;
    const auto ledger = std::make_shared<cloud::DeviceLedger>();
    auto writer = folder.open(kReadableWriter, {}, ledger);
    ASSERT_EQ(await(writer->modifyRecords({readableRecord("first")}, {})).value->savedRecords.size(), 1);
    // Carried in by a file-sync tool, or left by a damaged copy.
    const QString stray = folder.deviceFolder(kReadableWriter) + "/999999999999999.jsonl";
    ASSERT_TRUE(putFolderFile(stray, "{\"end\":0}\n"));

    QStringList expected{"first"};
    for (int relaunch = 0; relaunch < 2; ++relaunch) {
        SCOPED_TRACE(relaunch ? "after a relaunch" : "as it runs");
        if (relaunch)
            writer = folder.open(kReadableWriter, {}, ledger);
        LogCapture log;
        const QString name = relaunch ? "third" : "second";
        const auto modified = await(writer->modifyRecords({readableRecord(name)}, {}));
        ASSERT_TRUE(modified.ok());
        EXPECT_EQ(modified.value->savedRecords.size(), 1);
        EXPECT_TRUE(modified.value->failedSaves.isEmpty());
        EXPECT_NE(writer->deviceId(), kReadableWriter);
        // Told once, when it takes the new id; the id stays after a relaunch.
        EXPECT_EQ(warningsWith(log, "999999999999999"), relaunch ? 0 : 1);
        expectOnlySegmentNamesReadersTake(folder);
        expected.append(name);
        expected.sort();
        EXPECT_EQ(freshlyRead(folder.root(), folder.clock), expected);
    }
    EXPECT_TRUE(QFile::exists(stray)) << "a file this computer did not write is left alone";
}

// The save that makes a compaction due would land just below a stray file:
// the writer goes on under a new id, and its old files all stay, none
// removed by a compaction that would stand for them under a name readers
// skip.
TEST(FolderWritesReadable, AStrayFileAboveAFullFolderLeavesEveryOldFileAndTheSaveReadable)
{
    ReadableFolder folder;
    auto writer = folder.open(kReadableWriter);
    QStringList written;
    for (int i = 1; i <= FolderCloudDatabase::kCompactAfterSegments; ++i) {
        written.append(QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0')));
        ASSERT_EQ(await(writer->modifyRecords({readableRecord(written.last())}, {})).value->savedRecords.size(), 1);
    }
    const QString own = folder.deviceFolder(kReadableWriter);
    ASSERT_TRUE(putFolderFile(own + "/999999999999998.jsonl", "{\"end\":0}\n"));
    const int before = int(QDir(own).entryList(QDir::Files).size());

    ASSERT_EQ(await(writer->modifyRecords({readableRecord("last")}, {})).value->savedRecords.size(), 1);
    EXPECT_EQ(QDir(own).entryList(QDir::Files).size(), before);
    expectOnlySegmentNamesReadersTake(folder);
    written.append("last");
    written.sort();
    EXPECT_EQ(freshlyRead(folder.root(), folder.clock), written);
}

// A computer whose clock reads outside the years readers take (a clock
// jumped, a dead battery): what it saves is still taken by every reader.
TEST(FolderWritesReadable, ASaveMadeWhileTheClockIsOutsideTheCalendarIsOneReadersTake)
{
    struct Case {
        const char* name;
        double now;
    };
    const Case cases[] = {
        {"past the year 9999", 1e12},
        {"before the year 1", -1e12},
        {"no number at all", std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadableFolder folder;
        auto writer = folder.open(kReadableWriter);
        folder.clock.set(c.now);
        const auto saved = await(writer->modifyRecords({readableRecord("first"), readableRecord("second")}, {}));
        ASSERT_TRUE(saved.ok());
        ASSERT_EQ(saved.value->savedRecords.size(), 2);
        const auto deleted = await(writer->modifyRecords({}, {RecordID{"second", kReadableZone}}));
        ASSERT_TRUE(deleted.ok());
        ASSERT_EQ(deleted.value->deletedRecordIDs.size(), 1);
        folder.clock.set(1'700'000'000.0);
        EXPECT_EQ(freshlyRead(folder.root(), folder.clock), QStringList{"first"});
    }
}

// The writer's limit is the reader's: the longest save the writer takes is
// one a reader takes, and a character more is refused.
TEST(FolderWritesReadable, TheLongestSaveTakenIsReadAndOneCharacterMoreIsRefused)
{
    // A control character takes six bytes in a line.
    auto saves = [](ReadableFolder& folder, qsizetype characters) {
        const Record record = readableRecord("long", QString(characters, QChar(1)));
        const auto modified = await(folder.open(kReadableWriter)->modifyRecords({record}, {}));
        EXPECT_TRUE(modified.ok());
        const bool saved = modified.ok() && modified.value->savedRecords.size() == 1;
        if (!saved && modified.ok()) {
            EXPECT_EQ(modified.value->failedSaves.size(), 1);
            EXPECT_TRUE(modified.value->failedSaves[0].error.is(CloudError::limitExceeded));
        }
        return saved;
    };
    qsizetype taken = 1;
    qsizetype refused = FolderCloudDatabase::kMaxLineBytes / 6 + 1;
    while (refused - taken > 1) {
        const qsizetype middle = (taken + refused) / 2;
        ReadableFolder folder;
        (saves(folder, middle) ? taken : refused) = middle;
    }
    EXPECT_GT(taken * 6, FolderCloudDatabase::kMaxLineBytes - 512) << "the writer refuses far below the readers' limit";
    ReadableFolder folder;
    ASSERT_TRUE(saves(folder, taken));
    EXPECT_EQ(freshlyRead(folder.root(), folder.clock), QStringList{"long"});
}

}  // namespace
}  // namespace tavlo::test
