// A device's files stay small over years of use: a compaction restates what
// is new since the last one, merging older snapshots only now and then, so
// each version is rewritten a few times rather than at every compaction;
// and a deletion, kept for good, stays one short line.
#include "platform/Clock.h"
#include "platform/FolderCopies.h"
#include "platform/cloud/FolderCloudDatabase.h"
#include "support/AwaitFuture.h"
#include "support/ForwardingFolderIo.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

using cloud::Record;
using cloud::RecordID;
using cloud::ZoneID;

const QString kSnapshotsAccount = QStringLiteral("5e5e5e5e-0000-4000-8000-0000000000c7");
const QString kSnapshotsWriter = QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000c8");
const QString kSnapshotsReader = QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000c9");
const ZoneID kSnapshotsZone{QStringLiteral("TavloSessions")};

// Counts the bytes written into snapshots.
class SnapshotBytes final : public ForwardingFolderIo {
public:
    int writeAtomically(const QString& root, const QString& path, const QByteArray& bytes) override
    {
        if (path.endsWith(QStringLiteral(".snapshot.jsonl"))) {
            snapshotBytes += bytes.size();
            ++snapshots;
        }
        return inner_->writeAtomically(root, path, bytes);
    }

    qint64 snapshotBytes = 0;
    int snapshots = 0;
};

Record snapshotRecord(int i)
{
    Record record(RecordID{QStringLiteral("session-%1").arg(i), kSnapshotsZone}, QStringLiteral("Session"));
    record.setField(QStringLiteral("payload"), QByteArray(200, char('a' + i % 26)));
    return record;
}

TEST(DeletionsStaySmall, ACompactionRewritesAFewTimesWhatItHoldsNotEverythingEachTime)
{
    QTemporaryDir root;
    ASSERT_TRUE(putFolderFile(root.filePath(QStringLiteral("account.json")),
                              cloud::FolderLayout::accountFileBytes(kSnapshotsAccount)));
    ManualClock clock;
    auto io = std::make_shared<SnapshotBytes>();
    cloud::FolderCloudDatabase writer(root.path(), kSnapshotsWriter, clock, io);
    constexpr int kAfter = 8;
    writer.setCompactAfterSegments(kAfter);
    ASSERT_TRUE(await(writer.saveZones({kSnapshotsZone})).ok());
    // Sessions saved one a send, every tenth deleted later: years of use in
    // a small world.
    constexpr int kSessions = 1200;
    qint64 lineBytes = 0;
    for (int i = 0; i < kSessions; ++i) {
        clock.advance(60);
        const auto saved = await(writer.modifyRecords({snapshotRecord(i)}, {}));
        ASSERT_TRUE(saved.ok() && saved.value->savedRecords.size() == 1);
        if (i % 10 == 9) {
            ASSERT_EQ(
                await(writer.modifyRecords({}, {RecordID{QStringLiteral("session-%1").arg(i - 5), kSnapshotsZone}}))
                    .value->deletedRecordIDs.size(),
                1);
        }
    }
    lineBytes = 0;
    const QString own = root.filePath(QStringLiteral("zones/TavloSessions/devices/") + kSnapshotsWriter);
    for (const QString& name : QDir(own).entryList({QStringLiteral("*.jsonl")}, QDir::Files)) {
        QFile file(own + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.contains("\"op\":\"delete\"")) {
                EXPECT_LT(line.size(), 256) << "a deletion is one short line";
            }
            lineBytes += line.size();
        }
    }
    // Rewriting everything at each compaction would write about
    // n * n / (2 * kAfter) lines; a few times each is about n * log(n).
    const double perLine = double(lineBytes) / kSessions;
    const double rewritten = double(io->snapshotBytes) / perLine;
    EXPECT_LT(rewritten, 4.0 * kSessions * std::log2(double(kSessions) / kAfter))
        << io->snapshots << " snapshots wrote " << io->snapshotBytes << " bytes";
    EXPECT_LT(QDir(own).entryList({QStringLiteral("*.jsonl")}, QDir::Files).size(), 2 * kAfter + 12)
        << "the device keeps a few snapshots and what came since";

    // A reader built afresh holds every session and every deletion.
    cloud::FolderCloudDatabase reader(root.path(), kSnapshotsReader, clock, cloud::FolderIo::unflushed());
    const auto holdings = await(reader.fetchHoldings(kSnapshotsZone, false));
    ASSERT_TRUE(holdings.ok());
    EXPECT_EQ(holdings.value->live.size() + holdings.value->deleted.size(), kSessions);
    EXPECT_EQ(holdings.value->deleted.size(), kSessions / 10);
}

}  // namespace
}  // namespace tavlo::test
