#pragma once

#include "platform/cloud/SyncEngine.h"

#include <QPointer>

namespace tavlo {

class CloudSyncService;

// The session sync engine's delegate: hands the engine's events and batch
// requests to the service that made it, and scopes every fetch to the
// service's zone (the session engine never downloads the custom texts).
// Made and dropped with the engine.
class SyncEngineDelegateBridge final : public cloud::SyncEngineDelegate {
public:
    explicit SyncEngineDelegateBridge(CloudSyncService& owner) : owner_(&owner) {}

    QFuture<bool> handleEvent(const cloud::Event& event, cloud::SyncEngine& engine) override;
    QFuture<std::optional<cloud::RecordZoneChangeBatch>> nextRecordZoneChangeBatch(
        const cloud::SendChangesContext& context, cloud::SyncEngine& engine) override;
    cloud::FetchChangesOptions nextFetchChangesOptions(const cloud::FetchChangesContext& context,
                                                       cloud::SyncEngine& engine) override;

private:
    QPointer<CloudSyncService> owner_;
};

}  // namespace tavlo
