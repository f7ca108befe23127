// A retired computer's folder is removed while a reader pages through what
// it had read of it: the pages go on past the files that can never come.
#include "platform/HandWrittenFolder.h"

#include <QDir>

namespace tavlo::test {
namespace {

const QString kPagedReader = QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000a1");
const QString kPagedStaying = QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000a2");
const QString kPagedRetired = QStringLiteral("0f0f0f0f-0000-4000-8000-0000000000a3");

TEST(RetiredComputerNotWaitedFor, PagesGoOnPastTheFilesOfAFolderRemovedWhileTheyWereGiven)
{
    HandWrittenFolder folder;
    auto staying = folder.database(kPagedStaying);
    auto retired = folder.database(kPagedRetired);
    for (int i = 1; i <= 2; ++i) {
        folder.modify(*staying, {HandWrittenFolder::record(QStringLiteral("s%1").arg(i), i)});
        folder.modify(*retired, {HandWrittenFolder::record(QStringLiteral("r%1").arg(i), i)});
    }
    auto reader = folder.database(kPagedReader);
    const auto first = await(reader->fetchZoneChanges(kHandWrittenZone, std::nullopt, 1));
    ASSERT_TRUE(first.ok() && first.value->moreComing);
    ASSERT_TRUE(QDir(folder.deviceFolder(kPagedRetired)).removeRecursively());

    const auto rest = folder.fetchAll(*reader, first.value->token, 1);
    EXPECT_TRUE(rest.ok);
    EXPECT_EQ(rest.changes, QStringList{"s2=2"});
    folder.modify(*staying, {HandWrittenFolder::record(QStringLiteral("s3"), 3)});
    EXPECT_EQ(folder.fetchAll(*reader, rest.token).changes, QStringList{"s3=3"});
}

}  // namespace
}  // namespace tavlo::test
