/*
 * Passes engine callbacks on to the session service for as long as it exists. The service is held
 * through a QPointer, which turns null when the service is destroyed, so each callback tests it
 * first and otherwise gives a neutral answer of its own.
 */
#include "sync/SyncEngineDelegateBridge.h"

#include "sync/CloudSyncService.h"
#include "platform/cloud/Futures.h"

namespace tavlo {

QFuture<bool> SyncEngineDelegateBridge::handleEvent(const cloud::Event& event, cloud::SyncEngine& engine)
{
    // The engine still gets a finished future, so nothing waits on a service that is gone.
    if (!owner_)
        return cloud::finishedFuture(true);
    return owner_->handleEvent(event, engine);
}

QFuture<std::optional<cloud::RecordZoneChangeBatch>> SyncEngineDelegateBridge::nextRecordZoneChangeBatch(
    const cloud::SendChangesContext& context, cloud::SyncEngine& engine)
{
    if (!owner_)
        return cloud::finishedFuture(std::optional<cloud::RecordZoneChangeBatch>());
    return owner_->nextBatch(context, engine);
}

cloud::FetchChangesOptions SyncEngineDelegateBridge::nextFetchChangesOptions(const cloud::FetchChangesContext&,
                                                                            cloud::SyncEngine&)
{
    // With no service to ask for its zone, the scope names none.
    if (!owner_)
        return cloud::FetchChangesOptions{cloud::Scope::zones({})};
    return cloud::FetchChangesOptions{cloud::Scope::zones({owner_->zoneID()})};
}

}  // namespace tavlo
