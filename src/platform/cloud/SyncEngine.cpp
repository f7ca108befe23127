#include "platform/cloud/SyncEngine.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/cloud/Futures.h"

#include <QFile>
#include <QPromise>

TAVLO_LOGGING_CATEGORY(lcSyncEngine, "com.tavlo.SyncEngine")

namespace tavlo::cloud {

Scope Scope::zones(const QList<ZoneID>& zoneIDs)
{
    Scope scope;
    scope.zones_ = QSet<ZoneID>(zoneIDs.cbegin(), zoneIDs.cend());
    return scope;
}

struct SyncEngine::Operation {
    enum class Kind { send, fetch };
    Kind kind = Kind::send;
    QPromise<std::optional<CloudError>> promise;
    bool done = false;
    SendChangesOptions sendOptions;
    FetchChangesOptions fetchOptions;
    // The error the operation ends with once its closing events are out.
    std::optional<CloudError> error;
    // Changes offered (or left out by the delegate) in this send.
    QSet<PendingRecordZoneChange> offered;
    // The version of each change when the delegate was asked for the batch
    // in flight: a change made while the batch was being packed is newer
    // than what the batch carries, and its outcome must not clear it.
    QHash<PendingRecordZoneChange, quint64> sentVersions;

    // Fetching: the scope the delegate chose, the zones to fetch, the
    // database token to keep once every zone is applied.
    Scope fetchScope;
    QList<ZoneID> zones;
    std::optional<QByteArray> newDatabaseToken;
    bool everyZoneApplied = true;
    bool databaseTokenRetried = false;
    QSet<ZoneID> zoneTokenRetried;
    // This device's own changes of the zone being fetched, recorded before
    // its fetch began: forgotten once the fetch has applied every page.
    QSet<RecordID> ownBeforeZone;
};

namespace {

CloudError cancelledError() { return CloudError::make(CloudError::operationCancelled); }

void removeAssetFiles(const QList<Record>& records)
{
    for (const Record& record : records) {
        for (const auto& field : record.fields()) {
            if (const auto* asset = std::get_if<Asset>(&field.second))
                QFile::remove(asset->localPath);
        }
    }
}

// The result of a finished future, or the cancellation a dropped promise means.
template <class T>
CloudResult<T> resultOf(const QFuture<CloudResult<T>>& future)
{
    if (future.isCanceled() || future.resultCount() == 0)
        return CloudResult<T>::failure(cancelledError());
    return future.result();
}

std::optional<CloudError> unavailableAccountError(AccountStatus status)
{
    switch (status) {
    case AccountStatus::available: return std::nullopt;
    case AccountStatus::noAccount: return CloudError::make(CloudError::notAuthenticated);
    case AccountStatus::restricted: return CloudError::make(CloudError::managedAccountRestricted);
    case AccountStatus::temporarilyUnavailable: return CloudError::make(CloudError::networkUnavailable);
    case AccountStatus::couldNotDetermine: return CloudError::make(CloudError::networkFailure);
    }
    return CloudError::make(CloudError::networkFailure);
}

bool gatesOperations(const CloudError& error)
{
    return error.retryAfterSeconds
           && (error.is(CloudError::serviceUnavailable) || error.is(CloudError::requestRateLimited));
}

}  // namespace

SyncEngine::SyncEngine(Configuration configuration, QObject* parent)
    : QObject(parent), database_(std::move(configuration.database)), delegate_(configuration.delegate),
      clock_(configuration.clock ? *configuration.clock : Clock::system())
{
    if (configuration.state)
        state_.restore(*configuration.state);
    state_.setChangeObserver([this] { onStateChanged(); });
    if (!database_ || !delegate_) {
        qCWarning(lcSyncEngine) << "Sync engine made without a database or delegate; it does nothing";
        valid_ = false;
    }
}

SyncEngine::~SyncEngine()
{
    invalidate();
}

double SyncEngine::now() const { return clock_.now(); }

QFuture<std::optional<CloudError>> SyncEngine::sendChanges(const SendChangesOptions& options)
{
    auto operation = std::make_shared<Operation>();
    operation->kind = Operation::Kind::send;
    operation->sendOptions = options;
    return enqueue(operation);
}

QFuture<std::optional<CloudError>> SyncEngine::fetchChanges(const FetchChangesOptions& options)
{
    auto operation = std::make_shared<Operation>();
    operation->kind = Operation::Kind::fetch;
    operation->fetchOptions = options;
    return enqueue(operation);
}

QFuture<std::optional<CloudError>> SyncEngine::enqueue(OperationPtr operation)
{
    operation->promise.start();
    QFuture<std::optional<CloudError>> future = operation->promise.future();
    if (!valid_) {
        operation->done = true;
        operation->promise.addResult(std::optional<CloudError>(cancelledError()));
        operation->promise.finish();
        return future;
    }
    queue_.push_back(std::move(operation));
    if (!current_)
        QMetaObject::invokeMethod(this, [this] { startNext(); }, Qt::QueuedConnection);
    return future;
}

void SyncEngine::startNext()
{
    if (current_ || queue_.empty() || !valid_)
        return;
    current_ = queue_.front();
    queue_.pop_front();
    // An operation asked while a rate limit holds fails at once, without a
    // backend call.
    if (gate_ && now() < gate_->until) {
        complete(current_, gate_->error);
        return;
    }
    gate_.reset();
    switch (current_->kind) {
    case Operation::Kind::send: runSend(current_); break;
    case Operation::Kind::fetch: runFetch(current_); break;
    }
}

void SyncEngine::complete(const OperationPtr& operation, std::optional<CloudError> error)
{
    if (operation->done)
        return;
    operation->done = true;
    if (error && !error->is(CloudError::operationCancelled))
        qCInfo(lcSyncEngine) << "Operation failed:" << error->domain << error->code << privatePayload(error->description);
    operation->promise.addResult(std::move(error));
    operation->promise.finish();
    if (current_ == operation) {
        current_.reset();
        if (valid_) {
            if (stateDirty_)
                scheduleStateUpdate();
            if (!queue_.empty())
                QMetaObject::invokeMethod(this, [this] { startNext(); }, Qt::QueuedConnection);
        }
    }
}

bool SyncEngine::stillRunning(const OperationPtr& operation) const
{
    return valid_ && !operation->done && current_ == operation;
}

void SyncEngine::invalidate()
{
    if (!valid_ && !current_ && queue_.empty())
        return;
    valid_ = false;
    delegate_ = nullptr;
    state_.setChangeObserver({});
    std::deque<OperationPtr> queued;
    queued.swap(queue_);
    if (OperationPtr running = std::exchange(current_, nullptr))
        complete(running, cancelledError());
    for (const OperationPtr& operation : queued)
        complete(operation, cancelledError());
}

void SyncEngine::deliver(const OperationPtr& operation, Event event, std::function<void(bool)> next,
                         std::function<void()> cleanup)
{
    if (!stillRunning(operation)) {
        if (cleanup)
            cleanup();
        complete(operation, cancelledError());
        return;
    }
    if (std::holds_alternative<StateUpdate>(event))
        stateDirty_ = false;
    QFuture<bool> handled = delegate_->handleEvent(event, *this);
    whenFinished(handled, this,
                 [this, operation, next = std::move(next), cleanup = std::move(cleanup)](const QFuture<bool>& future) {
                     if (cleanup)
                         cleanup();
                     // The handler may have invalidated the engine.
                     if (!stillRunning(operation)) {
                         complete(operation, cancelledError());
                         return;
                     }
                     next(future.resultCount() > 0 ? future.result() : true);
                 });
}

void SyncEngine::onStateChanged()
{
    if (!valid_)
        return;
    stateDirty_ = true;
    // During an operation the update comes at its place in the order.
    if (!current_)
        scheduleStateUpdate();
}

void SyncEngine::scheduleStateUpdate()
{
    if (updateScheduled_)
        return;
    updateScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            updateScheduled_ = false;
            if (!valid_ || current_ || !stateDirty_)
                return;
            stateDirty_ = false;
            delegate_->handleEvent(StateUpdate{state_.serialization()}, *this);
        },
        Qt::QueuedConnection);
}

void SyncEngine::accountStep(const OperationPtr& operation, std::function<void()> next)
{
    // While signed out nothing but the account query is asked.
    whenFinished(database_->account(), this,
                 [this, operation, next = std::move(next)](const QFuture<CloudResult<AccountInfo>>& future) {
                     if (!stillRunning(operation)) {
                         complete(operation, cancelledError());
                         return;
                     }
                     const CloudResult<AccountInfo> result = resultOf(future);
                     if (result.error) {
                         complete(operation, result.error);
                         return;
                     }
                     const AccountInfo& info = *result.value;
                     const QString kept = state_.accountId();
                     if (info.status == AccountStatus::available) {
                         const QString current = info.accountId;
                         if (state_.signedOut()) {
                             qCInfo(lcSyncEngine) << "Account signed in";
                             if (current != kept) {
                                 state_.clearTokens();
                                 state_.clearOwnChanges();
                             }
                             state_.setAccount(current, false);
                             deliver(operation, AccountChange{AccountChange::Type::signIn, QString(), current},
                                     [next](bool) { next(); });
                             return;
                         }
                         // Another id is another folder, unless it is one the account was
                         // also started under (two computers each started it).
                         if (!kept.isEmpty() && kept != current && !info.aliases.contains(kept)) {
                             qCInfo(lcSyncEngine) << "Account switched";
                             state_.clearTokens();
                             state_.clearOwnChanges();
                             state_.setAccount(current, false);
                             deliver(operation, AccountChange{AccountChange::Type::switchAccounts, kept, current},
                                     [next](bool) { next(); });
                             return;
                         }
                         // A fresh engine adopts the account it finds, silently, and so
                         // does one whose account settled into another of its ids.
                         state_.setAccount(current, false);
                         next();
                         return;
                     }
                     if (info.status == AccountStatus::noAccount && !kept.isEmpty() && !state_.signedOut()) {
                         qCInfo(lcSyncEngine) << "Account signed out";
                         state_.setAccount(kept, true);
                         deliver(operation, AccountChange{AccountChange::Type::signOut, kept, QString()},
                                 [this, operation](bool) {
                                     complete(operation, CloudError::make(CloudError::notAuthenticated));
                                 });
                         return;
                     }
                     complete(operation, unavailableAccountError(info.status));
                 });
}

// --- Sending

void SyncEngine::runSend(const OperationPtr& operation)
{
    accountStep(operation, [this, operation] {
        deliver(operation, WillSendChanges{}, [this, operation](bool) { sendZones(operation); });
    });
}

void SyncEngine::sendZones(const OperationPtr& operation)
{
    QList<ZoneID> zones;
    QHash<PendingDatabaseChange, quint64> versions;
    for (const PendingDatabaseChange& change : state_.pendingDatabaseChanges()) {
        if (!operation->sendOptions.scope.contains(change))
            continue;
        zones.append(change.zone);
        versions.insert(change, state_.versionOf(change));
    }
    if (zones.isEmpty()) {
        sendRound(operation);
        return;
    }
    whenFinished(database_->saveZones(zones), this,
                 [this, operation, versions](const QFuture<CloudResult<SaveZonesResult>>& future) {
                     if (!stillRunning(operation)) {
                         complete(operation, cancelledError());
                         return;
                     }
                     const CloudResult<SaveZonesResult> result = resultOf(future);
                     if (result.error) {
                         if (gatesOperations(*result.error))
                             gate_ = Gate{now() + *result.error->retryAfterSeconds, *result.error};
                         operation->error = result.error;
                         finishSend(operation);
                         return;
                     }
                     SentDatabaseChanges event;
                     for (const ZoneID& zone : result.value->savedZones) {
                         const auto change = PendingDatabaseChange::saveZone(zone);
                         state_.removeIfVersion(change, versions.value(change));
                         event.savedZones.append(zone);
                     }
                     for (const ZoneFailure& failure : result.value->failedZones) {
                         // A transient failure, or one the user mends (a full
                         // disk), stays for the next send.
                         const auto change = PendingDatabaseChange::saveZone(failure.zone);
                         if (!failure.error.isTransient() && !failure.error.isAboutThePlace())
                             state_.removeIfVersion(change, versions.value(change));
                         event.failedZoneSaves.append(failure);
                     }
                     deliver(operation, event, [this, operation](bool) { sendRound(operation); });
                 });
}

void SyncEngine::sendRound(const OperationPtr& operation)
{
    if (!stillRunning(operation)) {
        complete(operation, cancelledError());
        return;
    }
    SendChangesContext context{operation->sendOptions};
    for (const PendingRecordZoneChange& change : std::as_const(operation->offered))
        context.options.scope.exclude(change);
    const double at = now();
    for (const PendingRecordZoneChange& change : state_.pendingRecordZoneChanges()) {
        if (const auto gate = state_.retryAfter(change); gate && *gate > at)
            context.options.scope.exclude(change);
    }
    const quint64 removalsBefore = state_.removalCount();
    // The delegate reads what to send now; it packs the records later.
    QHash<PendingRecordZoneChange, quint64> asked;
    for (const PendingRecordZoneChange& change : state_.pendingRecordZoneChanges())
        asked.insert(change, state_.versionOf(change));
    operation->sentVersions = std::move(asked);
    QFuture<std::optional<RecordZoneChangeBatch>> next = delegate_->nextRecordZoneChangeBatch(context, *this);
    whenFinished(next, this,
                 [this, operation, removalsBefore](const QFuture<std::optional<RecordZoneChangeBatch>>& future) {
                     if (!stillRunning(operation)) {
                         complete(operation, cancelledError());
                         return;
                     }
                     std::optional<RecordZoneChangeBatch> batch;
                     if (future.resultCount() > 0)
                         batch = future.result();
                     if (!batch) {
                         finishSend(operation);
                         return;
                     }
                     sendBatch(operation, std::move(*batch), removalsBefore);
                 });
}

void SyncEngine::sendBatch(const OperationPtr& operation, RecordZoneChangeBatch batch, quint64 removalsBefore)
{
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
                        const bool anyItem = !result.savedRecords.isEmpty() || !result.failedSaves.isEmpty()
                                             || !result.deletedRecordIDs.isEmpty() || !result.failedDeletes.isEmpty();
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
                        for (const FailedRecordSave& failed : std::as_const(result.failedSaves)) {
                            if (failed.error.serverRecord)
                                serverCopies.append(*failed.error.serverRecord);
                        }
                        deliver(operation, applyItemRules(operation, result), afterEvent,
                                [serverCopies] { removeAssetFiles(serverCopies); });
                    });
}

void SyncEngine::modifySplitting(const OperationPtr& operation, QList<Record> saves, QList<RecordID> deletes,
                                 std::function<void(ModifyRecordsResult, std::optional<CloudError>)> done)
{
    if (!stillRunning(operation)) {
        complete(operation, cancelledError());
        return;
    }
    whenFinished(
        database_->modifyRecords(saves, deletes), this,
        [this, operation, saves, deletes, done](const QFuture<CloudResult<ModifyRecordsResult>>& future) {
            if (!stillRunning(operation)) {
                complete(operation, cancelledError());
                return;
            }
            const CloudResult<ModifyRecordsResult> result = resultOf(future);
            if (!result.error) {
                done(*result.value, std::nullopt);
                return;
            }
            const qsizetype items = saves.size() + deletes.size();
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
            QList<Record> firstSaves = saves.mid(0, std::min(half, saves.size()));
            QList<RecordID> firstDeletes = deletes.mid(0, std::max<qsizetype>(0, half - saves.size()));
            QList<Record> secondSaves = saves.mid(firstSaves.size());
            QList<RecordID> secondDeletes = deletes.mid(firstDeletes.size());
            modifySplitting(
                operation, firstSaves, firstDeletes,
                [this, operation, secondSaves, secondDeletes, done](ModifyRecordsResult first,
                                                                    std::optional<CloudError> firstError) {
                    if (firstError) {
                        done(first, firstError);
                        return;
                    }
                    modifySplitting(operation, secondSaves, secondDeletes,
                                    [first, done](ModifyRecordsResult second, std::optional<CloudError> error) {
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

SentRecordZoneChanges SyncEngine::applyItemRules(const OperationPtr& operation, const ModifyRecordsResult& result)
{
    SentRecordZoneChanges event;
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
        state_.removeIfVersion(change, operation->sentVersions.value(change));
    };
    for (const Record& saved : result.savedRecords) {
        const auto change = PendingRecordZoneChange::saveRecord(saved.id);
        state_.removeIfVersion(change, operation->sentVersions.value(change));
        state_.recordOwnSave(saved.id, saved.changeTag);
        event.savedRecords.append(saved);
    }
    for (const FailedRecordSave& failed : result.failedSaves) {
        qCDebug(lcSyncEngine) << "Save failed:" << hashedPayload(failed.record.id.recordName) << failed.error.code;
        settle(PendingRecordZoneChange::saveRecord(failed.record.id), failed.error);
        event.failedRecordSaves.append(failed);
    }
    auto deleted = [this, operation, &event](const RecordID& id) {
        const auto change = PendingRecordZoneChange::deleteRecord(id);
        state_.removeIfVersion(change, operation->sentVersions.value(change));
        state_.recordOwnDelete(id);
        event.deletedRecordIDs.append(id);
    };
    for (const RecordID& id : result.deletedRecordIDs)
        deleted(id);
    for (const FailedRecordDelete& failed : result.failedDeletes) {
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

void SyncEngine::finishSend(const OperationPtr& operation)
{
    deliver(operation, StateUpdate{state_.serialization()}, [this, operation](bool) {
        deliver(operation, DidSendChanges{}, [this, operation](bool) { complete(operation, operation->error); });
    });
}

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
    whenFinished(
        database_->fetchDatabaseChanges(state_.databaseToken()), this,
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
    operation->ownBeforeZone.clear();
    for (auto it = state_.ownSaves().cbegin(); it != state_.ownSaves().cend(); ++it) {
        if (it.key().zone == zone)
            operation->ownBeforeZone.insert(it.key());
    }
    for (const RecordID& id : state_.ownDeletes()) {
        if (id.zone == zone)
            operation->ownBeforeZone.insert(id);
    }
    deliver(operation, WillFetchRecordZoneChanges{zone}, [this, operation, index](bool) {
        fetchZonePage(operation, index);
    });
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
            // This device's own changes are not news to it.
            FetchedRecordZoneChanges event{zone, {}, {}};
            QList<Record> echoes;
            for (const Record& record : page.modifications) {
                if (state_.isOwnSave(record.id, record.changeTag))
                    echoes.append(record);
                else
                    event.modifications.append(record);
            }
            removeAssetFiles(echoes);
            for (const RecordDeletion& deletion : page.deletions) {
                if (!state_.isOwnDelete(deletion.id))
                    event.deletions.append(deletion);
            }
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
            const QList<Record> delivered = event.modifications;
            deliver(
                operation, std::move(event),
                [this, operation, index, advance](bool applied) {
                    if (applied) {
                        advance();
                        return;
                    }
                    // Not stored: keep the old token, so the next fetch
                    // delivers this page again; the other zones go on.
                    CloudError refused = CloudError::make(CloudError::serverRejectedRequest,
                                                          QStringLiteral("Fetched changes were not applied"));
                    endZone(operation, index, refused, false);
                },
                [delivered] { removeAssetFiles(delivered); });
        });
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

void SyncEngine::endZone(const OperationPtr& operation, qsizetype index, std::optional<CloudError> error,
                         bool applied)
{
    const ZoneID zone = operation->zones[index];
    if (applied)
        state_.forgetOwnChanges(operation->ownBeforeZone);
    else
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
