#pragma once

#include "model/SessionResult.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace tavlo {

// The values the session sync service and the session store exchange.

// One session received from the cloud. `recordName` is the cloud record's
// name as received; `profileId` is checked before the session is stored.
struct FetchedSessionUpsert {
    SessionResult result;
    QString recordName;
    QString profileId;
};

// One cloud record reported deleted.
struct FetchedSessionDeletion {
    QUuid id;
};

// One session reported uploaded as the record `recordName`.
struct SessionLinkPair {
    QUuid id;
    QString recordName;
};

// One full session for the upload, with the profile that owns it.
struct OutboundSession {
    SessionResult result;
    QString profileId;
};

// What one delivery changed: upserts stored, the length of the deletion
// list (ids without a local row included), and the upserts a tombstone here
// refused, whose deletion is now waiting to be sent.
struct CloudBatchCounts {
    int applied = 0;
    int deleted = 0;
    QList<QUuid> deletionsQueued = {};
    friend bool operator==(const CloudBatchCounts&, const CloudBatchCounts&) = default;
};

// The history against what the sync folder holds: sessions the folder
// lacks (their links dropped), to send; sessions deleted here that the
// folder holds live, whose deletion is queued again; sessions the folder
// holds deleted that are still here.
struct FolderComparison {
    QList<QUuid> toSend = {};
    QList<QUuid> toDelete = {};
    QList<QUuid> deletedThere = {};
    friend bool operator==(const FolderComparison&, const FolderComparison&) = default;
};

}  // namespace tavlo
