// Nothing but the user switches sync off. A launch whose saved engine state
// belongs to another folder than the one chosen (a kill right after the
// folder was chosen again) starts afresh for the chosen folder with sync
// left on, and what it had to send still reaches the others.
#include "FolderHomes.h"
#include "SyncComputer.h"

#include "settings/SettingDeclarations.h"

#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

using Case = cloud::SyncStatus::Case;

struct FolderMoveHomes {
    ManualClock clock;
    FolderHome a{clock, QStringLiteral("0a0a0a0a-0000-4000-8000-00000000000a")};
    FolderHome b{clock, QStringLiteral("0b0b0b0b-0000-4000-8000-00000000000b")};
    QTemporaryDir elsewhere;

    void carry(FolderHome& from, FolderHome& to) { carrySyncFiles(from.folder(), to.folder()); }

    // B moves its sync to a folder of its own, and back into the shared one
    // the way a kill leaves it: the choice written, the old folder's engine
    // state still on disk, the switch on.
    void bMovesAwayAndIsKilledComingBack(const std::function<void()>& whileAway)
    {
        b.sessions->disable();
        b.texts->disable();
        FolderHome::settle();
        ASSERT_EQ(b.container->chooseFolder(elsewhere.path()), std::nullopt);
        b.switchOn();
        ASSERT_TRUE(b.sessions->status().is(Case::idle));
        whileAway();
        b.sessions->disable();
        b.texts->disable();
        FolderHome::settle();
        Setting::set(Setting::cloudSyncFolder, b.folder(), b.defaults);
        Setting::set(Setting::cloudSyncEnabled, true, b.defaults);
        b.relaunch();
    }
};

}  // namespace

TEST(SyncNeverOffUnseen, ALaunchOverAnotherFoldersStateKeepsSyncOnAndSendsWhatItOwes)
{
    FolderMoveHomes w;
    w.a.join();
    const QUuid kept = w.a.typeSession().id;
    w.carry(w.a, w.b);
    w.b.join();
    const QUuid typed = w.b.typeSession().id;
    w.b.changeLibrary([](CustomTextStore& library) {
        library.commitImport(CustomTextStore::prepareTextImport(QStringLiteral("Shared"),
                                                                QStringLiteral("harbour ").repeated(60).trimmed()));
    });
    w.carry(w.b, w.a);
    w.a.syncNow();
    ASSERT_TRUE(w.a.sessionIds().contains(typed));
    ASSERT_EQ(w.a.liveTexts().size(), 1);

    // Away, B deletes the session and the text: only the other folder hears.
    w.bMovesAwayAndIsKilledComingBack([&] {
        w.b.deleteSession(typed);
        w.b.changeLibrary([](CustomTextStore& library) { library.deleteText(library.entries().first().id); });
    });

    EXPECT_TRUE(Setting::value(Setting::cloudSyncEnabled, w.b.defaults)) << "the launch switched sync off";
    EXPECT_TRUE(w.b.sessions->status().is(Case::idle)) << qPrintable(w.b.sessions->status().errorText());
    EXPECT_TRUE(w.b.texts->status().is(Case::idle));
    w.b.letTheKickSend();
    w.carry(w.b, w.a);
    w.a.syncNow();
    EXPECT_FALSE(w.a.sessionIds().contains(typed));
    EXPECT_TRUE(w.a.sessionIds().contains(kept));
    EXPECT_TRUE(w.a.liveTexts().isEmpty());
    // And B still hears of A's next change.
    const QUuid later = w.a.typeSession().id;
    w.carry(w.a, w.b);
    w.b.syncNow();
    EXPECT_TRUE(w.b.sessionIds().contains(later));
    EXPECT_FALSE(w.b.sessionIds().contains(typed));
}

}  // namespace tavlo::test
