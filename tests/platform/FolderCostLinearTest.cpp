// What a folder can make a reader do: the work of taking lines in and giving
// pages grows with what is read, and the asset copies a page makes are
// bounded, however many devices or fields name the same thing.
#include "platform/HandWrittenFolder.h"

#include "support/LogCapture.h"

#include <QCryptographicHash>
#include <functional>

namespace tavlo::test {
namespace {

using cloud::FolderCloudDatabase;
using cloud::Record;

const QString kCostReader = QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000c4");
const QString kCostWriter = QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000c5");

QString costDevice(int i)
{
    return QStringLiteral("%1-0000-4000-8000-000000000000").arg(i + 1, 8, 16, QLatin1Char('0'));
}

struct Shape {
    const char* name;
    // The one line device `i` writes of record "x".
    std::function<QByteArray(int i)> line;
};

// The work a reader that joins does for its first page, and for all of them
// (each head of x needs a page of its own).
struct Cost {
    qint64 firstPage = 0;
    qint64 allPages = 0;
    qint64 listedAllPages = 0;  // folders listed
};

Cost costOf(const Shape& shape, int devices)
{
    HandWrittenFolder folder;
    for (int i = 0; i < devices; ++i)
        folder.writeSegment(costDevice(i), 1, {shape.line(i)});
    auto reader = folder.database(kCostReader);
    const auto first = await(reader->fetchZoneChanges(kHandWrittenZone, std::nullopt, 400));
    EXPECT_TRUE(first.ok());
    Cost cost;
    cost.firstPage = reader->readWork().entriesCompared;
    const auto rest =
        folder.fetchAll(*reader, first.value ? std::optional<QByteArray>(first.value->token) : std::nullopt);
    EXPECT_TRUE(rest.ok);
    cost.allPages = reader->readWork().entriesCompared;
    cost.listedAllPages = reader->readWork().foldersListed;
    return cost;
}

TEST(FolderCostLinear, TakingInLinesOfOneRecordFromManyDevicesIsLinear)
{
    const Shape shapes[] = {
        {"each device wrote x without seeing the others", [](int i) { return saveLine("x", i); }},
        {"each device wrote x having seen the one before",
         [](int i) {
             return saveLine("x", i, i == 0 ? QByteArray("{}") : "{\"" + costDevice(i - 1).toLatin1() + "\":1}");
         }},
        {"lines of a version before \"seen\", the newest last",
         [](int i) {
             QByteArray line = saveLine("x", i, "{}", 1, 1000 + i);
             return line.replace(",\"seen\":{}", "");
         }},
    };
    constexpr int kDevices = 40;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const Cost once = costOf(shape, kDevices);
        const Cost twice = costOf(shape, 2 * kDevices);
        EXPECT_LE(twice.firstPage, 2.5 * double(once.firstPage))
            << "first page: " << once.firstPage << " entries compared for " << kDevices << " devices, "
            << twice.firstPage << " for " << 2 * kDevices;
        EXPECT_LE(twice.allPages, 2.5 * double(once.allPages))
            << "every page: " << once.allPages << " entries compared for " << kDevices << " devices, " << twice.allPages
            << " for " << 2 * kDevices;
        EXPECT_LE(twice.listedAllPages, 2.5 * double(once.listedAllPages))
            << "every page: " << once.listedAllPages << " folders listed for " << kDevices << " devices, "
            << twice.listedAllPages << " for " << 2 * kDevices;
    }
}

// The pages after the first come from the index as the first page found it:
// a file that arrives meanwhile comes with the fetch after the last page.
TEST(FolderCostLinear, ARecordWrittenWhilePagingComesWithTheFetchAfterTheLastPage)
{
    HandWrittenFolder folder;
    for (int i = 0; i < 3; ++i)
        folder.writeSegment(costDevice(i), 1, {saveLine(QStringLiteral("x%1").arg(i), i)});
    auto reader = folder.database(kCostReader);
    const auto first = await(reader->fetchZoneChanges(kHandWrittenZone, std::nullopt, 1));
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(first.value->moreComing);
    folder.writeSegment(costDevice(3), 1, {saveLine("meanwhile", 9)});
    folder.writeSegment(costDevice(0), 2, {saveLine("y", 1)});

    const auto rest = folder.fetchAll(*reader, first.value->token);
    EXPECT_EQ(rest.changes, QStringList({"x1=1", "x2=2"}));
    QStringList after = folder.fetchAll(*reader, rest.token).changes;
    after.sort();
    EXPECT_EQ(after, QStringList({"meanwhile=9", "y=1"}));
}

QString assetSha(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One asset that every field of a record names is copied once for it.
TEST(FolderCostLinear, AnAssetManyFieldsNameIsCopiedOnce)
{
    HandWrittenFolder folder;
    const QByteArray asset(256 * 1024, 'a');
    const QString sha = assetSha(asset);
    HandWrittenFolder::writeFile(folder.deviceFolder(kCostWriter) + "/assets/" + sha, asset);
    QByteArray fields;
    for (int i = 0; i < 400; ++i) {
        fields += (i ? "," : "") + QByteArray("[\"f") + QByteArray::number(i) + "\",{\"a\":{\"sha256\":\""
                  + sha.toLatin1() + "\",\"size\":" + QByteArray::number(asset.size()) + "}}]";
    }
    QByteArray line = saveLine("many", 1);
    line.replace("[[\"n\",{\"i\":\"1\"}]]", "[" + fields + "]");
    folder.writeSegment(kCostWriter, 1, {line});

    auto reader = folder.database(kCostReader);
    const auto page = await(reader->fetchZoneChanges(kHandWrittenZone, std::nullopt, 400));
    ASSERT_TRUE(page.ok());
    ASSERT_EQ(page.value->modifications.size(), 1);
    const Record& record = page.value->modifications[0];
    EXPECT_EQ(record.fields().size(), 400);
    for (const auto& [key, value] : record.fields()) {
        const auto* copy = std::get_if<cloud::Asset>(&value);
        ASSERT_TRUE(copy) << qPrintable(key);
        EXPECT_EQ(fileBytes(copy->localPath), asset) << qPrintable(key);
    }
    const FolderCloudDatabase::ReadWork work = reader->readWork();
    EXPECT_EQ(work.assetFilesCopied, 1);
    EXPECT_EQ(work.assetBytesCopied, asset.size());
}

// Records of several sends with an asset each: no page copies more than a
// send may carry, and every record comes.
TEST(FolderCostLinear, NoPageCopiesMoreAssetBytesThanTheCap)
{
    HandWrittenFolder folder;
    auto writer = folder.database(kCostWriter);
    QTemporaryDir sources;
    constexpr qint64 kAssetSize = 6 * 1024 * 1024;
    QStringList expected;
    for (int i = 0; i < 6; ++i) {
        const QString source = sources.filePath(QStringLiteral("asset-%1").arg(i));
        HandWrittenFolder::writeFile(source, QByteArray(kAssetSize, char('a' + i)));
        Record record = HandWrittenFolder::record(QStringLiteral("r%1").arg(i), i);
        record.setField("file", cloud::Asset{source});
        ASSERT_EQ(folder.modify(*writer, {record}).savedRecords.size(), 1);
        expected.append(QStringLiteral("r%1=%1").arg(i));
    }

    auto reader = folder.database(kCostReader);
    const auto fetched = folder.fetchAll(*reader);
    EXPECT_EQ(fetched.changes, expected);
    const FolderCloudDatabase::ReadWork work = reader->readWork();
    EXPECT_LE(work.mostAssetBytesInAPage, FolderCloudDatabase::kMaxAssetBytesInAPage);
    EXPECT_EQ(work.assetFilesCopied, 6);
    EXPECT_GT(fetched.pages, 1);
}

// A segment whose assets alone go past the cap: the records past it are left
// out with a log line, the rest of the folder comes.
TEST(FolderCostLinear, ASegmentWhoseAssetsGoPastTheCapGivesWhatFits)
{
    HandWrittenFolder folder;
    constexpr qint64 kAssetSize = 7 * 1024 * 1024;
    QList<QByteArray> lines;
    for (int i = 0; i < 4; ++i) {
        const QByteArray asset(kAssetSize, char('a' + i));
        const QString sha = assetSha(asset);
        HandWrittenFolder::writeFile(folder.deviceFolder(kCostWriter) + "/assets/" + sha, asset);
        QByteArray line = saveLine(QStringLiteral("big%1").arg(i), i);
        line.replace("]]}", "],[\"file\",{\"a\":{\"sha256\":\"" + sha.toLatin1()
                                + "\",\"size\":" + QByteArray::number(kAssetSize) + "}}]]}");
        lines.append(line);
    }
    folder.writeSegment(kCostWriter, 1, lines);
    folder.writeSegment(kCostWriter, 2, {saveLine("after", 9)});

    LogCapture log;
    auto reader = folder.database(kCostReader);
    const auto fetched = folder.fetchAll(*reader);
    EXPECT_EQ(fetched.changes, QStringList({"big0=0", "big1=1", "after=9"}));
    EXPECT_LE(reader->readWork().mostAssetBytesInAPage, FolderCloudDatabase::kMaxAssetBytesInAPage);
    int warnings = 0;
    for (const auto& line : log.lines("com.tavlo.FolderCloudDatabase"))
        warnings += line.type == QtWarningMsg ? 1 : 0;
    EXPECT_EQ(warnings, 1);
}

}  // namespace
}  // namespace tavlo::test
