// Values in a neighbour's line that no writer could have written: a claim to
// have seen more of a device than it ever wrote, a time outside the calendar,
// a field that cannot be read. The claim decides nothing, a bad value
// refuses its line; what other computers wrote is still given to every
// reader.
#include "platform/HandWrittenFolder.h"

#include "support/LogCapture.h"

#include <limits>

namespace tavlo::test {
namespace {

using cloud::Record;

const QString kBadReader = QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000b1");
const QString kBadWriter = QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000b2");
const QString kBadNeighbour = QStringLiteral("0c0c0c0c-0000-4000-8000-0000000000b3");
const QString kBadJoiner = QStringLiteral("0d0d0d0d-0000-4000-8000-0000000000b4");

QByteArray seenOf(const QString& device, const QByteArray& seq)
{
    return "{\"" + device.toLatin1() + "\":" + seq + '}';
}

QStringList folderWarnings(const LogCapture& log)
{
    QStringList warnings;
    for (const auto& line : log.lines(QStringLiteral("com.tavlo.FolderCloudDatabase"))) {
        if (line.type == QtWarningMsg)
            warnings.append(line.message);
    }
    return warnings;
}

// B saves x and edits it after a neighbour's line of x claims to have seen
// far more of B than B ever wrote. What a writer claims to have seen decides
// nothing: a reader that had x before and one that joins afterwards both
// end with B's edit, the neighbour's older line holds nothing back, and no
// claim is worth a warning.
TEST(FolderBadValuesRefused, AClaimToHaveSeenWhatNoDeviceWroteNeverHidesAnotherComputersEdit)
{
    for (const char* claim : {"999999999999999", "1000", "1000000000000000", "9223372036854775807"}) {
        SCOPED_TRACE(claim);
        HandWrittenFolder folder;
        auto writer = folder.database(kBadWriter);
        auto reader = folder.database(kBadReader);
        ASSERT_EQ(folder.modify(*writer, {HandWrittenFolder::record("x", 1)}).savedRecords.size(), 1);
        const auto before = folder.fetchAll(*reader);
        ASSERT_EQ(before.currentValues(), QStringList{"x=1"});

        folder.writeSegment(kBadNeighbour, 1,
                            {saveLine("x", 99, seenOf(kBadWriter, claim)), saveLine("neighbours-own", 5)});
        // B edits what its fetch gives it.
        std::optional<Record> x = folder.fetchRecord(*writer, "x");
        ASSERT_TRUE(x);
        x->setField("n", qint64(2));
        ASSERT_EQ(folder.modify(*writer, {*x}).savedRecords.size(), 1);

        const QStringList expected{"neighbours-own=5", "x=2"};
        LogCapture log;
        EXPECT_EQ(folder.fetchAll(*folder.database(kBadJoiner)).currentValues(), expected) << "a computer joining now";
        EXPECT_EQ(folderWarnings(log), QStringList());
        EXPECT_EQ(folder.fetchAll(*reader, before.token).currentValues(), expected) << "the computer that had x before";
    }
}

// A faster computer's line names a segment of B this copy has not been
// given yet: nothing waits for it, and every reader ends with the newest
// version whichever file arrives first.
TEST(FolderBadValuesRefused, ALineNamingWhatHasNotArrivedYetIsTakenAtOnce)
{
    HandWrittenFolder folder;
    auto writer = folder.database(kBadWriter);
    Record x = folder.modify(*writer, {HandWrittenFolder::record("x", 1)}).savedRecords.value(0);
    x.setField("n", qint64(2));
    ASSERT_EQ(folder.modify(*writer, {x}).savedRecords.size(), 1);
    auto neighbour = folder.database(kBadNeighbour);
    std::optional<Record> edited = folder.fetchRecord(*neighbour, "x");
    ASSERT_TRUE(edited);
    edited->setField("n", qint64(3));
    ASSERT_EQ(folder.modify(*neighbour, {*edited}).savedRecords.size(), 1);

    // This copy has the neighbour's edit but not B's second segment yet.
    const QString second = folder.segmentPath(kBadWriter, 2);
    QFile file(second);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray secondBytes = file.readAll();
    file.close();
    ASSERT_TRUE(QFile::remove(second));

    auto reader = folder.database(kBadReader);
    auto first = folder.fetchAll(*reader);
    EXPECT_EQ(first.currentValues(), QStringList{"x=3"});
    HandWrittenFolder::writeFile(second, secondBytes);
    EXPECT_EQ(folder.fetchAll(*reader, first.token).currentValues(), QStringList{"x=3"});
    EXPECT_EQ(folder.fetchAll(*folder.database(kBadJoiner)).currentValues(), QStringList{"x=3"});
}

// Times are milliseconds of years 1 to 9999, as a date field keeps them, and a
// line's stamp is no later than the start of 9999, the latest a clock of ours
// gives. A line outside is refused with a log line; one at the edge is taken,
// and an edit of it is still taken by every reader.
TEST(FolderBadValuesRefused, TimesOutsideTheCalendarAreRefusedAndEditsAtItsEdgeStayReadable)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kLastOf9999 = 253'402'300'799'999;
    constexpr qint64 kFirstOfYear1 = -62'135'596'800'000;
    const struct {
        const char* name;
        qint64 createdAt;
        qint64 modifiedAt;
        bool taken;
    } cases[] = {
        {"modified at the highest 64-bit integer", 1, kMax, false},
        {"modified at the lowest 64-bit integer", 1, kMin, false},
        {"created at the lowest 64-bit integer", kMin, 1, false},
        {"modified in the year 10000", 1, kLastOf9999 + 1, false},
        {"created before the year 1", kFirstOfYear1 - 1, 1, false},
        {"modified at the last moment of 9999", 1, kLastOf9999, false},
        {"modified just past the start of 9999", 1, cloud::kLatestClockStamp + 1, false},
        {"modified at the start of 9999", 1, cloud::kLatestClockStamp, true},
        {"created at the first moment of the year 1", kFirstOfYear1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandWrittenFolder folder;
        LogCapture log;
        folder.writeSegment(kBadNeighbour, 1, {saveLine("x", 7, "{}", c.createdAt, c.modifiedAt), saveLine("y", 8)});
        auto reader = folder.database(kBadReader);
        QStringList fetched = folder.fetchAll(*reader).changes;
        EXPECT_EQ(fetched, c.taken ? QStringList({"x=7", "y=8"}) : QStringList{"y=8"});
        EXPECT_EQ(folderWarnings(log).size(), c.taken ? 0 : 1) << folderWarnings(log).join(u'|').toStdString();

        // The reader edits x as it was given, or makes it when it was not.
        Record x = folder.fetchRecord(*reader, "x").value_or(HandWrittenFolder::record("x", 0));
        x.setField("n", qint64(70));
        ASSERT_EQ(folder.modify(*reader, {x}).savedRecords.size(), 1);
        // No change is stamped later than the start of 9999: an edit of a
        // version stamped there ties with it, and the greater device wins.
        const bool editWins = c.modifiedAt != cloud::kLatestClockStamp || QString(kBadReader) > QString(kBadNeighbour);
        fetched = folder.fetchAll(*folder.database(kBadJoiner)).currentValues();
        fetched.sort();
        EXPECT_EQ(fetched, QStringList({editWins ? "x=70" : "x=7", "y=8"}));
        // And deletes it again.
        ASSERT_EQ(folder.modify(*reader, {}, {x.id}).deletedRecordIDs.size(), 1);
        fetched = folder.fetchAll(*folder.database(kBadJoiner)).changes;
        fetched.sort();
        EXPECT_EQ(fetched, QStringList({"-x", "y=8"}));
    }
}

// A field no reader can take (a number past 64 bits, a date that is not a
// whole number, bytes that are not base64, a kind of value it does not know,
// an asset named by no hash) refuses its line when the line is first read:
// every other record, of that device and of the others, is still given.
TEST(FolderBadValuesRefused, AFieldNoReaderCanTakeRefusesItsLineAndNothingElse)
{
    const struct {
        const char* name;
        QByteArray field;
    } cases[] = {
        {"an integer past 64 bits", "[\"n\",{\"i\":\"99999999999999999999\"}]"},
        {"a date with a fraction", "[\"when\",{\"t\":1.5}]"},
        {"bytes that are not base64", "[\"b\",{\"b\":\"@@@\"}]"},
        {"a kind of value not known", "[\"z\",{\"z\":1}]"},
        {"a pair of three", "[\"n\",{\"i\":\"1\"},3]"},
        {"an asset named by no hash", "[\"a\",{\"a\":{\"sha256\":\"../../etc\",\"size\":3}}]"},
        {"an asset of a negative size", "[\"a\",{\"a\":{\"sha256\":\"" + QByteArray(64, 'a') + "\",\"size\":-1}}]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandWrittenFolder folder;
        auto writer = folder.database(kBadWriter);
        ASSERT_EQ(folder.modify(*writer, {HandWrittenFolder::record("from-b", 1)}).savedRecords.size(), 1);
        QByteArray bad = saveLine("bad", 1);
        bad.insert(bad.lastIndexOf("]]") + 1, "," + c.field);
        LogCapture log;
        folder.writeSegment(kBadNeighbour, 1, {saveLine("before", 1), bad, saveLine("after", 2)});
        folder.writeSegment(kBadNeighbour, 2, {saveLine("later", 3)});
        QStringList fetched = folder.fetchAll(*folder.database(kBadReader)).changes;
        fetched.sort();
        EXPECT_EQ(fetched, QStringList({"after=2", "before=1", "from-b=1", "later=3"}));
        const QStringList warnings = folderWarnings(log);
        ASSERT_EQ(warnings.size(), 1) << warnings.join(u'|').toStdString();
        EXPECT_TRUE(warnings[0].startsWith("Skipped a malformed line")) << warnings[0].toStdString();
    }
}

}  // namespace
}  // namespace tavlo::test
