/*
 * Passes engine callbacks to the two functions given at construction, but only while the owner
 * exists; afterwards each callback gives a neutral answer of its own.
 */
#include "sync/ZoneDelegateBridge.h"

#include "platform/cloud/Futures.h"

namespace tavlo {

QFuture<bool> ZoneDelegateBridge::handleEvent(const cloud::Event& event, cloud::SyncEngine& engine)
{
    // The owner is only tested, never called. A stored function cannot tell whether the service it
    // works on still exists, so this test must come before the call.
    if (!owner_)
        return cloud::finishedFuture(true);
    return handleEvent_(event, engine);
}

QFuture<std::optional<cloud::RecordZoneChangeBatch>>
ZoneDelegateBridge::nextRecordZoneChangeBatch(const cloud::SendChangesContext& context, cloud::SyncEngine& engine)
{
    if (!owner_)
        return cloud::finishedFuture(std::optional<cloud::RecordZoneChangeBatch>());
    return nextBatch_(context, engine);
}

cloud::FetchChangesOptions ZoneDelegateBridge::nextFetchChangesOptions(const cloud::FetchChangesContext&,
                                                                       cloud::SyncEngine&)
{
    if (!owner_)
        return cloud::FetchChangesOptions{cloud::Scope::zones({})};
    // The zone is the bridge's own copy, so the owner is not asked for it.
    return cloud::FetchChangesOptions{cloud::Scope::zones({zone_})};
}

}  // namespace tavlo
