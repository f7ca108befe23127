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
}

}  // namespace tavlo
