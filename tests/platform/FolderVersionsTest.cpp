// The folder keeps versions and the order picks among them: no claim of
// what a writer had seen makes a reader wait for files that may never come,
// no gap in a device's files hides the files after it, and no save is
// refused for what this copy of the folder holds or lacks.
#include "platform/HandWrittenFolder.h"

#include <QCryptographicHash>
#include <QDirIterator>

namespace tavlo::test {
namespace {

using cloud::Record;

const QString kVersionsReader = QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000e1");
const QString kVersionsA = QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000e2");
const QString kVersionsB = QStringLiteral("0c0c0c0c-0000-4000-8000-0000000000e3");
const QString kVersionsJoiner = QStringLiteral("0d0d0d0d-0000-4000-8000-0000000000e4");

QByteArray claimOf(const QString& device, qint64 seq)
{
    return "{\"" + device.toLatin1() + "\":" + QByteArray::number(seq) + '}';
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// A copy of the zone made again after A's copy lost it: A's files there
// stop at 2, while B, offline meanwhile, wrote a deletion claiming to have
// seen A's third file of the zone before. Every file of B's, that one and
// the later ones, is taken at once by a reader that had the zone before
// and by one that joins.
TEST(SeenNeverWaits, AClaimOfFilesThatNeverComeHoldsNothingBack)
{
    HandWrittenFolder folder;
    folder.writeSegment(kVersionsA, 1, {saveLine("x", 1, "{}", 1, 100)});
    auto reader = folder.database(kVersionsReader);
    const auto before = folder.fetchAll(*reader);
    ASSERT_EQ(before.currentValues(), QStringList{"x=1"});

    folder.writeSegment(kVersionsA, 2, {saveLine("a2", 2, "{}", 1, 200)});
    folder.writeSegment(kVersionsB, 1, {deleteLine("x", claimOf(kVersionsA, 3), 300)});
    folder.writeSegment(kVersionsB, 2, {saveLine("b2", 3, claimOf(kVersionsA, 3), 1, 400)});

    const QStringList expected{"-x", "a2=2", "b2=3"};
    EXPECT_EQ(sorted(folder.fetchAll(*reader, before.token).currentValues()), expected)
        << "the computer that had x before";
    EXPECT_EQ(sorted(folder.fetchAll(*folder.database(kVersionsJoiner)).currentValues()), expected)
        << "a computer joining now";
}

// B's first file is gone from this copy (an older copy put back, a
// compaction's removal carried before its snapshot) while its second is
// here: the second is taken now, the first once it is back, and a reader
// built afresh from the files gives what one built step by step gives.
TEST(SeenNeverWaits, AGapInADevicesFilesHidesNoFileAfterIt)
{
    HandWrittenFolder folder;
    folder.writeSegment(kVersionsB, 2, {saveLine("b2", 2, "{}", 1, 200)});
    auto stepwise = folder.database(kVersionsReader);
    const auto first = folder.fetchAll(*stepwise);
    EXPECT_EQ(first.currentValues(), QStringList{"b2=2"});

    folder.writeSegment(kVersionsB, 1, {saveLine("b1", 1, "{}", 1, 100)});
    EXPECT_EQ(folder.fetchAll(*stepwise, first.token).currentValues(), QStringList{"b1=1"});
    EXPECT_EQ(sorted(folder.fetchAll(*folder.database(kVersionsJoiner)).currentValues()),
              (QStringList{"b1=1", "b2=2"}));
}

// B saves on a version of x that A's later save has replaced, and on one
// whose newer version's words have not arrived whole in B's copy, and on a
// tag the folder never held: each save goes in, and every reader ends with
// the version the order picks.
TEST(SaveNeverRefused, ASaveOnAnyBaseGoesInAndTheOrderPicks)
{
    HandWrittenFolder folder;
    auto a = folder.database(kVersionsA);
    auto b = folder.database(kVersionsB);
    const Record first = folder.modify(*a, {HandWrittenFolder::record("x", 1)}).savedRecords.value(0);

    // A's newer version names an asset that has not arrived whole here.
    QTemporaryDir sources;
    const QString source = sources.filePath(QStringLiteral("words"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("newer words");
    }
    Record second = first;
    second.setField(QStringLiteral("n"), qint64(2));
    second.setField(QStringLiteral("words"), cloud::Asset{source});
    folder.clock.advance(1);
    ASSERT_EQ(folder.modify(*a, {second}).savedRecords.size(), 1);
    const QString asset =
        folder.deviceFolder(kVersionsA) + QStringLiteral("/assets/")
        + QString::fromLatin1(QCryptographicHash::hash("newer words", QCryptographicHash::Sha256).toHex());
    ASSERT_TRUE(QFile::remove(asset));

    // B's save on the first version, stale twice over.
    Record fromB = first;
    fromB.setField(QStringLiteral("n"), qint64(3));
    folder.clock.advance(1);
    const auto stale = folder.modify(*b, {fromB});
    EXPECT_EQ(stale.savedRecords.size(), 1);
    EXPECT_TRUE(stale.failedSaves.isEmpty()) << (stale.failedSaves.isEmpty() ? 0 : stale.failedSaves[0].error.code);

    // A save naming a tag the folder never held.
    Record unknown = HandWrittenFolder::record("y", 4);
    unknown.changeTag = QStringLiteral("a tag of another folder");
    const auto untagged = folder.modify(*b, {unknown});
    EXPECT_EQ(untagged.savedRecords.size(), 1);
    EXPECT_TRUE(untagged.failedSaves.isEmpty());

    // B's save is stamped after every version of x held here: it wins.
    EXPECT_EQ(sorted(folder.fetchAll(*folder.database(kVersionsJoiner)).currentValues()), (QStringList{"x=3", "y=4"}));
}

// A deletion wins over every save, whichever came first into the folder and
// whatever the saving copy held: the save still goes in, and every reader
// ends with the record deleted.
TEST(SaveNeverRefused, ASaveMeetingADeletionGoesInAndTheDeletionWins)
{
    HandWrittenFolder folder;
    auto a = folder.database(kVersionsA);
    auto b = folder.database(kVersionsB);
    const Record x = folder.modify(*a, {HandWrittenFolder::record("x", 1)}).savedRecords.value(0);
    ASSERT_EQ(folder.modify(*a, {}, {x.id}).deletedRecordIDs.size(), 1);
    Record edited = x;
    edited.setField(QStringLiteral("n"), qint64(2));
    const auto saved = folder.modify(*b, {edited});
    EXPECT_EQ(saved.savedRecords.size(), 1);
    EXPECT_TRUE(saved.failedSaves.isEmpty());
    EXPECT_EQ(folder.fetchAll(*folder.database(kVersionsJoiner)).currentValues(), QStringList{"-x"});
}

}  // namespace
}  // namespace tavlo::test
