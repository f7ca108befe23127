#pragma once

#include "platform/cloud/SyncEngine.h"

#include <QPointer>

namespace tavlo {

class CustomTextSyncService;

// The custom-text sync engine's delegate: hands the engine's events and
// batch requests to the service that made it, and scopes every fetch to the
// service's zone, so the text engine never downloads the sessions. Made and
// dropped with the engine.
class CustomTextSyncDelegateBridge final : public cloud::SyncEngineDelegate {
public:
    explicit CustomTextSyncDelegateBridge(CustomTextSyncService& owner) : owner_(&owner) {}

    QFuture<bool> handleEvent(const cloud::Event& event, cloud::SyncEngine& engine) override;
    QFuture<std::optional<cloud::RecordZoneChangeBatch>> nextRecordZoneChangeBatch(
        const cloud::SendChangesContext& context, cloud::SyncEngine& engine) override;
    cloud::FetchChangesOptions nextFetchChangesOptions(const cloud::FetchChangesContext& context,
                                                       cloud::SyncEngine& engine) override;

private:
    QPointer<CustomTextSyncService> owner_;
};

}  // namespace tavlo
