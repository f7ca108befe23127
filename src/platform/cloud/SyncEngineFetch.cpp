#include "platform/cloud/SyncEngineOperation.h"

#include "platform/Clock.h"
#include "platform/cloud/Futures.h"

namespace tavlo::cloud {

// --- Fetching

void SyncEngine::runFetch(const OperationPtr& operation)
{
    accountStep(operation, [this, operation] {
        const FetchChangesOptions options =
            delegate_->nextFetchChangesOptions(FetchChangesContext{operation->fetchOptions}, *this);
        if (!stillRunning(operation)) {
            complete(operation, cancelledError());
            return;
        }
        operation->fetchScope = options.scope;
        deliver(operation, WillFetchChanges{}, [this, operation](bool) { fetchDatabase(operation); });
    });
}

void SyncEngine::fetchDatabase(const OperationPtr& operation)
{
    whenFinished(database_->fetchDatabaseChanges(state_.databaseToken()), this,
                 [this, operation](const QFuture<CloudResult<DatabaseChanges>>& future) {
                     if (!stillRunning(operation)) {
                         complete(operation, cancelledError());
                         return;
                     }
                     const CloudResult<DatabaseChanges> result = resultOf(future);
                     if (result.error) {
                         if (result.error->is(CloudError::changeTokenExpired) && !operation->databaseTokenRetried) {
                             operation->databaseTokenRetried = true;
                             state_.setDatabaseToken(std::nullopt);
                             fetchDatabase(operation);
                             return;
                         }
                         operation->error = result.error;
                         finishFetch(operation);
                         return;
                     }
                     FetchedDatabaseChanges event;
                     for (const DeletedZone& deleted : result.value->deletedZones) {
                         // A zone removed (and perhaps made again) restarts its change
                         // log: its old token would skip or repeat changes.
                         state_.resetZoneToken(deleted.zone);
                         if (operation->fetchScope.containsZone(deleted.zone))
                             event.deletedZones.append(deleted);
                     }
                     for (const ZoneID& zone : result.value->modifiedZones) {
                         if (operation->fetchScope.containsZone(zone))
                             event.modifiedZones.append(zone);
                     }
                     operation->zones = event.modifiedZones;
                     operation->newDatabaseToken = result.value->token;
                     deliver(operation, event, [this, operation](bool) { fetchZone(operation, 0); });
                 });
}

void SyncEngine::fetchZone(const OperationPtr& operation, qsizetype index)
{
    if (index >= operation->zones.size()) {
        // The database token advances only when every zone was applied, so
        // a zone whose page was refused is listed again next time.
        if (operation->everyZoneApplied && operation->newDatabaseToken)
            state_.setDatabaseToken(operation->newDatabaseToken);
        finishFetch(operation);
        return;
    }
    const ZoneID zone = operation->zones[index];
    deliver(operation, WillFetchRecordZoneChanges{zone},
            [this, operation, index](bool) { fetchZonePage(operation, index); });
}

void SyncEngine::fetchZonePage(const OperationPtr& operation, qsizetype index)
{
    const ZoneID zone = operation->zones[index];
    whenFinished(
        database_->fetchZoneChanges(zone, state_.zoneToken(zone), kFetchPageSize), this,
        [this, operation, index, zone](const QFuture<CloudResult<ZoneChanges>>& future) {
            const CloudResult<ZoneChanges> result = resultOf(future);
            if (!stillRunning(operation)) {
                if (result.value)
                    removeAssetFiles(result.value->modifications);
                complete(operation, cancelledError());
                return;
            }
            if (result.error) {
                if (result.error->is(CloudError::changeTokenExpired) && !operation->zoneTokenRetried.contains(zone)) {
                    // Once per operation: start the zone again from its beginning.
                    operation->zoneTokenRetried.insert(zone);
                    state_.resetZoneToken(zone);
                    fetchZonePage(operation, index);
                    return;
                }
                operation->error = result.error;
                operation->everyZoneApplied = false;
                deliver(operation, DidFetchRecordZoneChanges{zone, result.error},
                        [this, operation](bool) { finishFetch(operation); });
                return;
            }
            const ZoneChanges& page = *result.value;
            sendAgain(page.sendAgain);
            // Every version goes to the handler, this device's own saves too:
            // only the handler knows whether it holds exactly that version
            // now (a restore, a lost write or another folder may have taken
            // it away since it was sent), and one it holds changes nothing.
            FetchedRecordZoneChanges event{zone, page.modifications, page.deletions};
            const QByteArray token = page.token;
            const bool moreComing = page.moreComing;
            auto advance = [this, operation, index, zone, token, moreComing] {
                state_.setZoneToken(zone, token);
                deliver(operation, StateUpdate{state_.serialization()}, [this, operation, index, moreComing](bool) {
                    if (moreComing)
                        fetchZonePage(operation, index);
                    else
                        endZone(operation, index, std::nullopt, true);
                });
            };
            if (event.modifications.isEmpty() && event.deletions.isEmpty()) {
                advance();
                return;
            }
            deliverRounds(operation, index, splitByName(std::move(event)), std::move(advance));
        });
}

QList<FetchedRecordZoneChanges> SyncEngine::splitByName(FetchedRecordZoneChanges event)
{
    // A page may give several versions of one record (each device's newest);
    // a handler takes each record once per event, so they come in rounds.
    QList<FetchedRecordZoneChanges> rounds;
    QHash<QString, int> seen;
    auto roundFor = [&](const QString& name) -> FetchedRecordZoneChanges& {
        const int round = seen[name]++;
        while (rounds.size() <= round)
            rounds.append(FetchedRecordZoneChanges{event.zone, {}, {}});
        return rounds[round];
    };
    for (Record& record : event.modifications)
        roundFor(record.id.recordName).modifications.append(std::move(record));
    for (RecordDeletion& deletion : event.deletions)
        roundFor(deletion.id.recordName).deletions.append(std::move(deletion));
    return rounds;
}

void SyncEngine::deliverRounds(const OperationPtr& operation, qsizetype index, QList<FetchedRecordZoneChanges> rounds,
                               std::function<void()> advance)
{
    if (rounds.isEmpty()) {
        advance();
        return;
    }
    FetchedRecordZoneChanges round = rounds.takeFirst();
    const QList<Record> delivered = round.modifications;
    deliver(
        operation, std::move(round),
        [this, operation, index, rest = std::move(rounds), advance = std::move(advance)](bool applied) mutable {
            if (applied) {
                deliverRounds(operation, index, std::move(rest), std::move(advance));
                return;
            }
            // Not stored: keep the old token, so the next fetch delivers
            // this page again; the other zones go on.
            for (const FetchedRecordZoneChanges& left : std::as_const(rest))
                removeAssetFiles(left.modifications);
            CloudError refused =
                CloudError::make(CloudError::serverRejectedRequest, QStringLiteral("Fetched changes were not applied"));
            endZone(operation, index, refused, false);
        },
        [delivered] { removeAssetFiles(delivered); });
}

void SyncEngine::sendAgain(const QList<RecordID>& ids)
{
    // Its line in the database lost what it names: the next send writes it
    // again, unless a change of it is waiting already (a deletion stays one).
    QList<PendingRecordZoneChange> saves;
    for (const RecordID& id : ids) {
        const auto save = PendingRecordZoneChange::saveRecord(id);
        if (!state_.isPending(save) && !state_.isPending(PendingRecordZoneChange::deleteRecord(id)))
            saves.append(save);
    }
    if (saves.isEmpty())
        return;
    qCInfo(lcSyncEngine) << "Sends again" << saves.size() << "records the database no longer holds whole";
    state_.add(saves);
}

void SyncEngine::endZone(const OperationPtr& operation, qsizetype index, std::optional<CloudError> error, bool applied)
{
    const ZoneID zone = operation->zones[index];
    if (!applied)
        operation->everyZoneApplied = false;
    deliver(operation, DidFetchRecordZoneChanges{zone, error},
            [this, operation, index](bool) { fetchZone(operation, index + 1); });
}

void SyncEngine::finishFetch(const OperationPtr& operation)
{
    deliver(operation, StateUpdate{state_.serialization()}, [this, operation](bool) {
        deliver(operation, DidFetchChanges{}, [this, operation](bool) { complete(operation, operation->error); });
    });
}

}  // namespace tavlo::cloud
