// What stops this computer from sending or fetching texts is shown where sync
// is shown, naming the folder at fault and what to do, and sync goes on once
// the cause is gone: nothing this computer failed to copy is taken for a
// text still on its way, and nothing it failed to send is forgotten.
#include "TextSyncHomes.h"

#include "platform/AppPaths.h"

#include <sys/stat.h>

namespace tavlo::test {
namespace {

using cloud::SyncStatus;

const QString kStopsA = QStringLiteral("5a5a5a5a-0000-4000-8000-0000000000c1");
const QString kStopsB = QStringLiteral("5b5b5b5b-0000-4000-8000-0000000000c2");

// "synced", or the error shown.
QString shown(const TextHome& home)
{
    const SyncStatus status = home.service->status();
    if (status.is(SyncStatus::Case::idle))
        return QStringLiteral("synced");
    return status.is(SyncStatus::Case::error) ? status.errorText() : QStringLiteral("neither synced nor an error");
}

// Where texts wait on their way, as the app has it under TAVLO_HOME: left
// open to every account of the computer (a careless chmod, a restored copy),
// which the app rightly refuses to use.
QString openTheTemporaryFolderToAll()
{
    const std::optional<QString> made = AppPaths::privateTempDir();
    EXPECT_TRUE(made);
    const QString folder = AppPaths::home() + QStringLiteral("/tmp");
    EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    EXPECT_FALSE(AppPaths::privateTempDir()) << "the folder open to all is still used";
    return folder;
}

TEST(SyncStopsShown, ARefusedTemporaryFolderShowsOnBothComputersAndTextsTravelOnceItIsMended)
{
    ManualClock clock;
    QTemporaryDir root;
    TextHome a(clock, root.path(), kStopsA);
    TextHome b(clock, root.path(), kStopsB);
    a.joinFolder();
    deliver(a, b);
    b.joinFolder();
    const CustomText meadow = a.add(QStringLiteral("Meadow"), QStringLiteral("meadow"));
    a.letTheKickSend();
    ASSERT_EQ(shown(a), QStringLiteral("synced"));

    const QString temporary = openTheTemporaryFolderToAll();
    // B cannot copy A's text out of the folder: it says so, and takes none.
    deliver(a, b);
    b.syncNow();
    EXPECT_TRUE(shown(b).contains(temporary)) << qPrintable(shown(b));
    EXPECT_EQ(b.state(meadow.id), QStringLiteral("missing"));
    // A cannot pack a new text to send: it says so, even for the send its
    // change kicked off.
    const CustomText harbour = a.add(QStringLiteral("Harbour"), QStringLiteral("harbour"));
    a.letTheKickSend();
    EXPECT_TRUE(shown(a).contains(temporary)) << qPrintable(shown(a));
    // Each Sync Now tries again, and says so again while the cause stays.
    a.syncNow();
    deliver(a, b);
    b.syncNow();
    EXPECT_TRUE(shown(a).contains(temporary)) << qPrintable(shown(a));
    EXPECT_TRUE(shown(b).contains(temporary)) << qPrintable(shown(b));
    EXPECT_EQ(b.state(harbour.id), QStringLiteral("missing"));

    // The folder mended, as the message says: the next Sync Now of each
    // sends and fetches what waited.
    ASSERT_EQ(::chmod(QFile::encodeName(temporary).constData(), 0700), 0);
    a.syncNow();
    EXPECT_EQ(shown(a), QStringLiteral("synced"));
    deliver(a, b);
    b.syncNow();
    EXPECT_EQ(shown(b), QStringLiteral("synced"));
    EXPECT_EQ(b.state(meadow.id), QStringLiteral("Meadow | meadow"));
    EXPECT_EQ(b.state(harbour.id), QStringLiteral("Harbour | harbour"));
}

}  // namespace
}  // namespace tavlo::test
