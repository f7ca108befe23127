// What the sync engine reports: its state, account changes, fetched
// sessions and a lost zone.
#include "db/SessionStore.h"
#include "model/UuidText.h"
#include "platform/Clock.h"
#include "platform/RandomIds.h"
#include "platform/cloud/CloudErrorJudgement.h"
#include "platform/cloud/EngineStateStore.h"
#include "platform/cloud/Futures.h"
#include "settings/SettingDeclarations.h"
#include "sync/CloudSyncService.h"
#include "sync/CloudSyncServiceLog.h"
#include "sync/SessionCloudCodec.h"

#include <QUuid>

namespace tavlo {

namespace {

// What one fetched batch did to the history.
struct InboundBatchOutcome {
    bool changed = false;
    bool failed = false;
    // Sessions deleted here that the batch held live: their deletion goes up.
    QList<QUuid> deletionsQueued = {};
};

// A fetched session must be the record it came in, or a record could
// overwrite another session. Its values the codec has judged.
bool isOwnRecord(const QString& recordName, const SessionResult& r)
{
    return recordName == DatabaseUuid::toStored(r.id);
}

InboundBatchOutcome applyInboundBatch(SessionStore& store, const QList<cloud::Record>& modifications,
                                      const QList<cloud::RecordDeletion>& deletions, const QString& linkKey)
{
    QList<FetchedSessionUpsert> upserts;
    upserts.reserve(modifications.size());
    for (const cloud::Record& record : modifications) {
        const QString& name = record.id.recordName;
        SessionResult result;
        try {
            result = SessionCloudCodec::sessionResult(record);
        } catch (const SessionCloudCodec::CodecError& error) {
            qCWarning(lcCloudSyncService).noquote()
                << QStringLiteral("Failed to decode fetched record %1: %2")
                       .arg(hashedPayload(name), privatePayload(error.localizedDescription()));
            continue;
        } catch (const std::exception& error) {
            qCWarning(lcCloudSyncService).noquote()
                << QStringLiteral("Failed to decode fetched record %1: %2")
                       .arg(hashedPayload(name), privatePayload(QString::fromUtf8(error.what())));
            continue;
        }
        if (!isOwnRecord(name, result)) {
            qCWarning(lcCloudSyncService).noquote()
                << QStringLiteral("Skipping fetched record %1: invalid session").arg(hashedPayload(name));
            continue;
        }
        upserts.append(
            {std::move(result), name, SessionCloudCodec::profileID(record).value_or(QStringLiteral("default"))});
    }
    QList<FetchedSessionDeletion> removed;
    for (const cloud::RecordDeletion& deletion : deletions) {
        if (const std::optional<QUuid> id = DatabaseUuid::fromText(deletion.id.recordName))
            removed.append({*id});
    }

    InboundBatchOutcome outcome;
    try {
        const CloudBatchCounts counts = store.applyCloudBatch(upserts, removed, linkKey);
        outcome.changed = counts.applied > 0 || counts.deleted > 0;
        outcome.deletionsQueued = counts.deletionsQueued;
    } catch (const std::exception& error) {
        qCWarning(lcCloudSyncService).noquote() << QStringLiteral("applyCloudBatch failed (%1 upserts, %2 deletes): %3")
                                                       .arg(upserts.size())
                                                       .arg(removed.size())
                                                       .arg(privatePayload(QString::fromUtf8(error.what())));
        outcome.failed = true;
    }
    return outcome;
}

}  // namespace

bool CloudSyncService::isNonRecoverableError(const cloud::CloudError& error)
{
    return cloud::isNonRecoverableError(error);
}

QString CloudSyncService::userMessage(const cloud::CloudError& error)
{
    return cloud::userMessage(error);
}

QFuture<bool> CloudSyncService::handleEvent(const cloud::Event& event, cloud::SyncEngine& engine)
{
    qCInfo(lcCloudSyncService).noquote() << QStringLiteral("event: %1").arg(cloud::eventName(event));
    // Events of an engine that is no longer ours change nothing.
    if (&engine != syncEngine_.get())
        return cloud::finishedFuture(true);
    const std::shared_ptr<cloud::SyncEngine> current = syncEngine_;

    if (const auto* update = std::get_if<cloud::StateUpdate>(&event)) {
        scheduleStateWrite(update->serialization);
    } else if (const auto* change = std::get_if<cloud::AccountChange>(&event)) {
        handleAccountChange(*change);
    } else if (const auto* fetched = std::get_if<cloud::FetchedRecordZoneChanges>(&event)) {
        return applyFetchedChanges(*fetched, current);
    } else if (const auto* sent = std::get_if<cloud::SentDatabaseChanges>(&event)) {
        handleSentDatabaseChanges(*sent);
    } else if (const auto* sentRecords = std::get_if<cloud::SentRecordZoneChanges>(&event)) {
        handleSentRecordZoneChanges(*sentRecords);
    } else if (const auto* database = std::get_if<cloud::FetchedDatabaseChanges>(&event)) {
        for (const cloud::DeletedZone& deleted : database->deletedZones) {
            if (deleted.zone == zoneID_)
                handleZoneLoss();
        }
    } else if (std::holds_alternative<cloud::DidFetchChanges>(event)) {
        flushInboundReload();
        compareWithFolder(current);
    } else if (std::holds_alternative<cloud::WillSendChanges>(event)) {
        errorsAtSendStart_ = errorsShown_;
    }
    return cloud::finishedFuture(true);
}

void CloudSyncService::handleAccountChange(const cloud::AccountChange& change)
{
    switch (change.type) {
    case cloud::AccountChange::Type::signIn:
        if (Setting::value(Setting::cloudSyncEnabled, defaults()))
            startBoot();
        return;
    case cloud::AccountChange::Type::signOut:
    case cloud::AccountChange::Type::switchAccounts:
        resetForAccountChange();
        return;
    }
}

void CloudSyncService::resetForAccountChange()
{
    qCInfo(lcCloudSyncService).noquote() << QStringLiteral(
        "Cloud account changed — starting afresh, resetting upload bookkeeping");
    // The new key first: on the state store's one queue it lands before the
    // state's removal, so no kill leaves a fresh engine over the old links.
    // Its folder's account is not known yet: the next boot adds it.
    accountId_.clear();
    renewLinkKey();
    // The waiting state is written first; the removal then wins, and the
    // dropped engine delivers no later state.
    stopEngine();
    stateStore().remove(QString::fromLatin1(kEngineStateKey));
    // The switch is the user's: sync stays on and starts afresh for the
    // folder now chosen, saying on the sync page whatever stops it there.
    if (Setting::value(Setting::cloudSyncEnabled, defaults()))
        startBoot();
}

std::optional<QString> CloudSyncService::storedLinkKey()
{
    const std::optional<QByteArray> stored = stateStore().data(QString::fromLatin1(kLinkKeyKey));
    if (!stored || stored->isEmpty() || stored->size() > 64)
        return std::nullopt;
    return QString::fromLatin1(*stored);
}

const QString& CloudSyncService::linkKey()
{
    if (linkKey_.isEmpty()) {
        if (const std::optional<QString> stored = storedLinkKey())
            linkKey_ = *stored;
        else
            makeLinkKey();
    }
    return linkKey_;
}

QString CloudSyncService::linkOwner()
{
    const QString& key = linkKey();
    return accountId_.isEmpty() ? key : key + u' ' + accountId_;
}

void CloudSyncService::makeLinkKey()
{
    linkKey_ = RandomIds::make().toString(QUuid::WithoutBraces);
    stateStore().setData(QString::fromLatin1(kLinkKeyKey), linkKey_.toLatin1());
}

void CloudSyncService::settleLinkKey(const QString& account)
{
    accountId_ = account;
    // The first boot of this version: the links an older one wrote stand.
    // Once a key is kept, links no key owns (an older archive restored) are
    // not trusted.
    trustUnownedLinks_ = linkKey_.isEmpty() && !storedLinkKey();
    linkKey();
}

void CloudSyncService::renewLinkKey(bool thenBackfill)
{
    makeLinkKey();
    QPointer<SessionStore> store = sessionStoreRef_;
    if (!store)
        return;
    // One UPDATE of every row: not on the GUI thread. The backfill adopts the
    // key too, so a kill before this lands loses nothing.
    jobs_.start(
        QStringLiteral("links"), JobSpec{},
        [store = SessionStore::held(store), key = linkOwner()]() -> std::optional<qint64> {
            SessionStore* s = store.get();
            if (!s)
                return std::nullopt;
            try {
                s->claimCloudLinks(key);
                return s->unsyncedCount();
            } catch (const std::exception& error) {
                qCWarning(lcCloudSyncService).noquote() << QStringLiteral("Failed to unlink the sessions: %1")
                                                               .arg(privatePayload(QString::fromUtf8(error.what())));
                return std::nullopt;
            }
        },
        [this, thenBackfill](std::optional<qint64> count) {
            if (count) {
                jobs_.cancel(QStringLiteral("count"));
                setUnsyncedCount(*count);
            }
            // The zone made again lacks every session and deletion: they go
            // up now, not at the next launch.
            if (thenBackfill && syncEngine_ && !nextRoundStarted_) {
                nextRoundStarted_ = true;
                runInitialBackfill();
            }
        });
}

void CloudSyncService::handleZoneLoss()
{
    if (!syncEngine_ || zoneLossHandledFor_.lock() == syncEngine_)
        return;
    zoneLossHandledFor_ = syncEngine_;
    qCWarning(lcCloudSyncService).noquote()
        << QStringLiteral("Session zone deleted in the cloud — unlinking sessions for a full upload");
    renewLinkKey(true);
    syncEngine_->state().add({cloud::PendingDatabaseChange::saveZone(zoneID_)});
}

void CloudSyncService::refetchForNewerCodec(cloud::SyncEngine& engine)
{
    if (SessionCloudCodec::kPayloadVersion <= Setting::value(Setting::sessionCodecVersion, defaults()))
        return;
    // Without the database token every zone is listed again, so the zone
    // is fetched from its start.
    engine.state().resetZoneToken(zoneID_);
    engine.state().setDatabaseToken(std::nullopt);
    Setting::set(Setting::sessionCodecVersion, SessionCloudCodec::kPayloadVersion, defaults());
}

void CloudSyncService::refetchAfterRestore(cloud::SyncEngine& engine)
{
    const QString key = QString::fromLatin1(kHistoryRestoredKey);
    if (!stateStore().data(key))
        return;
    // The process that restored still works on the history it replaced:
    // what it sends now reaches the folder, and the relaunch takes it in
    // from there. The mark waits for the restored history's first boot.
    if (sessionStoreRef_ && sessionStoreRef_->writesSuspended()) {
        qCInfo(lcCloudSyncService).noquote() << "The history was restored: its refetch waits for the relaunch";
        return;
    }
    qCInfo(lcCloudSyncService).noquote() << "The history was restored: the session zone is fetched from its start";
    engine.state().resetZoneToken(zoneID_);
    engine.state().setDatabaseToken(std::nullopt);
    // What the replaced history had not sent goes with it: a deletion sent
    // now would be a choice of the replaced history, not the restored one. The backfill queues the restored
    // history's own.
    engine.state().remove(engine.state().pendingRecordZoneChanges());
    // The forgotten token is on disk before the marker goes (one queue, in
    // order), so a kill in between fetches everything once more, never less.
    pendingStateSerialization_.reset();
    stateStore().setData(QString::fromLatin1(kEngineStateKey), engine.state().serialization().encode());
    stateStore().remove(key);
}

QFuture<bool> CloudSyncService::applyFetchedChanges(const cloud::FetchedRecordZoneChanges& changes,
                                                    std::shared_ptr<cloud::SyncEngine> engine)
{
    QPointer<SessionStore> store = sessionStoreRef_;
    if (!store)
        return cloud::finishedFuture(true);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    // What the page wrote is announced whatever becomes of its engine; only
    // the answer waits for it: a page of an engine gone meanwhile is left
    // unanswered (its engine asks no more). Written links belong to this
    // folder's key, so a change of folder since leaves the page's sessions
    // unlinked, for the next one. A slot of its own: the first page of the
    // next engine must not drop what this one wrote.
    const Read fetchedBy = engineSource_.read();
    jobs_.start(
        jobs_.uniqueSlot(QStringLiteral("inbound")), JobSpec{},
        [store = SessionStore::held(store), modifications = changes.modifications, deletions = changes.deletions,
         key = linkOwner()]() {
            SessionStore* s = store.get();
            if (!s)
                return InboundBatchOutcome{false, true};
            return applyInboundBatch(*s, modifications, deletions, key);
        },
        [this, store, promise, fetchedBy](InboundBatchOutcome outcome) {
            if (outcome.changed) {
                inboundChanged_ = true;
                inboundStore_ = store;
            }
            // Also kept in the history, for an engine that goes first.
            for (const QUuid& id : std::as_const(outcome.deletionsQueued))
                queueSessionDelete(id);
            if (!fetchedBy.isCurrent()) {
                // No fetch of its engine ends to reload the history.
                flushInboundReload();
                return;
            }
            if (!outcome.failed)
                markSyncSucceeded();
            // False keeps the zone's token where it was: the batch comes again.
            promise->addResult(!outcome.failed);
            promise->finish();
        });
    return future;
}

void CloudSyncService::flushInboundReload()
{
    if (!inboundChanged_)
        return;
    inboundChanged_ = false;
    if (SessionStore* store = inboundStore_.data())
        store->bumpReloadToken();
    inboundStore_.clear();
    if (onInboundChangesApplied)
        onInboundChangesApplied();
}

}  // namespace tavlo
