// What a computer keeps outside the sync folder of its own files in it: the
// id it took and what it wrote, across launches, every value checked as it
// is read back; and what the folder's database makes of it when its own
// files go.
#include "platform/HandWrittenFolder.h"

#include "platform/cloud/DeviceLedger.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tavlo::test {
namespace {

using cloud::DeviceLedger;

const QString kLedgerAccount = QStringLiteral("6a6a6a6a-0000-4000-8000-0000000000a1");
const QString kLedgerDevice = QStringLiteral("6b6b6b6b-0000-4000-8000-0000000000a2");
const QString kLedgerOther = QStringLiteral("6c6c6c6c-0000-4000-8000-0000000000a3");
const QString kLedgerReader = QStringLiteral("6d6d6d6d-0000-4000-8000-0000000000a4");

TEST(DeviceLedger, TheIdTakenAndWhatWasWrittenOutlastALaunchAndAZoneMadeAgainForgetsWhatWasWritten)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("CloudSync/own-files.json");
    QString taken;
    {
        DeviceLedger ledger(file, UnflushedFolderIo::make());
        EXPECT_EQ(ledger.deviceFor(kLedgerAccount, kLedgerDevice), kLedgerDevice);
        ledger.noteWritten(kLedgerAccount, "TavloSessions", "", kLedgerDevice, 7);
        ledger.noteWritten(kLedgerAccount, "TavloSessions", "", kLedgerDevice, 5);  // never lowered
        taken = ledger.takeNewDevice(kLedgerAccount);
        EXPECT_TRUE(cloud::FolderLayout::isDeviceId(taken));
        ledger.noteWritten(kLedgerAccount, "TavloSessions", "", taken, 1);
    }
    DeviceLedger relaunched(file, UnflushedFolderIo::make());
    EXPECT_EQ(relaunched.deviceFor(kLedgerAccount, kLedgerDevice), taken);
    EXPECT_EQ(relaunched.deviceFor(kLedgerReader, kLedgerDevice), kLedgerDevice) << "another account keeps the id";
    EXPECT_EQ(relaunched.written(kLedgerAccount, "TavloSessions", ""),
              (QMap<QString, qint64>{{kLedgerDevice, 7}, {taken, 1}}));
    EXPECT_TRUE(relaunched.written(kLedgerAccount, "TavloSessions", "another generation").isEmpty());

    relaunched.noteWritten(kLedgerAccount, "TavloSessions", "made again", taken, 2);
    EXPECT_EQ(relaunched.written(kLedgerAccount, "TavloSessions", "made again"), (QMap<QString, qint64>{{taken, 2}}));
    EXPECT_TRUE(relaunched.written(kLedgerAccount, "TavloSessions", "").isEmpty());
}

// A data folder copied to another computer brings the ledger along: the id
// taken there is the first computer's, and writing under it too would put
// two computers' files under one name.
TEST(DeviceLedger, ALedgerWrittenOnAnotherComputerCountsAsEmptyAndAPlainRelaunchKeepsItsOwn)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("CloudSync/own-files.json");
    QString taken;
    {
        DeviceLedger ledger(file, UnflushedFolderIo::make(), kLedgerDevice);
        taken = ledger.takeNewDevice(kLedgerAccount);
        ledger.noteWritten(kLedgerAccount, "TavloSessions", "", taken, 3);
    }
    {
        DeviceLedger relaunched(file, UnflushedFolderIo::make(), kLedgerDevice.toUpper());
        EXPECT_EQ(relaunched.deviceFor(kLedgerAccount, kLedgerDevice), taken);
        EXPECT_EQ(relaunched.written(kLedgerAccount, "TavloSessions", ""), (QMap<QString, qint64>{{taken, 3}}));
    }
    {
        DeviceLedger copy(file, UnflushedFolderIo::make(), kLedgerOther);
        EXPECT_EQ(copy.deviceFor(kLedgerAccount, kLedgerOther), kLedgerOther);
        EXPECT_TRUE(copy.written(kLedgerAccount, "TavloSessions", "").isEmpty());
        const QString copyTook = copy.takeNewDevice(kLedgerAccount);
        EXPECT_NE(copyTook, taken);
        // Once it writes, the file is the copy's own: it keeps what it took.
        EXPECT_EQ(DeviceLedger(file, UnflushedFolderIo::make(), kLedgerOther).deviceFor(kLedgerAccount, kLedgerOther),
                  copyTook);
    }

    // A ledger from before the owner was kept is taken as this computer's.
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    old.write(QJsonDocument(QJsonObject{{"format", 1},
                                        {"accounts", QJsonObject{{kLedgerAccount, QJsonObject{{"deviceId", taken}}}}}})
                  .toJson());
    old.close();
    EXPECT_EQ(DeviceLedger(file, UnflushedFolderIo::make(), kLedgerDevice).deviceFor(kLedgerAccount, kLedgerDevice),
              taken);
}

TEST(DeviceLedger, EachValueReadBackIsCheckedAndAFileThatCannotBeReadCountsAsEmpty)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("own-files.json");
    const QJsonObject written{{kLedgerDevice, 3},
                              {kLedgerOther, 1'000'000'000'000'000.0},  // past any seq
                              {"not-a-device", 2},
                              {kLedgerReader, -4}};
    const QJsonObject zones{
        {"TavloSessions", QJsonObject{{"generation", ""}, {"written", written}}},
        {"../escape", QJsonObject{{"generation", ""}, {"written", QJsonObject{{kLedgerDevice, 9}}}}},
        {"TavloTexts", QJsonObject{{"generation", 12}, {"written", QJsonObject{{kLedgerDevice, 9}}}}}};
    const QJsonObject accounts{{kLedgerAccount, QJsonObject{{"deviceId", "not an id"}, {"zones", zones}}},
                               {"../account", QJsonObject{{"deviceId", kLedgerOther}}}};
    ASSERT_TRUE(putFolderFile(file, QJsonDocument(QJsonObject{{"format", 1}, {"accounts", accounts}}).toJson()));

    DeviceLedger ledger(file, UnflushedFolderIo::make());
    EXPECT_EQ(ledger.deviceFor(kLedgerAccount, kLedgerDevice), kLedgerDevice);
    EXPECT_EQ(ledger.written(kLedgerAccount, "TavloSessions", ""), (QMap<QString, qint64>{{kLedgerDevice, 3}}));
    EXPECT_TRUE(ledger.written(kLedgerAccount, "TavloTexts", "").isEmpty());

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case unreadable[] = {
        {"damaged", "{\"format\":1,\"accounts\":{"},
        {"a later format", "{\"format\":2,\"accounts\":{}}"},
        {"over the cap", QByteArray(DeviceLedger::kMaxFileBytes + 1, ' ')},
    };
    for (const Case& c : unreadable) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(putFolderFile(file, c.bytes));
        DeviceLedger fresh(file, UnflushedFolderIo::make());
        EXPECT_TRUE(fresh.written(kLedgerAccount, "TavloSessions", "").isEmpty());
        fresh.noteWritten(kLedgerAccount, "TavloSessions", "", kLedgerDevice, 4);
        EXPECT_EQ(DeviceLedger(file, UnflushedFolderIo::make()).written(kLedgerAccount, "TavloSessions", ""),
                  (QMap<QString, qint64>{{kLedgerDevice, 4}}))
            << "the next write replaces what could not be read";
    }
}

// Files of this computer's that a reader starting afresh no longer reads to
// the end: each caller's token is told once that the zone's data was reset.
TEST(OwnFolderLost, TheZoneIsToldResetOncePerTokenAndTheNextSaveGoesPastWhatWasLost)
{
    HandWrittenFolder folder;
    const auto ledger = std::make_shared<DeviceLedger>();
    cloud::FolderCloudDatabase writer(folder.root.path(), kLedgerDevice, folder.clock, UnflushedFolderIo::make(),
                                      ledger);
    ASSERT_TRUE(await(writer.saveZones({kHandWrittenZone})).ok());
    for (int i = 0; i < 3; ++i) {
        cloud::Record record(cloud::RecordID{QStringLiteral("r%1").arg(i), kHandWrittenZone}, "Session");
        record.setField("n", qint64(i));
        ASSERT_EQ(await(writer.modifyRecords({record}, {})).value->savedRecords.size(), 1);
    }
    // Two engines' tokens: one taken after the writes, one before any.
    const auto afterWrites = await(writer.fetchDatabaseChanges(std::nullopt));
    ASSERT_TRUE(afterWrites.ok());
    ASSERT_TRUE(QDir(folder.deviceFolder(kLedgerDevice)).removeRecursively());

    for (const bool sawTheWrites : {true, false}) {
        SCOPED_TRACE(sawTheWrites ? "a token that saw the writes" : "a token taken before them");
        std::optional<QByteArray> token;
        if (sawTheWrites) {
            token = afterWrites.value->token;
        } else {
            HandWrittenFolder empty;
            cloud::FolderCloudDatabase before(empty.root.path(), kLedgerReader, folder.clock,
                                              UnflushedFolderIo::make());
            token = await(before.fetchDatabaseChanges(std::nullopt)).value->token;
        }
        const auto told = await(writer.fetchDatabaseChanges(token));
        ASSERT_TRUE(told.ok());
        ASSERT_EQ(told.value->deletedZones.size(), 1);
        EXPECT_EQ(told.value->deletedZones[0].zone, kHandWrittenZone);
        EXPECT_EQ(told.value->deletedZones[0].reason, cloud::ZoneDeletionReason::encryptedDataReset);
        const auto again = await(writer.fetchDatabaseChanges(told.value->token));
        ASSERT_TRUE(again.ok());
        EXPECT_TRUE(again.value->deletedZones.isEmpty()) << "told more than once";
    }

    // The next save goes past every seq written before, so a reader that read
    // the lost files takes it and one that never did is not waiting for them.
    cloud::Record later(cloud::RecordID{"later", kHandWrittenZone}, "Session");
    ASSERT_EQ(await(writer.modifyRecords({later}, {})).value->savedRecords.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(folder.deviceFolder(writer.deviceId()) + "/1.jsonl"));
    EXPECT_TRUE(QFileInfo::exists(folder.deviceFolder(writer.deviceId()) + "/4.jsonl"));
    cloud::FolderCloudDatabase reader(folder.root.path(), kLedgerReader, folder.clock, UnflushedFolderIo::make());
    ASSERT_TRUE(await(reader.saveZones({kHandWrittenZone})).ok());
    const auto read = await(reader.fetchZoneChanges(kHandWrittenZone, std::nullopt, 100));
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read.value->modifications.size(), 1);
    EXPECT_EQ(read.value->modifications[0].id.recordName, "later");
}

}  // namespace
}  // namespace tavlo::test
