#include "sync/CustomTextSyncService.h"

#include "customtext/CustomTextStore.h"

namespace tavlo {

CustomTextSyncService::CustomTextSyncService(CustomTextSyncHooks& hooks) : hooks_(hooks) {}

CustomTextSyncService& CustomTextSyncService::shared()
{
    // CustomTextStore::shared() is made over these same hooks.
    static auto* service = new CustomTextSyncService(NoCustomTextSync::instance());
    return *service;
}

void CustomTextSyncService::queuePositionUpload(const QString& textId)
{
    if (CustomTextStore::isValidTextId(textId))
        hooks_.queuePositionUpload(textId);
}

void CustomTextSyncService::queueContentUpload(const QString& textId)
{
    if (CustomTextStore::isValidTextId(textId))
        hooks_.queueContentUpload(textId);
}

void CustomTextSyncService::flushDeferredHeal() {}

}  // namespace tavlo
