/*
 * Carries one send operation from its first event to its completion, as a chain of asynchronous
 * steps that each start the next from a callback. Pending zone saves go out first, then rounds in
 * which the delegate packs a batch of record changes, the database applies it and the outcome
 * updates the pending lists in state_. Rounds repeat while changes leave those lists, and stop on
 * an error, an absent batch or a lack of progress. Callbacks check that the operation is still
 * running before they touch state, because it may have ended while they waited. What was offered,
 * which versions were sent and the final error travel in the shared Operation.
 */
#include "platform/cloud/SyncEngineOperation.h"

#include "platform/Clock.h"
#include "platform/cloud/Futures.h"

namespace tavlo::cloud {

// --- Sending

void SyncEngine::runSend(const OperationPtr& operation)
{
    // The zones are read from state_ only after WillSendChanges has been delivered, so changes its
    // handler adds still belong to this send.
    accountStep(operation, [this, operation] {
        deliver(operation, WillSendChanges{}, [this, operation](bool) { sendZones(operation); });
    });
}

// Sends the pending zone saves in scope as one call and then moves on to the records, so a new
// zone is saved before records that may belong in it.
void SyncEngine::sendZones(const OperationPtr& operation)
{
    QList<ZoneID> zones;
    // Versions are noted before the call leaves. If a zone is sent at version 7 and added again as
    // version 9 meanwhile, the outcome for 7 leaves the newer change pending.
    QHash<PendingDatabaseChange, quint64> versions;
    for (const PendingDatabaseChange& change : state_.pendingDatabaseChanges()) {
        if (!operation->sendOptions.scope.contains(change))
            continue;
        zones.append(change.zone);
        versions.insert(change, state_.versionOf(change));
    }
    // With no zone to save, neither the call nor a SentDatabaseChanges event is made.
    if (zones.isEmpty()) {
        sendRound(operation);
        return;
    }
    whenFinished(database_->saveZones(zones), this,
                 [this, operation, versions](const QFuture<CloudResult<SaveZonesResult>>& future) {
                     // An operation that ended during the call gets no outcome applied: its
                     // changes stay pending and it completes as cancelled.
                     if (!stillRunning(operation)) {
                         complete(operation, cancelledError());
                         return;
                     }
                     const CloudResult<SaveZonesResult> result = resultOf(future);
                     if (result.error) {
                         // gatesOperations is true only when retryAfterSeconds is set, which makes
                         // the dereference below valid. The gate holds an absolute time, not a
                         // delay.
                         if (gatesOperations(*result.error))
                             gate_ = Gate{now() + *result.error->retryAfterSeconds, *result.error};
                         // The error is only stored here. finishSend still delivers the closing
                         // events before the operation ends with it, and no records are tried.
                         operation->error = result.error;
                         finishSend(operation);
                         return;
                     }
                     SentDatabaseChanges event;
                     for (const ZoneID& zone : result.value->savedZones) {
                         const auto change = PendingDatabaseChange::saveZone(zone);
                         // A zone that was not among those sent yields version 0, which
                         // removeIfVersion refuses, so nothing is removed for it.
                         state_.removeIfVersion(change, versions.value(change));
                         event.savedZones.append(zone);
                     }
                     for (const ZoneFailure& failure : result.value->failedZones) {
                         // A transient failure, or one the user mends (a full
                         // disk), stays for the next send.
                         const auto change = PendingDatabaseChange::saveZone(failure.zone);
                         if (!failure.error.isTransient() && !failure.error.isAboutThePlace())
                             state_.removeIfVersion(change, versions.value(change));
                         // Each failure is reported, whether its change stayed pending or was
                         // dropped.
                         event.failedZoneSaves.append(failure);
                     }
                     // Zones that failed one by one do not stop the send; only an error of the
                     // whole call does.
                     deliver(operation, event, [this, operation](bool) { sendRound(operation); });
                 });
}

// Runs one round: asks the delegate for a batch and hands it to sendBatch, which may call back
// here. Changes already offered are taken out of the scope, so one that failed and stayed pending
// cannot come round again within the same send.
void SyncEngine::sendRound(const OperationPtr& operation)
{
    if (!stillRunning(operation)) {
        complete(operation, cancelledError());
        return;
    }
    SendChangesContext context{operation->sendOptions};
    for (const PendingRecordZoneChange& change : std::as_const(operation->offered))
        context.options.scope.exclude(change);
    // The clock is read once for the whole list. With a gate at 130, a change is left out at 100
    // and allowed again at exactly 130.
    const double at = now();
    for (const PendingRecordZoneChange& change : state_.pendingRecordZoneChanges()) {
        if (const auto gate = state_.retryAfter(change); gate && *gate > at)
            context.options.scope.exclude(change);
    }
    // Read before the delegate is called, so changes the delegate itself removes while packing
    // count as progress too.
    const quint64 removalsBefore = state_.removalCount();
    // The delegate reads what to send now; it packs the records later.
    QHash<PendingRecordZoneChange, quint64> asked;
    // All pending changes are noted, since it is not yet known which the delegate will pick. A
    // change first added during packing has no entry, reads as version 0 later and so stays
    // pending.
    for (const PendingRecordZoneChange& change : state_.pendingRecordZoneChanges())
        asked.insert(change, state_.versionOf(change));
    // Each round replaces the former versions. That is sound because a round starts only after the
    // outcome of the previous batch has been applied.
    operation->sentVersions = std::move(asked);
    QFuture<std::optional<RecordZoneChangeBatch>> next = delegate_->nextRecordZoneChangeBatch(context, *this);
    whenFinished(next, this,
                 [this, operation, removalsBefore](const QFuture<std::optional<RecordZoneChangeBatch>>& future) {
                     if (!stillRunning(operation)) {
                         complete(operation, cancelledError());
                         return;
                     }
                     std::optional<RecordZoneChangeBatch> batch;
                     // A future without a result is treated like a delegate with nothing to send:
                     // the send finishes normally instead of failing.
                     if (future.resultCount() > 0)
                         batch = future.result();
                     if (!batch) {
                         finishSend(operation);
                         return;
                     }
                     sendBatch(operation, std::move(*batch), removalsBefore);
                 });
}

// Marks the batch's changes as offered, sends them and decides between another round and the end.
// removalsBefore is the removal count from before the delegate was asked, and a higher count
// afterwards is what counts as progress.
void SyncEngine::sendBatch(const OperationPtr& operation, RecordZoneChangeBatch batch, quint64 removalsBefore)
{
    // Marking comes before the check for an empty batch, so changes the delegate looked at but
    // left out are also excluded from the next round.
    for (const PendingRecordZoneChange& change : std::as_const(batch.considered))
        operation->offered.insert(change);
    for (const Record& record : std::as_const(batch.recordsToSave))
        operation->offered.insert(PendingRecordZoneChange::saveRecord(record.id));
    for (const RecordID& id : std::as_const(batch.recordIDsToDelete))
        operation->offered.insert(PendingRecordZoneChange::deleteRecord(id));
    if (batch.isEmpty()) {
        // Nothing to send: go on only if the delegate's removals moved the list.
        if (state_.removalCount() > removalsBefore)
            sendRound(operation);
        else
            finishSend(operation);
        return;
    }
    modifySplitting(operation, batch.recordsToSave, batch.recordIDsToDelete,
                    [this, operation, removalsBefore](ModifyRecordsResult result, std::optional<CloudError> error) {
                        if (!stillRunning(operation)) {
                            complete(operation, cancelledError());
                            return;
                        }
                        // An error of the whole call can arrive with no items, and then there is
                        // no event to deliver. After a split it can also arrive with items, when
                        // one part succeeded before another failed; those are still applied and
                        // reported.
                        const bool anyItem = !result.savedRecords.isEmpty() || !result.failedSaves.isEmpty()
                                             || !result.deletedRecordIDs.isEmpty() || !result.failedDeletes.isEmpty();
                        // Runs once the outcome has been applied. If two of three saves succeed
                        // and the third fails for a passing reason, the count rises by two and
                        // another round starts, with all three excluded as offered.
                        auto afterEvent = [this, operation, removalsBefore, error](bool) {
                            if (error) {
                                if (gatesOperations(*error))
                                    gate_ = Gate{now() + *error->retryAfterSeconds, *error};
                                operation->error = error;
                                finishSend(operation);
                            } else if (state_.removalCount() > removalsBefore) {
                                sendRound(operation);
                            } else {
                                finishSend(operation);  // no progress: the rest waits for the next send
                            }
                        };
                        if (!anyItem) {
                            afterEvent(true);
                            return;
                        }
                        // The server copies of conflicts carry temporary asset
                        // files, which nobody reads once the handler is done.
                        QList<Record> serverCopies;
                        // Only the server's copies are collected; the records that were being
                        // saved are not listed for removal.
                        for (const FailedRecordSave& failed : std::as_const(result.failedSaves)) {
                            if (failed.error.serverRecord)
                                serverCopies.append(*failed.error.serverRecord);
                        }
                        // applyItemRules is evaluated before deliver is entered, so state_ already
                        // reflects the outcome when the event goes out.
                        deliver(operation, applyItemRules(operation, result), afterEvent,
                                [serverCopies] { removeAssetFiles(serverCopies); });
                    });
}

// Sends the changes in one call and, when the database says that is too much, halves them and
// recurses until the parts fit or a single item is left. done receives the merged result of all
// parts, but is not called if the operation stopped: it is then completed here as cancelled.
void SyncEngine::modifySplitting(const OperationPtr& operation, QList<Record> saves, QList<RecordID> deletes,
                                 std::function<void(ModifyRecordsResult, std::optional<CloudError>)> done)
{
    if (!stillRunning(operation)) {
        complete(operation, cancelledError());
        return;
    }
    whenFinished(database_->modifyRecords(saves, deletes), this,
                 [this, operation, saves, deletes, done](const QFuture<CloudResult<ModifyRecordsResult>>& future) {
                     if (!stillRunning(operation)) {
                         complete(operation, cancelledError());
                         return;
                     }
                     const CloudResult<ModifyRecordsResult> result = resultOf(future);
                     // Success of the call does not mean success of each item; individual failures
                     // travel inside the result.
                     if (!result.error) {
                         done(*result.value, std::nullopt);
                         return;
                     }
                     const qsizetype items = saves.size() + deletes.size();
                     // Other errors concern the whole call, so they are passed on without items
                     // and the changes stay pending.
                     if (!result.error->is(CloudError::limitExceeded)) {
                         done({}, result.error);
                         return;
                     }
                     if (items == 1) {
                         // A single item still too large fails as an item.
                         ModifyRecordsResult single;
                         if (!saves.isEmpty())
                             single.failedSaves.append({saves.first(), *result.error});
                         else
                             single.failedDeletes.append({deletes.first(), *result.error});
                         done(single, std::nullopt);
                         return;
                     }
                     // Too much for one call: send each half on its own.
                     const qsizetype half = items / 2;
                     // Saves are counted before deletes. With 2 saves and 6 deletes, half is 4:
                     // the first part takes both saves and 2 deletes, the second the other 4
                     // deletes. From two items upwards both parts are non-empty, so the recursion
                     // ends.
                     QList<Record> firstSaves = saves.mid(0, std::min(half, saves.size()));
                     QList<RecordID> firstDeletes = deletes.mid(0, std::max<qsizetype>(0, half - saves.size()));
                     QList<Record> secondSaves = saves.mid(firstSaves.size());
                     QList<RecordID> secondDeletes = deletes.mid(firstDeletes.size());
                     modifySplitting(operation, firstSaves, firstDeletes,
                                     [this, operation, secondSaves, secondDeletes,
                                      done](ModifyRecordsResult first, std::optional<CloudError> firstError) {
                                         // The second half is not sent after an error in the
                                         // first. The items that did go through are still handed
                                         // on in first.
                                         if (firstError) {
                                             done(first, firstError);
                                             return;
                                         }
                                         modifySplitting(operation, secondSaves, secondDeletes,
                                                         [first, done](ModifyRecordsResult second,
                                                                       std::optional<CloudError> error) {
                                                             // Both parts are merged even when the second ended
                                                             // in an error, so finished items are not lost.
                                                             ModifyRecordsResult merged = first;
                                                             merged.savedRecords += second.savedRecords;
                                                             merged.failedSaves += second.failedSaves;
                                                             merged.deletedRecordIDs += second.deletedRecordIDs;
                                                             merged.failedDeletes += second.failedDeletes;
                                                             done(merged, error);
                                                         });
                                     });
                 });
}

// Turns the outcome of each item into updates of the pending list and builds the event that
// reports them. Removals depend on the version noted in sentVersions, so a change added again
// since then remains pending.
SentRecordZoneChanges SyncEngine::applyItemRules(const OperationPtr& operation, const ModifyRecordsResult& result)
{
    SentRecordZoneChanges event;
    // One reading serves the whole batch: at 1000, a failure asking for 30 seconds gets a gate at
    // 1030.
    const double at = now();
    auto settle = [this, operation, at](const PendingRecordZoneChange& change, const CloudError& error) {
        if (error.isTransient() || error.isAboutThePlace()) {
            // Stays pending; not offered again in this send (it was offered).
            // A full disk or a folder it may not write is mended by the user,
            // and the next send must still carry the change.
            if (error.retryAfterSeconds)
                state_.setRetryAfter(change, at + *error.retryAfterSeconds);
            return;
        }
        // Any other error is final for this version, so the change is dropped rather than sent
        // again.
        state_.removeIfVersion(change, operation->sentVersions.value(change));
    };
    for (const Record& saved : result.savedRecords) {
        const auto change = PendingRecordZoneChange::saveRecord(saved.id);
        state_.removeIfVersion(change, operation->sentVersions.value(change));
        event.savedRecords.append(saved);
    }
    for (const FailedRecordSave& failed : result.failedSaves) {
        // Record names reach the log only through hashedPayload.
        qCDebug(lcSyncEngine) << "Save failed:" << hashedPayload(failed.record.id.recordName) << failed.error.code;
        settle(PendingRecordZoneChange::saveRecord(failed.record.id), failed.error);
        event.failedRecordSaves.append(failed);
    }
    auto deleted = [this, operation, &event](const RecordID& id) {
        const auto change = PendingRecordZoneChange::deleteRecord(id);
        state_.removeIfVersion(change, operation->sentVersions.value(change));
        event.deletedRecordIDs.append(id);
    };
    for (const RecordID& id : result.deletedRecordIDs)
        deleted(id);
    for (const FailedRecordDelete& failed : result.failedDeletes) {
        // Such a delete is reported among the deleted records, not among the failures.
        if (failed.error.is(CloudError::unknownItem)) {
            deleted(failed.id);  // already gone is as good as deleted
            continue;
        }
        qCDebug(lcSyncEngine) << "Delete failed:" << hashedPayload(failed.id.recordName) << failed.error.code;
        settle(PendingRecordZoneChange::deleteRecord(failed.id), failed.error);
        event.failedRecordDeletes.append(failed);
    }
    return event;
}

// The common end of a send, with or without an error. The state is serialized after all outcomes
// were applied, and the update precedes DidSendChanges. The operation completes only after both.
void SyncEngine::finishSend(const OperationPtr& operation)
{
    deliver(operation, StateUpdate{state_.serialization()}, [this, operation](bool) {
        deliver(operation, DidSendChanges{}, [this, operation](bool) { complete(operation, operation->error); });
    });
}

}  // namespace tavlo::cloud
