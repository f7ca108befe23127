/*
 * Holds the incident waiting to be shown and signals when it changes; acknowledging records that
 * in the user defaults and clears it.
 */
#include "db/DatabaseHealth.h"

#include "db/DatabaseManager.h"
#include "platform/Observable.h"
#include "settings/SettingDeclarations.h"

namespace tavlo {

DatabaseHealth::DatabaseHealth(UserDefaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {}

DatabaseHealth& DatabaseHealth::shared()
{
    static auto* instance = new DatabaseHealth(Setting::standardStore());
    return *instance;
}

void DatabaseHealth::setPendingIncident(const std::optional<Incident>& incident)
{
    setIfChanged(this, pendingIncident_, incident, &DatabaseHealth::pendingIncidentChanged);
}

// Stored before the incident is cleared, so a listener to the change already finds the
// acknowledgement.
void DatabaseHealth::acknowledge()
{
    Setting::set(Setting::lastIncidentAcknowledged, true, defaults_);
    setPendingIncident(std::nullopt);
}

}  // namespace tavlo
