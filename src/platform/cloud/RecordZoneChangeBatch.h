#pragma once

#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/SyncEngineState.h"

#include <QFuture>
#include <QList>
#include <functional>
#include <optional>

namespace tavlo::cloud {

// Builds the record of a pending save, or none when it cannot (the change is
// then left out). Runs off the GUI thread and may block.
using RecordProvider = std::function<std::optional<Record>(const RecordID&)>;

// One send's worth of records to save and ids to delete.
struct RecordZoneChangeBatch {
    QList<Record> recordsToSave;
    QList<RecordID> recordIDsToDelete;
    // Every pending change the batch walked over, sent or left out: none of
    // them is offered again in the same send.
    QList<PendingRecordZoneChange> considered;

    bool isEmpty() const { return recordsToSave.isEmpty() && recordIDsToDelete.isEmpty(); }

    // Walks the changes in order: a delete goes straight in; a save asks the
    // provider, one record at a time on a worker of the shared pool (never the
    // GUI thread), and none leaves the change out. Stops before the record
    // that would pass the limits' record count, record bytes or asset bytes;
    // a first record always goes in. Completes on a worker thread.
    static QFuture<RecordZoneChangeBatch> make(QList<PendingRecordZoneChange> pendingInScope,
                                               RecordProvider recordProvider, BatchLimits limits);
};

}  // namespace tavlo::cloud
