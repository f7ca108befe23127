// A change is stamped after every version its computer held of the record,
// and no stamp taken in leaves it without room: a line stamped past what any
// clock of ours gives is refused with one log line, and a version held once
// counts after its file went. In every copy that holds them, the change is
// then the record's value.
#include "platform/HandWrittenFolder.h"
#include "support/LogCapture.h"

namespace tavlo::test {
namespace {

const QString kStampsReader = QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000f1");
const QString kStampsWriter = QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000f2");
// Greater than the writer's id: at one stamp, its version would win.
const QString kStampsNeighbour = QStringLiteral("ffffffff-0000-4000-8000-0000000000f3");

QStringList stampRefusals(const LogCapture& log)
{
    QStringList lines;
    for (const LogCapture::Line& line : log.lines(QStringLiteral("com.tavlo.FolderCloudDatabase"))) {
        if (line.message.contains(QLatin1String("stamped past")))
            lines.append(line.message);
    }
    return lines;
}

TEST(StampsNeverRunOut, ALineStampedPastEveryClockIsRefusedAndLaterChangesWin)
{
    const struct {
        const char* name;
        qint64 stamp;
    } cases[] = {
        {"the calendar's last moment", cloud::kLatestStamp},
        {"just past the latest a clock gives", cloud::kLatestClockStamp + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandWrittenFolder folder;
        auto writer = folder.database(kStampsWriter);
        folder.modify(*writer, {HandWrittenFolder::record(QStringLiteral("x"), 1)});
        folder.writeSegment(kStampsNeighbour, 1, {saveLine(QStringLiteral("x"), 99, "{}", 1, c.stamp)});

        LogCapture log;
        // Two renames after it, each a change the user made later.
        for (const qint64 n : {2, 3}) {
            folder.clock.advance(1);
            auto saved = folder.fetchRecord(*writer, QStringLiteral("x"));
            ASSERT_TRUE(saved.has_value());
            saved->setField(QStringLiteral("n"), n);
            folder.modify(*writer, {*saved});
        }
        auto reader = folder.database(kStampsReader);
        const auto fetched = folder.fetchAll(*reader);
        EXPECT_EQ(fetched.current.value(QStringLiteral("x")), QStringLiteral("x=3"));
        EXPECT_FALSE(fetched.changes.contains(QStringLiteral("x=99")));
        // One line per database that read it, once.
        EXPECT_EQ(stampRefusals(log).size(), 2) << stampRefusals(log).join(u'\n').toStdString();
    }
}

TEST(StampsNeverRunOut, AChangeSortsAfterAVersionHeldWhoseFileHasGone)
{
    HandWrittenFolder folder;
    // A neighbour whose clock is a day ahead wrote x; the writer takes it in.
    const qint64 dayAhead = qint64(folder.clock.now() * 1000) + 86'400'000;
    folder.writeSegment(kStampsNeighbour, 1, {saveLine(QStringLiteral("x"), 1, "{}", 1, dayAhead)});
    auto writer = folder.database(kStampsWriter);
    auto held = folder.fetchRecord(*writer, QStringLiteral("x"));
    ASSERT_TRUE(held.has_value());
    // The neighbour retires, its folder removed in this copy; then the user
    // changes x here.
    const QString neighbourFolder = folder.deviceFolder(kStampsNeighbour);
    QTemporaryDir kept;
    ASSERT_TRUE(QFile::copy(neighbourFolder + QStringLiteral("/1.jsonl"), kept.filePath(QStringLiteral("1.jsonl"))));
    ASSERT_TRUE(QDir(neighbourFolder).removeRecursively());
    ASSERT_TRUE(folder.fetchAll(*writer).ok);
    held->setField(QStringLiteral("n"), 2);
    held->changeTag.clear();
    folder.modify(*writer, {*held});

    // A copy where the neighbour's file is still there.
    ASSERT_TRUE(QDir().mkpath(neighbourFolder));
    ASSERT_TRUE(QFile::copy(kept.filePath(QStringLiteral("1.jsonl")), neighbourFolder + QStringLiteral("/1.jsonl")));
    auto reader = folder.database(kStampsReader);
    EXPECT_EQ(folder.fetchAll(*reader).current.value(QStringLiteral("x")), QStringLiteral("x=2"));
}

}  // namespace
}  // namespace tavlo::test
