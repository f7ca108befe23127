#include "db/DatabaseHealth.h"

#include "db/DatabaseManager.h"
#include "platform/Observable.h"
#include "platform/UserDefaults.h"

namespace tavlo {

DatabaseHealth::DatabaseHealth(UserDefaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults)
{
}

DatabaseHealth& DatabaseHealth::shared()
{
    static auto* instance = new DatabaseHealth(UserDefaults::standard());
    return *instance;
}

void DatabaseHealth::setPendingIncident(const std::optional<Incident>& incident)
{
    setIfChanged(this, pendingIncident_, incident, &DatabaseHealth::pendingIncidentChanged);
}

void DatabaseHealth::acknowledge()
{
    defaults_.setBool(DatabaseManager::kIncidentAcknowledgedKey, true);
    setPendingIncident(std::nullopt);
}

}  // namespace tavlo
