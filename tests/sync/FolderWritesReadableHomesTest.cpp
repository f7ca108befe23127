// A computer whose own folder in the sync folder holds a stray file with the
// highest number a reader takes: its sessions are not reported as gone up
// while no other computer could read them; the user is told, and once the
// file is gone they reach the other computer.
#include "FolderHomes.h"

#include "platform/cloud/CloudErrorJudgement.h"

#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

const QString kReadableHomeA = QStringLiteral("1a1a1a1a-0000-4000-8000-0000000000c1");
const QString kReadableHomeB = QStringLiteral("1b1b1b1b-0000-4000-8000-0000000000c2");

TEST(FolderWritesReadable, AStrayHighestNumberedFileStopsTheSendsOfAHomeAndSaysSoUntilItIsGone)
{
    ManualClock clock{1'700'000'000.0};
    FolderHome b(clock, kReadableHomeB);
    b.join();
    FolderHome a(clock, kReadableHomeA);
    copyWhole(b.folder(), a.folder());
    a.join();
    const QUuid first = a.typeSession().id;
    ASSERT_EQ(a.linkedCount(), 1);

    const QString own = a.folder() + "/zones/" + a.sessions->zoneID().zoneName + "/devices/" + kReadableHomeA;
    const QString stray = own + "/999999999999999.jsonl";
    {
        QFile file(stray);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("{\"end\":0}\n") > 0);
    }
    const QUuid second = a.typeSession().id;
    a.syncNow();
    EXPECT_EQ(a.linkedCount(), 1) << "a session is shown as gone up that no reader takes";
    EXPECT_EQ(a.sessions->status().errorText(),
              cloud::userMessage(cloud::CloudError::make(cloud::CloudError::permissionFailure)));
    carryDevice(a.folder(), b.folder(), kReadableHomeA);
    b.syncNow();
    EXPECT_EQ(b.sessionIds(), (QSet<QUuid>{first}));

    // The stray file removed: after a relaunch the second session goes up
    // and reaches B.
    ASSERT_TRUE(QFile::remove(stray));
    a.relaunch();
    a.syncNow();
    EXPECT_EQ(a.linkedCount(), 2);
    carryDevice(a.folder(), b.folder(), kReadableHomeA);
    b.syncNow();
    EXPECT_EQ(b.sessionIds(), (QSet<QUuid>{first, second}));
    EXPECT_TRUE(a.sessions->status().errorText().isEmpty());
}

}  // namespace
}  // namespace tavlo::test
