// What an engine saved belongs to the folder it was saved for. The app
// stopped after the user chose another folder and before it saved the state
// of the new one: at the next launch the engine over the chosen folder
// starts afresh for it and sees no switch of account, and its changes still
// to send go there.
#include "platform/SyncEngineTestSupport.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/cloud/FolderCloudContainer.h"

#include <QTemporaryDir>

namespace tavlo::test {
namespace {

const QString kUnseenDevice = QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000c9");

bool sawAccountChange(const RecordingDelegate& delegate)
{
    return std::any_of(delegate.events.cbegin(), delegate.events.cend(),
                       [](const cloud::Event& event) { return std::holds_alternative<cloud::AccountChange>(event); });
}

TEST(SyncNeverOffUnseen, AStateSavedForAnotherFolderStartsAfreshWithNoAccountSwitch)
{
    QTemporaryDir home;
    ManualClock clock{1'700'000'000.0};
    UserDefaults defaults;
    cloud::FolderCloudContainer container(defaults, clock, kUnseenDevice, cloud::FolderIo::standard(),
                                          home.filePath(QStringLiteral("own-files.json")));
    const QString first = home.filePath(QStringLiteral("sync"));
    const QString second = home.filePath(QStringLiteral("f1"));
    ASSERT_TRUE(QDir().mkpath(first) && QDir().mkpath(second));

    // Synced with the first folder, then with the second; a change waits.
    ASSERT_EQ(container.chooseFolder(first), std::nullopt);
    RecordingDelegate before;
    {
        cloud::SyncEngine engine({container.privateDatabase(), std::nullopt, &before, false, &clock});
        engine.state().add({cloud::PendingDatabaseChange::saveZone(kEngineZone)});
        ASSERT_EQ(await(engine.sendChanges()), std::nullopt);
        ASSERT_EQ(await(engine.fetchChanges()), std::nullopt);
    }
    ASSERT_EQ(container.chooseFolder(second), std::nullopt);
    std::optional<cloud::StateSerialization> saved;
    {
        cloud::SyncEngine engine({container.privateDatabase(), std::nullopt, &before, false, &clock});
        engine.state().add({cloud::PendingDatabaseChange::saveZone(kEngineZone)});
        ASSERT_EQ(await(engine.sendChanges()), std::nullopt);
        ASSERT_EQ(await(engine.fetchChanges()), std::nullopt);
        engine.state().add({cloud::PendingRecordZoneChange::saveRecord(engineRecordId(QStringLiteral("s3")))});
        saved = engine.state().serialization();
    }
    ASSERT_FALSE(sawAccountChange(before));

    // The first folder chosen again, and the app stopped before it saved
    // the state: the next launch starts the engine with the one saved.
    ASSERT_EQ(container.chooseFolder(first), std::nullopt);
    RecordingDelegate after;
    cloud::SyncEngine engine({container.privateDatabase(), saved, &after, false, &clock});
    EXPECT_EQ(await(engine.fetchChanges()), std::nullopt);
    EXPECT_EQ(await(engine.sendChanges()), std::nullopt);
    EXPECT_FALSE(sawAccountChange(after)) << after.names().join(u' ').toStdString();
    EXPECT_TRUE(engine.state().pendingRecordZoneChanges().isEmpty()) << "the waiting change went to this folder";
    EXPECT_EQ(engine.state().place(), container.privateDatabase()->place());

    // Launched again with what it saves now: the same folder, nothing new.
    RecordingDelegate relaunched;
    cloud::SyncEngine again({container.privateDatabase(), engine.state().serialization(), &relaunched, false, &clock});
    EXPECT_EQ(await(again.fetchChanges()), std::nullopt);
    EXPECT_FALSE(sawAccountChange(relaunched));
}

}  // namespace
}  // namespace tavlo::test
