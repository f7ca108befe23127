#include "db/CloudSyncService.h"

#include "db/SessionStore.h"

namespace tavlo {
namespace {

// No sync engine runs: there is nowhere to send the change.
class IdleCloudSyncService final : public CloudSyncService {
public:
    void queueSessionSave(const QUuid&) override {}
    void queueSessionDelete(const QUuid&) override {}
};

}  // namespace

CloudSyncService& CloudSyncService::shared()
{
    static auto* instance = new IdleCloudSyncService;
    return *instance;
}

SessionStore* CloudSyncService::sessionStoreRef() const
{
    return sessionStoreRef_.data();
}

void CloudSyncService::setSessionStoreRef(SessionStore* store)
{
    sessionStoreRef_ = store;
}

}  // namespace tavlo
