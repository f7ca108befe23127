/*
 * Maps an event to its log name by using the variant's index as a position in a table.
 */
#include "platform/cloud/SyncEvents.h"

namespace tavlo::cloud {

QString eventName(const Event& event)
{
    static const char* const kNames[] = {
        "stateUpdate",
        "accountChange",
        "fetchedDatabaseChanges",
        "fetchedRecordZoneChanges",
        "sentDatabaseChanges",
        "sentRecordZoneChanges",
        "willFetchChanges",
        "willFetchRecordZoneChanges",
        "didFetchRecordZoneChanges",
        "didFetchChanges",
        "willSendChanges",
        "didSendChanges",
    };
    // Checks the count alone: the names must also stand in the order of Event's alternatives.
    static_assert(std::size(kNames) == std::variant_size_v<Event>);
    const std::size_t index = event.index();
    return index < std::size(kNames) ? QString::fromLatin1(kNames[index]) : QStringLiteral("unknown");
}

}  // namespace tavlo::cloud
