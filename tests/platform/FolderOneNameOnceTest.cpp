// A segment that names one record twice (a save and a delete of it in one
// call, or another version's writer): the order settles the two lines as it
// settles any two versions, whatever their place in the file.
#include "platform/HandWrittenFolder.h"

namespace tavlo::test {
namespace {

const QString kTwiceReader = QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000a2");
const QString kTwiceWriter = QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000a3");
const QString kTwiceJoiner = QStringLiteral("0d0d0d0d-0000-4000-8000-0000000000a4");

TEST(FolderOneNameOnce, TwoLinesOfARecordInOneFileAreSettledByTheOrder)
{
    const QByteArray seenFirst = "{}";
    const struct {
        const char* name;
        QList<QByteArray> lines;
        QString expected;
    } cases[] = {
        {"save, then a later save", {saveLine("x", 2, seenFirst, 1, 2), saveLine("x", 3, seenFirst, 1, 3)}, "x=3"},
        {"a later save, then an earlier one",
         {saveLine("x", 3, seenFirst, 1, 3), saveLine("x", 2, seenFirst, 1, 2)},
         "x=3"},
        {"save, then delete", {saveLine("x", 2, seenFirst), deleteLine("x", seenFirst, 2)}, "-x"},
        {"delete, then a later save: the deletion wins for good",
         {deleteLine("x", seenFirst), saveLine("x", 3, seenFirst, 1, 2)},
         "-x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandWrittenFolder folder;
        folder.writeSegment(kTwiceWriter, 1, {saveLine("x", 1), saveLine("other", 1)});
        auto reader = folder.database(kTwiceReader);
        const auto before = folder.fetchAll(*reader);
        ASSERT_EQ(before.currentValues(), QStringList({"other=1", "x=1"}));

        folder.writeSegment(kTwiceWriter, 2, c.lines);
        EXPECT_EQ(folder.fetchAll(*reader, before.token).currentValues(), QStringList{c.expected})
            << "the computer that had x before";
        EXPECT_EQ(folder.fetchAll(*folder.database(kTwiceJoiner)).currentValues(), QStringList({"other=1", c.expected}))
            << "a computer joining now";
        // One record to a page gives the same.
        EXPECT_EQ(folder.fetchAll(*folder.database(kTwiceJoiner), std::nullopt, 1).currentValues(),
                  QStringList({"other=1", c.expected}));
    }
}

// A save and a delete of one record in one call: every computer, the one
// that wrote it too, takes the record as deleted.
TEST(FolderOneNameOnce, ASaveAndADeleteOfOneRecordInOneCallLeaveItDeleted)
{
    HandWrittenFolder folder;
    auto writer = folder.database(kTwiceWriter);
    auto reader = folder.database(kTwiceReader);
    const cloud::Record x = folder.modify(*writer, {HandWrittenFolder::record("x", 1)}).savedRecords.value(0);
    const auto before = folder.fetchAll(*reader);
    ASSERT_EQ(before.changes, QStringList{"x=1"});

    cloud::Record edited = x;
    edited.setField("n", qint64(2));
    const auto both = folder.modify(*writer, {edited}, {x.id});
    ASSERT_EQ(both.savedRecords.size(), 1);
    ASSERT_EQ(both.deletedRecordIDs.size(), 1);

    EXPECT_EQ(folder.fetchAll(*reader, before.token).currentValues(), QStringList{"-x"});
    EXPECT_EQ(folder.fetchAll(*folder.database(kTwiceJoiner)).currentValues(), QStringList{"-x"});
    // A save on the edit it was told of goes in, and the deletion still wins.
    const auto onSaved = await(writer->modifyRecords({both.savedRecords.value(0)}, {}));
    ASSERT_TRUE(onSaved.ok());
    EXPECT_EQ(onSaved.value->savedRecords.size(), 1);
    EXPECT_EQ(folder.fetchAll(*folder.database(kTwiceJoiner)).currentValues(), QStringList{"-x"});
}

}  // namespace
}  // namespace tavlo::test
