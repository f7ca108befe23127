#pragma once

#include "platform/cloud/SyncEngine.h"

#include <QPointer>
#include <functional>

namespace tavlo {

// A sync service's engine delegate: hands the engine's events and batch
// requests to the service that made it while that service lives, and scopes
// every fetch to the service's zone, so the session engine never downloads
// the custom texts and the text engine never the sessions. Made and dropped
// with the engine.
class ZoneDelegateBridge final : public cloud::SyncEngineDelegate {
public:
    using EventHandler = std::function<QFuture<bool>(const cloud::Event&, cloud::SyncEngine&)>;
    using BatchMaker = std::function<QFuture<std::optional<cloud::RecordZoneChangeBatch>>(
        const cloud::SendChangesContext&, cloud::SyncEngine&)>;

    ZoneDelegateBridge(QObject& owner, cloud::ZoneID zone, EventHandler handleEvent, BatchMaker nextBatch)
        : owner_(&owner), zone_(std::move(zone)), handleEvent_(std::move(handleEvent)), nextBatch_(std::move(nextBatch))
    {
    }

    QFuture<bool> handleEvent(const cloud::Event& event, cloud::SyncEngine& engine) override;
    QFuture<std::optional<cloud::RecordZoneChangeBatch>>
    nextRecordZoneChangeBatch(const cloud::SendChangesContext& context, cloud::SyncEngine& engine) override;
    cloud::FetchChangesOptions nextFetchChangesOptions(const cloud::FetchChangesContext& context,
                                                       cloud::SyncEngine& engine) override;

private:
    QPointer<QObject> owner_;
    cloud::ZoneID zone_;
    EventHandler handleEvent_;
    BatchMaker nextBatch_;
};

}  // namespace tavlo
