// A compaction leaves two things for a file-sync tool to carry to another
// computer's copy of the folder: the removals of the writer's older files
// and its snapshot. They arrive in any order, and the reader may be
// relaunched between them; it never takes the zone for one started again,
// is given nothing twice, and ends with what a computer joining afterwards
// sees.
#include "platform/Clock.h"
#include "platform/FolderCopies.h"
#include "platform/cloud/FolderCloudDatabase.h"
#include "platform/cloud/FolderLayout.h"
#include "support/AwaitFuture.h"

#include <QCborMap>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

using cloud::CloudError;
using cloud::FolderCloudDatabase;
using cloud::Record;
using cloud::RecordID;
using cloud::ZoneID;

const QString kOrderWriter = QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000a1");
const QString kOrderReader = QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000b1");
const QString kOrderJoiner = QStringLiteral("0c0c0c0c-0000-4000-8000-0000000000c1");
const QString kOrderAccount = QStringLiteral("5e5e5e5e-0000-4000-8000-0000000000a1");
const ZoneID kOrderZone{QStringLiteral("TavloSessions")};
// A small world: a device compacts past a few files of its own.
constexpr int kOrderSmallWorld = 8;

Record orderRecord(const QString& name, qint64 n)
{
    Record record(RecordID{name, kOrderZone}, QStringLiteral("Session"));
    record.setField(QStringLiteral("n"), n);
    return record;
}

// What a device was given: per record name its value ("n") or "deleted".
using OrderView = QMap<QString, QString>;

class FolderCompactionOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(writerCopy.path()));
        QFile account(cloud::FolderLayout::accountFile(writerCopy.path()));
        ASSERT_TRUE(account.open(QIODevice::WriteOnly));
        account.write(cloud::FolderLayout::accountFileBytes(kOrderAccount));
        account.close();
        ASSERT_TRUE(await(writer->saveZones({kOrderZone})).ok());
    }

    std::shared_ptr<FolderCloudDatabase> database(const QString& root, const QString& device)
    {
        auto db = std::make_shared<FolderCloudDatabase>(root, device, clock, UnflushedFolderIo::make());
        db->setCompactAfterSegments(kOrderSmallWorld);
        return db;
    }

    QList<Record> write(FolderCloudDatabase& db, const QList<Record>& saves, const QList<RecordID>& deletes = {})
    {
        const auto result = await(db.modifyRecords(saves, deletes));
        EXPECT_TRUE(result.ok()) << (result.error ? result.error->code : 0);
        EXPECT_TRUE(result.ok() && result.value->failedSaves.isEmpty() && result.value->failedDeletes.isEmpty());
        return result.ok() ? result.value->savedRecords : QList<Record>();
    }

    // The counter saved once more on its own change tag.
    void countOn(const QList<Record>& extra = {})
    {
        counter.setField(QStringLiteral("n"), ++counted);
        const QList<Record> saved = write(*writer, QList<Record>{counter} + extra);
        if (!saved.isEmpty())
            counter = saved.first();
    }

    // The writer's files until its next write compacts them, after
    // `compactionsBefore` earlier compactions: a record that stays, one
    // deleted, and a counter saved again and again.
    void writeUntilTheNextWriteCompacts(int compactionsBefore)
    {
        const int n = kOrderSmallWorld;
        write(*writer, {orderRecord(QStringLiteral("stays"), 1), orderRecord(QStringLiteral("deleted"), 1)});
        write(*writer, {}, {RecordID{QStringLiteral("deleted"), kOrderZone}});
        counter = write(*writer, {orderRecord(QStringLiteral("counter"), 0)}).value(0);
        // A compaction is written once a device holds more than n segments
        // since its last snapshot.
        const int writes = compactionsBefore == 0 ? n : (n + 1) + n;
        for (int written = 3; written < writes; ++written)
            countOn();
        if (compactionsBefore > 0) {
            ASSERT_TRUE(QFile::exists(deviceFile(writerCopy.path(), n + 2, true)));
        }
    }

    QString deviceFile(const QString& copy, qint64 seq, bool snapshot) const
    {
        return copy + QStringLiteral("/zones/TavloSessions/devices/") + kOrderWriter + QLatin1Char('/')
               + cloud::FolderLayout::segmentFileName(seq, snapshot);
    }

    // Every page from `token` on, taken into `view`; the changes given as
    // "name=n" and "-name". Fails the test on an error.
    static QStringList fetchInto(FolderCloudDatabase& db, std::optional<QByteArray>& token, OrderView& view)
    {
        QStringList given;
        for (int page = 0; page < 100; ++page) {
            const auto result = await(db.fetchZoneChanges(kOrderZone, token, 400));
            EXPECT_TRUE(result.ok()) << "fetch failed with " << (result.error ? result.error->code : 0);
            if (!result.ok())
                return given;
            for (const Record& record : result.value->modifications) {
                const QString n = QString::number(record.int64Value(QStringLiteral("n")).value_or(-1));
                view.insert(record.id.recordName, n);
                given.append(record.id.recordName + QLatin1Char('=') + n);
            }
            for (const auto& deletion : result.value->deletions) {
                view.insert(deletion.id.recordName, QStringLiteral("deleted"));
                given.append(QLatin1Char('-') + deletion.id.recordName);
            }
            token = result.value->token;
            if (!result.value->moreComing)
                break;
        }
        return given;
    }

    // A compaction's files reach a reader of the files before it, in each
    // order, in one run of the reader or with a relaunch before each step.
    void expectEveryOrderConverges(int compactionsBefore)
    {
        writeUntilTheNextWriteCompacts(compactionsBefore);
        QTemporaryDir before;
        carryDevice(writerCopy.path(), before.path(), kOrderWriter);
        countOn({orderRecord(QStringLiteral("late"), 1)});
        const DeviceDelivery compaction = pendingDelivery(writerCopy.path(), before.path(), kOrderWriter);
        // The write that compacts is restated in the snapshot at once.
        ASSERT_TRUE(compaction.segments.isEmpty());
        ASSERT_EQ(compaction.snapshots.size(), 1);
        ASSERT_FALSE(compaction.removals.isEmpty());
        ASSERT_TRUE(compaction.others.isEmpty());

        OrderView joined;
        std::optional<QByteArray> none;
        fetchInto(*database(writerCopy.path(), kOrderJoiner), none, joined);
        const QStringList news{QStringLiteral("counter=%1").arg(counted), QStringLiteral("late=1")};
        ASSERT_EQ(joined.value(QStringLiteral("late")), QStringLiteral("1"));

        for (const QList<CompactionPart>& order : everyDeliveryOrder()) {
            for (const bool relaunch : {false, true}) {
                SCOPED_TRACE(deliveryOrderName(order) + (relaunch ? ", relaunched before each step" : ""));
                QTemporaryDir readerCopy;
                carryDevice(before.path(), readerCopy.path(), kOrderWriter);
                auto reader = database(readerCopy.path(), kOrderReader);
                const auto first = await(reader->fetchDatabaseChanges(std::nullopt));
                ASSERT_TRUE(first.ok());
                QByteArray databaseToken = first.value->token;
                OrderView view;
                std::optional<QByteArray> token;
                fetchInto(*reader, token, view);
                ASSERT_EQ(view.value(QStringLiteral("deleted")), QStringLiteral("deleted"));

                QStringList given;
                for (const CompactionPart part : order) {
                    SCOPED_TRACE(std::string("after the ") + compactionPartName(part));
                    carryPaths(writerCopy.path(), readerCopy.path(), pathsOf(compaction, part));
                    if (relaunch)
                        reader = database(readerCopy.path(), kOrderReader);
                    const auto changes = await(reader->fetchDatabaseChanges(databaseToken));
                    ASSERT_TRUE(changes.ok());
                    EXPECT_TRUE(changes.value->deletedZones.isEmpty()) << "the zone was taken for one started again";
                    databaseToken = changes.value->token;
                    given += fetchInto(*reader, token, view);
                }
                given.sort();
                EXPECT_EQ(given, news) << "given once each, nothing twice";
                EXPECT_EQ(view, joined);
            }
        }
    }

    QTemporaryDir writerCopy;
    ManualClock clock;
    std::shared_ptr<FolderCloudDatabase> writer = database(writerCopy.path(), kOrderWriter);
    Record counter;
    qint64 counted = 0;
};

TEST_F(FolderCompactionOrder, EveryOrderOfAFirstCompactionConverges)
{
    expectEveryOrderConverges(0);
}

// The removals then take an older snapshot and the segment the first one kept.
TEST_F(FolderCompactionOrder, EveryOrderOfALaterCompactionConverges)
{
    expectEveryOrderConverges(1);
}

// A zone removed and made again by a computer that knew it says so itself:
// readers that knew the old one start over, even when the new one's files
// already run past the seqs they had read.
TEST_F(FolderCompactionOrder, AZoneMadeAgainIsToldByTheZoneWhateverItsSeqs)
{
    write(*writer, {orderRecord(QStringLiteral("old"), 1)});
    QTemporaryDir readerCopy;
    carryDevice(writerCopy.path(), readerCopy.path(), kOrderWriter);
    auto reader = database(readerCopy.path(), kOrderReader);
    const auto first = await(reader->fetchDatabaseChanges(std::nullopt));
    ASSERT_TRUE(first.ok());
    OrderView view;
    std::optional<QByteArray> token;
    fetchInto(*reader, token, view);

    ASSERT_TRUE(QDir(writerCopy.filePath(QStringLiteral("zones"))).removeRecursively());
    ASSERT_TRUE(await(writer->saveZones({kOrderZone})).ok());
    for (int i = 1; i <= 3; ++i)
        write(*writer, {orderRecord(QStringLiteral("new%1").arg(i), i)});

    // The removal of the old zone and the new one's files reach the reader.
    ASSERT_TRUE(QDir(readerCopy.filePath(QStringLiteral("zones"))).removeRecursively());
    carryDevice(writerCopy.path(), readerCopy.path(), kOrderWriter);
    for (const bool relaunch : {false, true}) {
        SCOPED_TRACE(relaunch ? "relaunched" : "in the same run");
        if (relaunch)
            reader = database(readerCopy.path(), kOrderReader);
        const auto changes = await(reader->fetchDatabaseChanges(first.value->token));
        ASSERT_TRUE(changes.ok());
        ASSERT_EQ(changes.value->deletedZones.size(), 1);
        EXPECT_EQ(changes.value->deletedZones[0].zone, kOrderZone);
        const auto stale = await(reader->fetchZoneChanges(kOrderZone, token, 400));
        ASSERT_TRUE(stale.error) << "the old zone's token was taken for the new one";
        EXPECT_TRUE(stale.error->is(CloudError::changeTokenExpired)) << stale.error->code;
        OrderView fresh;
        std::optional<QByteArray> none;
        fetchInto(*reader, none, fresh);
        EXPECT_EQ(fresh, (OrderView{{"new1", "1"}, {"new2", "2"}, {"new3", "3"}}));
    }
}

// Two computers that both knew the zone make it again at once, each in its
// own copy before the tool carries the other's zone file: they make the same
// generation, so their lines belong to one zone and no reader waits on what
// one of them claims of the other's files under a generation that lost. A
// zone removed once more is yet another generation.
TEST_F(FolderCompactionOrder, ComputersMakingARemovedZoneAgainAtOnceMakeOneGeneration)
{
    write(*writer, {orderRecord(QStringLiteral("old"), 1)});
    QTemporaryDir readerCopy;
    carryDevice(writerCopy.path(), readerCopy.path(), kOrderWriter);
    auto reader = database(readerCopy.path(), kOrderReader);
    OrderView view;
    std::optional<QByteArray> token;
    fetchInto(*reader, token, view);

    const auto zoneFileOf = [](const QString& copy) {
        QFile file(copy + QStringLiteral("/zones/TavloSessions/zone.json"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QString previous = zoneFileOf(writerCopy.path());
    for (int removal = 1; removal <= 2; ++removal) {
        SCOPED_TRACE(removal);
        for (const QString& copy : {writerCopy.path(), readerCopy.path()})
            ASSERT_TRUE(QDir(copy + QStringLiteral("/zones")).removeRecursively());
        ASSERT_TRUE(await(writer->saveZones({kOrderZone})).ok());
        ASSERT_TRUE(await(reader->saveZones({kOrderZone})).ok());
        const QString made = zoneFileOf(writerCopy.path());
        EXPECT_FALSE(made.isEmpty());
        EXPECT_EQ(made, zoneFileOf(readerCopy.path())) << "two generations for one zone made again";
        EXPECT_NE(made, previous) << "the zone made again took the generation before it";
        previous = made;
    }
}

// Tokens of a version before generations are taken as they are: an update
// neither fetches everything again nor reports the zone deleted.
TEST_F(FolderCompactionOrder, TokensOfTheVersionBeforeStillServe)
{
    write(*writer, {orderRecord(QStringLiteral("first"), 1)});
    QCborMap devices;
    devices.insert(kOrderWriter, 1);
    QCborMap zoneToken;
    zoneToken.insert(QStringLiteral("version"), 1);
    zoneToken.insert(QStringLiteral("devices"), devices);
    QCborMap zones;
    zones.insert(QStringLiteral("TavloSessions"), devices);
    QCborMap databaseToken;
    databaseToken.insert(QStringLiteral("version"), 1);
    databaseToken.insert(QStringLiteral("zones"), zones);
    write(*writer, {orderRecord(QStringLiteral("second"), 2)});

    auto reader = database(writerCopy.path(), kOrderReader);
    const auto changes = await(reader->fetchDatabaseChanges(databaseToken.toCborValue().toCbor()));
    ASSERT_TRUE(changes.ok());
    EXPECT_TRUE(changes.value->deletedZones.isEmpty());
    EXPECT_EQ(changes.value->modifiedZones, QList<ZoneID>{kOrderZone});
    OrderView view;
    std::optional<QByteArray> token = zoneToken.toCborValue().toCbor();
    EXPECT_EQ(fetchInto(*reader, token, view), QStringList{"second=2"});
}

}  // namespace
}  // namespace tavlo::test
