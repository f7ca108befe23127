// A deletion stands for good: another device's files may hold a version it
// replaced, or a save that crossed it, and a computer that builds its index
// afresh after the deleting device compacted half a year later must not find
// the record live.
#include "platform/Clock.h"
#include "platform/FolderCopies.h"
#include "platform/HandWrittenFolder.h"
#include "platform/cloud/FolderCloudDatabase.h"
#include "platform/cloud/FolderLayout.h"
#include "support/AwaitFuture.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

using cloud::FolderCloudDatabase;
using cloud::Record;
using cloud::RecordID;
using cloud::ZoneID;

const QString kKeptDeleter = QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000e1");
const QString kKeptHolder = QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000e2");
const QString kKeptJoiner = QStringLiteral("0c0c0c0c-0000-4000-8000-0000000000e3");
const QString kKeptAccount = QStringLiteral("5e5e5e5e-0000-4000-8000-0000000000e1");
const ZoneID kKeptZone{QStringLiteral("TavloSessions")};
constexpr double kHalfAYearAndADay = 181.0 * 24 * 3600;
constexpr int kKeptSmallWorld = 8;

Record keptRecord(const QString& name, qint64 n)
{
    Record record(RecordID{name, kKeptZone}, QStringLiteral("Session"));
    record.setField(QStringLiteral("n"), n);
    return record;
}

// One folder, a device that deletes "x" and one whose save of it came first.
struct DeletionFolder {
    DeletionFolder()
    {
        QDir().mkpath(root.path());
        QFile account(cloud::FolderLayout::accountFile(root.path()));
        EXPECT_TRUE(account.open(QIODevice::WriteOnly));
        account.write(cloud::FolderLayout::accountFileBytes(kKeptAccount));
        account.close();
        EXPECT_TRUE(await(deleter->saveZones({kKeptZone})).ok());
    }

    // A small world: a device compacts past a few files of its own.
    std::shared_ptr<FolderCloudDatabase> database(const QString& device)
    {
        auto db = std::make_shared<FolderCloudDatabase>(root.path(), device, clock, UnflushedFolderIo::make());
        db->setCompactAfterSegments(kKeptSmallWorld);
        return db;
    }

    void write(FolderCloudDatabase& db, const QList<Record>& saves, const QList<RecordID>& deletes = {})
    {
        const auto result = await(db.modifyRecords(saves, deletes));
        ASSERT_TRUE(result.ok()) << (result.error ? result.error->code : 0);
        EXPECT_TRUE(result.value->failedSaves.isEmpty() && result.value->failedDeletes.isEmpty());
    }

    // Writes of a record of the device's own until it has compacted once.
    void writeUntilCompacted(FolderCloudDatabase& db, const QString& name)
    {
        for (int i = 0; i <= kKeptSmallWorld; ++i)
            write(db, {}, {RecordID{name + QString::number(i), kKeptZone}});
        ASSERT_FALSE(QDir(root.filePath(QStringLiteral("zones/TavloSessions/devices/") + db.deviceId()))
                         .entryList({QStringLiteral("*.snapshot.jsonl")})
                         .isEmpty());
    }

    // What a computer joining now is given of "x": "x=n", "-x", or nothing.
    QStringList joinerSeesOfX()
    {
        QStringList seen;
        auto joiner = database(kKeptJoiner);
        std::optional<QByteArray> token;
        for (int page = 0; page < 100; ++page) {
            const auto result = await(joiner->fetchZoneChanges(kKeptZone, token, 400));
            EXPECT_TRUE(result.ok());
            if (!result.ok())
                break;
            for (const Record& record : result.value->modifications) {
                if (record.id.recordName == QLatin1String("x"))
                    seen.append(QStringLiteral("x=%1").arg(*record.int64Value(QStringLiteral("n"))));
            }
            for (const auto& deletion : result.value->deletions) {
                if (deletion.id.recordName == QLatin1String("x"))
                    seen.append(QStringLiteral("-x"));
            }
            token = result.value->token;
            if (!result.value->moreComing)
                break;
        }
        return seen;
    }

    QTemporaryDir root;
    ManualClock clock;
    std::shared_ptr<FolderCloudDatabase> deleter = database(kKeptDeleter);
    std::shared_ptr<FolderCloudDatabase> holder = database(kKeptHolder);
};

TEST(FolderDeletionsKept, ADeletionOutlivesEveryFileThatHoldsWhatItReplaced)
{
    const RecordID x{QStringLiteral("x"), kKeptZone};
    struct Case {
        const char* name;
        std::function<void(DeletionFolder&)> steps;  // up to the deletion of "x"
        QStringList joinerSees;                      // before the compaction and after
    };
    const Case cases[] = {
        {"the other device's save stands in its files",
         [&x](DeletionFolder& f) {
             f.write(*f.holder, {keptRecord("x", 1)});
             f.write(*f.deleter, {}, {x});
         },
         {"-x"}},
        {"the other device restated its save in a snapshot before the deletion reached it",
         [&x](DeletionFolder& f) {
             f.write(*f.holder, {keptRecord("x", 1)});
             f.writeUntilCompacted(*f.holder, QStringLiteral("holder-filler"));
             f.write(*f.deleter, {}, {x});
         },
         {"-x"}},
        {"a version before this one wrote the deletion, without what its writer had seen",
         [](DeletionFolder& f) {
             f.write(*f.holder, {keptRecord("x", 1)});
             f.clock.advance(1);
             const QByteArray line = "{\"op\":\"delete\",\"name\":\"x\",\"type\":\"Session\",\"tag\":\"old\","
                                     "\"createdAt\":1,\"modifiedAt\":"
                                     + QByteArray::number(qint64(f.clock.now() * 1000)) + "}\n{\"end\":1}\n";
             const QString folder = f.root.filePath(QStringLiteral("zones/TavloSessions/devices/") + kKeptDeleter);
             QDir().mkpath(folder);
             QFile file(folder + QStringLiteral("/1.jsonl"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(line);
         },
         {"-x"}},
        // Nothing holds what it replaced any more; a device whose files have
        // not arrived yet may still hold a save that crossed it.
        {"the other device compacted after the deletion reached it",
         [&x](DeletionFolder& f) {
             f.write(*f.holder, {keptRecord("x", 1)});
             f.write(*f.deleter, {}, {x});
             f.writeUntilCompacted(*f.holder, QStringLiteral("holder-filler"));
         },
         {"-x"}},
        // The other device saved "x" again before the deletion reached it, and
        // compacted: it holds only that save. The deletion wins over it by
        // the order, and is what every reader is given.
        {"the other device's save crossed the deletion, and it compacted",
         [&x](DeletionFolder& f) {
             f.write(*f.holder, {keptRecord("x", 1)});
             f.write(*f.deleter, {}, {x});
             const QString holderFolder = f.root.filePath(QStringLiteral("zones/TavloSessions/devices/") + kKeptHolder);
             HandWrittenFolder::writeFile(holderFolder + QStringLiteral("/2.jsonl"),
                                          saveLine(QStringLiteral("x"), 2) + "\n{\"end\":1}\n");
             f.writeUntilCompacted(*f.holder, QStringLiteral("holder-filler"));
         },
         {"-x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeletionFolder f;
        c.steps(f);
        ASSERT_EQ(f.joinerSeesOfX(), c.joinerSees);
        f.clock.advance(kHalfAYearAndADay);
        f.writeUntilCompacted(*f.deleter, QStringLiteral("deleter-filler"));
        EXPECT_EQ(f.joinerSeesOfX(), c.joinerSees);
    }
}

}  // namespace
}  // namespace tavlo::test
