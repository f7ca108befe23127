// A version of a text whose stamp no computer of ours writes (a time past the
// calendar, the end of 64 bits, a device of any length) is refused where it
// enters, with one line in the log: the change the user makes afterwards is
// kept at the relaunch and reaches every computer.
#include "TextSyncHomes.h"

#include "platform/cloud/FolderCloudDatabase.h"
#include "platform/cloud/VersionOrder.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"
#include "sync/CustomTextCloudCodec.h"

#include <limits>

namespace tavlo::test {
namespace {

const QString kStampNeighbour = QStringLiteral("ffffffff-ffff-4fff-bfff-ffffffffffff");
const cloud::ZoneID kStampTextZone{QString::fromLatin1(CustomTextCloudCodec::kZoneName)};
// What stands for the long device until the line is written by hand: no
// record the folder takes may be that large.
const QString kStampPlaceholder = QStringLiteral("DEVICE-TO-BE-WRITTEN-OVER");

// Another computer's edit of `textId` in `folder`, made on the version there,
// with both its stamps set to `stamp`. A `longDevice` of that many bytes is
// then put in the line in place of the placeholder, as a writer that is not
// this app's could put it.
void neighbourEdits(const QString& folder, const QString& textId, const QString& stamp, qsizetype longDevice = 0)
{
    ManualClock clock{1'700'000'000.0};
    {
        cloud::FolderCloudDatabase neighbour(folder, kStampNeighbour, clock);
        const auto fetched = await(neighbour.fetchZoneChanges(kStampTextZone, std::nullopt, 1000));
        ASSERT_TRUE(fetched.ok());
        std::optional<cloud::Record> record;
        for (const cloud::Record& each : fetched.value->modifications) {
            if (each.id.recordName == textId)
                record = each;
        }
        ASSERT_TRUE(record.has_value());
        record->setField(QStringLiteral("name"), QStringLiteral("Neighbour's"));
        record->setField(QStringLiteral("nameStamp"), stamp);
        record->setField(QStringLiteral("wordsStamp"), stamp);
        const auto saved = await(neighbour.modifyRecords({*record}, {}));
        ASSERT_TRUE(saved.ok());
        ASSERT_EQ(saved.value->savedRecords.size(), 1);
    }
    if (longDevice == 0)
        return;
    const auto deviceFolder =
        cloud::FolderLayout::deviceFolder(*cloud::FolderLayout::zoneFolder(folder, kStampTextZone.zoneName), kStampNeighbour);
    QFile file(*deviceFolder + QStringLiteral("/1.jsonl"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    ASSERT_TRUE(bytes.contains(kStampPlaceholder.toLatin1()));
    bytes.replace(kStampPlaceholder.toLatin1(), QByteArray(longDevice, 'x'));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList stampRefusals(const LogCapture& log)
{
    QStringList lines;
    for (const LogCapture::Line& line : log.lines(QStringLiteral("com.tavlo.CustomTextSync"))) {
        if (line.message.startsWith(QLatin1String("Dropping inbound record")))
            lines.append(line.message);
    }
    return lines;
}

TEST(StampsAtTheDoor, AVersionWithAStampNoComputerWritesIsRefusedAndTheNextChangeIsKeptEverywhere)
{
    // 10000-01-01T00:00:00Z: its dates cannot be written into the index.
    constexpr qint64 kYear10000 = 253'402'300'800'000;
    const struct {
        const char* name;
        QString stamp;
        qsizetype longDevice;
    } cases[] = {
        {"a time past the year 9999", QString::number(kYear10000) + u'@' + kStampNeighbour, 0},
        {"the end of 64 bits", QString::number(std::numeric_limits<qint64>::max()) + u'@' + kStampNeighbour, 0},
        {"a device of 1.5 MB", QStringLiteral("1700000999000@") + kStampPlaceholder, 1'500'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        ManualClock clock{1'700'000'000.0};
        TextHome a(clock, home.path(), QStringLiteral("5a5a5a5a-0000-4000-8000-0000000000a1"));
        TextHome b(clock, home.path(), QStringLiteral("5b5b5b5b-0000-4000-8000-0000000000b1"));
        const CustomText draft = startWithDraftAndOther(a, b).first;

        neighbourEdits(a.copy, draft.id, c.stamp, c.longDevice);
        deliver(a, b);
        LogCapture log;
        a.syncNow();
        b.syncNow();
        EXPECT_EQ(stampRefusals(log).size(), 2) << stampRefusals(log).join(u'\n').left(2000).toStdString();

        // The user renames the text afterwards; the computers sync and are
        // launched again.
        clock.advance(60);
        a.store->rename(draft.id, QStringLiteral("Renamed on A"));
        a.letTheKickSend();
        syncBoth(a, b);
        syncBoth(a, b);
        a.relaunch();
        b.relaunch();

        EXPECT_EQ(a.state(draft.id), QStringLiteral("Renamed on A | harbour"));
        EXPECT_EQ(b.state(draft.id), QStringLiteral("Renamed on A | harbour"));
    }
}

}  // namespace
}  // namespace tavlo::test
