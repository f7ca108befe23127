// What a reader spends follows what changed: the lines of one record are
// taken in at a cost that grows with their number, not its square; a file
// that has not changed since it was read (one still on its way, or an asset
// whose bytes are wrong) is not read or hashed again at every look.
#include "platform/HandWrittenFolder.h"
#include "support/ForwardingFolderIo.h"

#include <QCryptographicHash>
#include <mutex>

namespace tavlo::test {
namespace {

const QString kByChangeReader = QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000e1");
const QString kByChangeWriter = QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000e2");

// Counts the reads of each file.
class ReadCountingIo final : public ForwardingFolderIo {
public:
    Read read(const QString& path, qint64 maxBytes) override
    {
        {
            std::lock_guard lock(mutex_);
            ++reads_[QFileInfo(path).fileName()];
        }
        return ForwardingFolderIo::read(path, maxBytes);
    }
    int reads(const QString& fileName) const
    {
        std::lock_guard lock(mutex_);
        return reads_.value(fileName);
    }

private:
    mutable std::mutex mutex_;
    QHash<QString, int> reads_;
};

// The versions looked at while a reader takes in one segment of `lines`
// versions of one record, and gives its pages.
qint64 lookedAtForLinesOfOneRecord(int lines)
{
    HandWrittenFolder folder;
    QList<QByteArray> segment;
    for (int i = 0; i < lines; ++i)
        segment.append(saveLine(QStringLiteral("x"), i, "{}", 1, 1'000 + i));
    folder.writeSegment(kByChangeWriter, 1, segment);
    auto reader = folder.database(kByChangeReader);
    const auto fetched = folder.fetchAll(*reader);
    EXPECT_TRUE(fetched.ok);
    EXPECT_EQ(fetched.current.value(QStringLiteral("x")), QStringLiteral("x=%1").arg(lines - 1));
    return reader->readWork().entriesCompared;
}

TEST(FolderCostByChange, TakingInManyLinesOfOneRecordGrowsWithTheirNumber)
{
    const qint64 once = lookedAtForLinesOfOneRecord(500);
    const qint64 fourTimes = lookedAtForLinesOfOneRecord(2'000);
    // n log n at most: 4 × (log 2000 / log 500) ≈ 4.9; the square would be 16.
    EXPECT_LE(fourTimes, 6 * once) << once << " versions looked at for 500 lines, " << fourTimes << " for 2000";
}

TEST(FolderCostByChange, AFileThatHasNotChangedIsNotReadAgain)
{
    HandWrittenFolder folder;
    folder.writeSegment(kByChangeWriter, 1, {saveLine(QStringLiteral("a"), 1)});
    // Segment 2 still on its way: its end line has not come.
    HandWrittenFolder::writeFile(folder.segmentPath(kByChangeWriter, 2), saveLine(QStringLiteral("b"), 2) + '\n');
    // An asset of the right size whose bytes are another's.
    const QByteArray words = QByteArray("harbour ").repeated(40);
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(words, QCryptographicHash::Sha256).toHex());
    const QString assetPath = folder.deviceFolder(kByChangeWriter) + QStringLiteral("/assets/") + sha;
    HandWrittenFolder::writeFile(assetPath, QByteArray(words.size(), 'x'));
    folder.writeSegment(kByChangeWriter, 3,
                        {"{\"op\":\"save\",\"name\":\"t\",\"type\":\"Text\",\"tag\":\"t-1\",\"createdAt\":1,"
                         "\"modifiedAt\":5,\"fields\":[[\"words\",{\"a\":{\"sha256\":\""
                         + sha.toLatin1() + "\",\"size\":" + QByteArray::number(words.size()) + "}}]]}"});

    const auto io = std::make_shared<ReadCountingIo>();
    auto reader = std::make_shared<cloud::FolderCloudDatabase>(folder.root.path(), kByChangeReader, folder.clock, io);
    std::optional<QByteArray> token;
    for (int look = 0; look < 4; ++look) {
        SCOPED_TRACE(look);
        const auto page = await(reader->fetchZoneChanges(kHandWrittenZone, token, 400));
        ASSERT_TRUE(page.ok());
        token = page.value->token;
        const auto held = await(reader->fetchHoldings(kHandWrittenZone, true));
        ASSERT_TRUE(held.ok());
        EXPECT_EQ(held.value->live, (QSet<QString>{QStringLiteral("a"), QStringLiteral("t")}));
    }
    EXPECT_EQ(io->reads(QStringLiteral("2.jsonl")), 1) << "the segment without its end line";
    EXPECT_EQ(io->reads(sha), 1) << "the asset with wrong bytes";

    // Once it is another version, each is read again, and taken.
    HandWrittenFolder::writeFile(assetPath, words);
    folder.writeSegment(kByChangeWriter, 2, {saveLine(QStringLiteral("b"), 2)});
    const auto page = await(reader->fetchZoneChanges(kHandWrittenZone, token, 400));
    ASSERT_TRUE(page.ok());
    QStringList given;
    for (const cloud::Record& record : page.value->modifications)
        given.append(record.id.recordName);
    given.sort();
    EXPECT_EQ(given, (QStringList{QStringLiteral("b"), QStringLiteral("t")}));
    EXPECT_GT(io->reads(QStringLiteral("2.jsonl")), 1);
}

}  // namespace
}  // namespace tavlo::test
