/*
 * Passes engine calls on to the service while the QPointer still holds it; once the service is
 * destroyed the pointer reads null, and each method answers by itself without touching it.
 */
#include "sync/CustomTextSyncDelegateBridge.h"

#include "platform/cloud/Futures.h"
#include "sync/CustomTextSyncService.h"

namespace tavlo {

QFuture<bool> CustomTextSyncDelegateBridge::handleEvent(const cloud::Event& event, cloud::SyncEngine& engine)
{
    if (!owner_)
        return cloud::finishedFuture(true);
    return owner_->handleEvent(event, engine);
}

QFuture<std::optional<cloud::RecordZoneChangeBatch>> CustomTextSyncDelegateBridge::nextRecordZoneChangeBatch(
    const cloud::SendChangesContext& context, cloud::SyncEngine& engine)
{
    // The future is already finished and holds no batch, so the engine isn't left waiting.
    if (!owner_)
        return cloud::finishedFuture(std::optional<cloud::RecordZoneChangeBatch>());
    return owner_->nextRecordZoneChangeBatch(context, engine);
}

cloud::FetchChangesOptions CustomTextSyncDelegateBridge::nextFetchChangesOptions(const cloud::FetchChangesContext&,
                                                                                cloud::SyncEngine&)
{
    // Without the service there is no zoneID to ask for, so the scope lists no zones.
    if (!owner_)
        return cloud::FetchChangesOptions{cloud::Scope::zones({})};
    return cloud::FetchChangesOptions{cloud::Scope::zones({owner_->zoneID()})};
}

}  // namespace tavlo
