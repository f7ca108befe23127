// A computer that has sent long enough compacts its files: it writes a new
// segment and a snapshot and removes its older files. The file-sync tool
// carries the three to another computer in any order, which may be quit and
// launched again meanwhile; there the real sync services must neither unlink
// the history for a full upload nor flag every text, and every computer, a
// newly joined one too, ends the same.
#include "FolderHomes.h"

#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

const QString kCompactingHome = QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000d1");
// A small world: A compacts past a few files where a user's computer has
// hundreds.
constexpr int kCompactingSmallWorld = 8;

QString anotherDeviceId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

struct DeliveryCase {
    QList<CompactionPart> order;
    bool relaunched = false;  // the receiver is quit and launched again before each Sync Now
};

std::string deliveryCaseName(const DeliveryCase& c)
{
    return deliveryOrderName(c.order) + (c.relaunched ? ", relaunched before each Sync Now" : "");
}

TEST(FolderCompactionOrder, TheHistoryStaysLinkedWhateverOrderACompactionArrivesIn)
{
    ManualClock clock{1'700'000'000.0};
    FolderHome a(clock, kCompactingHome);
    {
        EarlierSends earlier(a);
        earlier.send(EarlierSends::sessions(kCompactingSmallWorld, a.sessions->zoneID()));
    }
    a.switchOn();
    compactAfter(*a.container, kCompactingSmallWorld);
    ASSERT_EQ(a.linkedCount(), kCompactingSmallWorld);
    QTemporaryDir before;
    carryDevice(a.folder(), before.path(), kCompactingHome);
    // Its next send compacts.
    a.typeSession();
    const DeviceDelivery compaction = pendingDelivery(a.folder(), before.path(), kCompactingHome);
    // The segment just written goes into the snapshot with the rest.
    ASSERT_TRUE(compaction.segments.isEmpty());
    ASSERT_EQ(compaction.snapshots.size(), 1);
    ASSERT_EQ(compaction.removals.size(), kCompactingSmallWorld);
    const QSet<QUuid> everything = a.sessionIds();

    // The orders in which a running computer gets the removals first, and one
    // in which it is relaunched between the steps; every order, in one run and
    // relaunched, runs at the folder database (the platform tests).
    using P = CompactionPart;
    const DeliveryCase cases[] = {
        {{P::removals, P::keptSegment, P::snapshot}},
        {{P::removals, P::snapshot, P::keptSegment}},
        {{P::keptSegment, P::removals, P::snapshot}, true},
    };
    for (const DeliveryCase& c : cases) {
        SCOPED_TRACE(deliveryCaseName(c));
        FolderHome b(clock, anotherDeviceId());
        carryDevice(before.path(), b.folder(), kCompactingHome);
        b.join();
        ASSERT_EQ(b.linkedCount(), kCompactingSmallWorld);
        QSet<QUuid> typedOnB;
        for (const CompactionPart part : c.order) {
            SCOPED_TRACE(std::string("after the ") + compactionPartName(part));
            carryPaths(a.folder(), b.folder(), pathsOf(compaction, part));
            if (c.relaunched)
                b.relaunch();
            b.syncNow();
            // No session unlinked, nor the history sent once more: files a
            // compaction removed hold their records until its snapshot comes.
            EXPECT_EQ(b.linkedCount(), b.sessionIds().size());
            EXPECT_EQ(b.largestInitialUpload, 0) << "the whole history went up again";
            if (typedOnB.isEmpty())
                typedOnB.insert(b.typeSession().id);
        }
        EXPECT_EQ(b.sessionIds(), everything + typedOnB);

        carryDevice(b.folder(), a.folder(), b.deviceId);
        a.syncNow();
        EXPECT_TRUE(a.sessionIds().contains(b.sessionIds()));
        EXPECT_EQ(a.linkedCount(), a.sessionIds().size());
    }

    FolderHome joined(clock, anotherDeviceId());
    copyWhole(a.folder(), joined.folder());
    joined.join();
    EXPECT_EQ(joined.sessionIds(), a.sessionIds());
    EXPECT_EQ(joined.linkedCount(), a.sessionIds().size());
}

CustomText compactingText(const QString& name)
{
    CustomText text;
    text.id = QStringLiteral("custom_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    text.name = name;
    text.createdAt = QDateTime::fromSecsSinceEpoch(1'690'000'000, Qt::UTC);
    text.updatedAt = text.createdAt;
    text.wordCount = 60;
    text.byteSize = 479;
    text.languageCode = QStringLiteral("en");
    return text;
}

TEST(FolderCompactionOrder, NoTextIsFlaggedWhateverOrderACompactionArrivesIn)
{
    ManualClock clock{1'700'000'000.0};
    FolderHome a(clock, kCompactingHome);
    const QByteArray words = QString(QStringLiteral("harbour ")).repeated(60).trimmed().toUtf8();
    CustomText renamed = compactingText(QStringLiteral("Draft"));
    CustomText edited = compactingText(QStringLiteral("Notes"));
    const CustomText untouched = compactingText(QStringLiteral("Poems"));
    {
        // Three texts, then one renamed again and again, one send each.
        EarlierSends earlier(a);
        const cloud::ZoneID zone = a.texts->zoneID();
        const auto record = [&](const CustomText& text) {
            return CustomTextCloudCodec::encodeContent(text, words, std::nullopt, cloud::RecordID{text.id, zone},
                                                       std::nullopt, *a.staging);
        };
        const QList<cloud::Record> first = earlier.send({record(renamed), record(edited), record(untouched)});
        ASSERT_EQ(first.size(), 3);
        earlier.resend(first[0], kCompactingSmallWorld - 3, [&](cloud::Record& saved, int i) {
            renamed.name = QStringLiteral("Draft %1").arg(i + 1);
            renamed.updatedAt = renamed.createdAt.addSecs(i + 1);
            const QString tag = saved.changeTag;
            saved = record(renamed);
            saved.changeTag = tag;
        });
    }
    a.switchOn();
    compactAfter(*a.container, kCompactingSmallWorld);
    const QMap<QString, QString> fetched = a.liveTexts();
    ASSERT_EQ(fetched.size(), 3);
    QTemporaryDir before;
    carryDevice(a.folder(), before.path(), kCompactingHome);
    // Its next send compacts.
    a.changeLibrary([&](CustomTextStore& library) { library.rename(renamed.id, QStringLiteral("Final")); });
    const DeviceDelivery compaction = pendingDelivery(a.folder(), before.path(), kCompactingHome);
    // The segment just written goes into the snapshot with the rest.
    ASSERT_TRUE(compaction.segments.isEmpty());
    ASSERT_EQ(compaction.snapshots.size(), 1);
    ASSERT_FALSE(compaction.removals.isEmpty());
    // A takes in each case's B and may compact again: every case is carried
    // this compaction, as A's copy held it.
    QTemporaryDir compacted;
    copyWhole(a.folder(), compacted.path());

    QList<DeliveryCase> cases;
    for (const QList<CompactionPart>& order : everyDeliveryOrder()) {
        cases.append({order, false});
        cases.append({order, true});
    }
    const QMap<QString, QString> expected{{renamed.id, QStringLiteral("Final")},
                                          {edited.id, QStringLiteral("Edited on B")},
                                          {untouched.id, untouched.name}};
    for (const DeliveryCase& c : std::as_const(cases)) {
        SCOPED_TRACE(deliveryCaseName(c));
        FolderHome b(clock, anotherDeviceId());
        carryDevice(before.path(), b.folder(), kCompactingHome);
        b.join();
        ASSERT_EQ(b.liveTexts(), fetched);
        carryPaths(compacted.path(), b.folder(), compaction.others);
        bool editedOnB = false;
        for (const CompactionPart part : c.order) {
            SCOPED_TRACE(std::string("after the ") + compactionPartName(part));
            carryPaths(compacted.path(), b.folder(), pathsOf(compaction, part));
            if (c.relaunched)
                b.relaunch();
            b.syncNow();
            // None flagged to go up again but the one B's user renamed.
            const QStringList flagged = b.library->pendingContentUploadIds();
            EXPECT_TRUE(flagged.isEmpty() || flagged == QStringList{edited.id}) << flagged.join(u' ').toStdString();
            // B's user renames a text while the compaction is half here.
            if (!editedOnB) {
                editedOnB = true;
                b.changeLibrary([&](CustomTextStore& library) { library.rename(edited.id, "Edited on B"); });
            }
        }
        EXPECT_EQ(b.library->pendingContentUploadIds(), QStringList());
        EXPECT_EQ(b.liveTexts(), expected);

        carryDevice(b.folder(), a.folder(), b.deviceId);
        a.syncNow();
        EXPECT_EQ(a.liveTexts(), expected);
    }

    // A computer that joins once every B's files are in: B's renames of the
    // same text all led to the same name.
    FolderHome joined(clock, anotherDeviceId());
    copyWhole(a.folder(), joined.folder());
    joined.join();
    EXPECT_EQ(joined.liveTexts(), expected);
}

}  // namespace
}  // namespace tavlo::test
