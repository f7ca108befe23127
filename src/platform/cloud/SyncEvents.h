#pragma once

#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/StateSerialization.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace tavlo::cloud {

// What a sync engine tells its delegate, one struct per kind.

struct StateUpdate {
    StateSerialization serialization;
};

struct AccountChange {
    enum class Type { signIn, signOut, switchAccounts };
    Type type = Type::signIn;
    QString previousAccountId;  // empty on a sign-in
    QString currentAccountId;   // empty on a sign-out
};

struct FetchedDatabaseChanges {
    QList<ZoneID> modifiedZones;
    QList<DeletedZone> deletedZones;
};

struct FetchedRecordZoneChanges {
    ZoneID zone;
    QList<Record> modifications;
    QList<RecordDeletion> deletions;
};

struct SentDatabaseChanges {
    QList<ZoneID> savedZones;
    QList<ZoneFailure> failedZoneSaves;
    QList<ZoneID> deletedZones;
    QList<ZoneFailure> failedZoneDeletes;
};

// The asset files of a conflict's server copy (error.serverRecord) are
// removed once the handler has finished.
struct SentRecordZoneChanges {
    QList<Record> savedRecords;
    QList<FailedRecordSave> failedRecordSaves;
    QList<RecordID> deletedRecordIDs;
    QList<FailedRecordDelete> failedRecordDeletes;
};

struct WillFetchChanges {};
struct WillFetchRecordZoneChanges {
    ZoneID zone;
};
struct DidFetchRecordZoneChanges {
    ZoneID zone;
    std::optional<CloudError> error;
};
struct DidFetchChanges {};
struct WillSendChanges {};
struct DidSendChanges {};

using Event = std::variant<StateUpdate, AccountChange, FetchedDatabaseChanges, FetchedRecordZoneChanges,
                           SentDatabaseChanges, SentRecordZoneChanges, WillFetchChanges, WillFetchRecordZoneChanges,
                           DidFetchRecordZoneChanges, DidFetchChanges, WillSendChanges, DidSendChanges>;

// The event's name in the log: "stateUpdate", "accountChange", …
QString eventName(const Event& event);

}  // namespace tavlo::cloud
