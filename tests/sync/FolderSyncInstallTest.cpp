// Installing the sync folder into both sync services.
#include "sync/FolderSyncInstall.h"
#include "platform/cloud/FolderCloudContainer.h"
#include "support/TempHome.h"
#include "sync/CloudSyncService.h"
#include "sync/CustomTextSyncService.h"

#include "platform/UserDefaults.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

TEST(FolderCloudInstall, BothSharedServicesHoldTheSharedFolderContainer)
{
    TempHome home;
    installFolderSync();
    const std::shared_ptr<cloud::CloudContainer> container = cloud::FolderCloudContainer::shared();
    EXPECT_EQ(CloudSyncService::shared().container(), container);
    EXPECT_EQ(CustomTextSyncService::shared().container(), container);
    // Installing touched no file.
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

    // A folder of another account reaches both services, and leaves the
    // switch as the user set it: sync starts afresh there.
    UserDefaults::standard().setBool(QStringLiteral("iCloudSyncEnabled"), true);
    QTemporaryDir folder;
    EXPECT_EQ(cloud::FolderCloudContainer::shared()->chooseFolder(folder.path()), std::nullopt);
    EXPECT_TRUE(UserDefaults::standard().boolean(QStringLiteral("iCloudSyncEnabled")));
    UserDefaults::standard().remove(QStringLiteral("iCloudSyncEnabled"));
    UserDefaults::standard().remove(QStringLiteral("cloudSyncFolder"));
}

}  // namespace
}  // namespace tavlo::test
