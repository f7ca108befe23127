#include "sync/FolderSyncInstall.h"

#include "platform/cloud/FolderCloudContainer.h"
#include "sync/CloudSyncService.h"
#include "sync/CustomTextSyncService.h"

namespace tavlo {

void installFolderSync()
{
    const auto& container = cloud::FolderCloudContainer::shared();
    CloudSyncService::shared().setContainer(container);
    CustomTextSyncService::shared().setContainer(container);
    // Another folder chosen in the settings is another account: the next
    // switch-on starts clean and uploads the history there. Handed down
    // because the platform layer cannot reach the services.
    container->setAccountChangeHandler([] {
        CloudSyncService::shared().resetForAccountChange();
        CustomTextSyncService::shared().resetForAccountChange();
    });
}

}  // namespace tavlo
