// A version of a text whose stamp no computer of ours writes (a time past the
// calendar, the end of 64 bits, a device of any length) is refused where it
// enters, with one line in the log: the change the user makes afterwards is
// kept at the relaunch and reaches every computer.
#include "TextSyncHomes.h"

#include "model/JsonFields.h"
#include "platform/cloud/AssetStaging.h"
#include "platform/cloud/FolderCloudDatabase.h"
#include "platform/cloud/FolderLayout.h"
#include "platform/cloud/VersionOrder.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"
#include "sync/CustomTextCloudCodec.h"

#include <QJsonArray>
#include <functional>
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
    const auto deviceFolder = cloud::FolderLayout::deviceFolder(
        *cloud::FolderLayout::zoneFolder(folder, kStampTextZone.zoneName), kStampNeighbour);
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

// Each door a stamp comes in by, with a stamp at the edge of the kind and one
// past it: a fetched text or position record, and an entry of the library's
// index (a held text reads its stamps as the index does).
TEST(StampsAtTheDoor, EveryDoorTakesTheLastStampAndRefusesTheNextOnePast)
{
    TempHome home;
    ManualClock clock{1'700'000'000.0};
    const QString id = QStringLiteral("custom_0A0A0A0A-0000-4000-8000-0000000000A1");
    const cloud::RecordID content{id, kStampTextZone};
    const cloud::RecordID position{CustomTextCloudCodec::positionRecordName(id), kStampTextZone};
    const QString last = QString::number(cloud::kLatestStamp);
    const QString past = QString::number(cloud::kLatestStamp + 1);
    const QString longDevice(cloud::kMaxStampDeviceLength + 1, u'd');
    const QDateTime lastDate = QDateTime::fromMSecsSinceEpoch(cloud::kLatestStamp, Qt::UTC);
    const QDateTime pastDate = lastDate.addMSecs(1);
    const QDateTime before1970 = QDateTime::fromMSecsSinceEpoch(-1, Qt::UTC);

    CustomText text;
    text.id = id;
    text.name = QStringLiteral("Draft");
    text.createdAt = text.updatedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    text.nameStamp = text.wordsStamp = {1'700'000'000'000, kStampNeighbour};
    const cloud::AssetStaging staging{clock, home.file(QStringLiteral("staging"))};
    const auto contentRecord = [&] {
        return CustomTextCloudCodec::encodeContent(text, QByteArray("words"), {}, content, {}, staging);
    };

    const struct {
        const char* name;
        std::function<void(cloud::Record&)> edit;  // of a text's record
        bool position;                             // of a position's record instead
        bool taken;
    } cases[] = {
        {"the last stamp", [&](cloud::Record& r) { r.setField("nameStamp", last + u'@' + kStampNeighbour); }, false,
         true},
        {"a name stamp past it", [&](cloud::Record& r) { r.setField("nameStamp", past + u'@' + kStampNeighbour); },
         false, false},
        {"a words stamp of a long device",
         [&](cloud::Record& r) { r.setField("wordsStamp", QStringLiteral("5@") + longDevice); }, false, false},
        {"a basis stamp past it",
         [&](cloud::Record& r) { r.setField("wordsBasis", QStringLiteral("5@A ") + past + QStringLiteral("@B")); },
         false, false},
        {"an update at the last date", [&](cloud::Record& r) { r.setField("updatedAt", lastDate); }, false, true},
        {"an update past it", [&](cloud::Record& r) { r.setField("updatedAt", pastDate); }, false, false},
        {"a deletion before 1970", [&](cloud::Record& r) { r.setField("deletedAt", before1970); }, false, false},
        {"a position at the last date", [&](cloud::Record& r) { r.setField("cursorUpdatedAt", lastDate); }, true, true},
        {"a position past it", [&](cloud::Record& r) { r.setField("cursorUpdatedAt", pastDate); }, true, false},
        {"a position by a long device", [&](cloud::Record& r) { r.setField("cursorBy", longDevice); }, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloud::Record record = c.position ? CustomTextCloudCodec::encodePosition(text, position, {}) : contentRecord();
        c.edit(record);
        const auto decode = [&] {
            if (c.position)
                CustomTextCloudCodec::decodePosition(record, clock);
            else
                CustomTextCloudCodec::decodeContent(record, clock);
        };
        if (c.taken)
            EXPECT_NO_THROW(decode());
        else
            EXPECT_THROW(decode(), CustomTextCloudCodec::CodecError);
    }

    // The index: an entry whose stamp no computer of ours writes is set
    // aside; one of another form reads as an entry written before stamps.
    const struct {
        const char* name;
        QString key;
        QJsonValue value;
        bool taken;
    } entries[] = {
        {"the last stamp", QStringLiteral("nameStamp"), last + QStringLiteral("@A"), true},
        {"a stamp past it", QStringLiteral("nameStamp"), past + QStringLiteral("@A"), false},
        {"the end of 64 bits", QStringLiteral("wordsStamp"), QStringLiteral("9223372036854775807@A"), false},
        {"a basis of a long device", QStringLiteral("wordsBasis"), QJsonArray{QStringLiteral("5@") + longDevice},
         false},
        {"a reading position by a long device", QStringLiteral("cursorBy"), longDevice, false},
        {"a stamp of another form", QStringLiteral("nameStamp"), QStringLiteral("soon"), true},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        QJsonObject object = text.toJson();
        object.insert(e.key, e.value);
        if (e.taken)
            EXPECT_NO_THROW(CustomText::fromJson(object, clock));
        else
            EXPECT_THROW(CustomText::fromJson(object, clock), json::DecodeError);
    }
}

}  // namespace
}  // namespace tavlo::test
