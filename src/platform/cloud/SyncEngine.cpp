/*
 * Runs send and fetch operations one at a time against a cloud database and reports to a delegate
 * through events. An operation waits in queue_ until startNext moves it to current_; its steps
 * then follow one another through futures, and complete settles its promise and lets the next one
 * start. After each wait stillRunning must be asked before going on, because invalidate may have
 * run in between. State changes made while no operation runs are gathered into one posted
 * StateUpdate.
 */
#include "platform/cloud/SyncEngine.h"
#include "platform/cloud/SyncEngineOperation.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/cloud/Futures.h"

#include <QFile>
#include <QPromise>

TAVLO_LOGGING_CATEGORY(lcSyncEngine, "com.tavlo.SyncEngine")

namespace tavlo::cloud {

// An empty list gives a scope that covers no zone, unlike all(), which leaves zones_ unset and
// covers every one. Repeated ids collapse in the set.
Scope Scope::zones(const QList<ZoneID>& zoneIDs)
{
    Scope scope;
    scope.zones_ = QSet<ZoneID>(zoneIDs.cbegin(), zoneIDs.cend());
    return scope;
}

SyncEngine::SyncEngine(Configuration configuration, QObject* parent)
    : QObject(parent),
      database_(std::move(configuration.database)),
      delegate_(configuration.delegate),
      clock_(configuration.clock ? *configuration.clock : Clock::system())
{
    if (configuration.state)
        state_.restore(*configuration.state);
    // What was saved for another folder (the app stopped before it saved
    // the state of the one chosen since) says nothing of this one: its
    // tokens and account go, as for a first launch, and no
    // account switch is seen. Changes still to send are the user's; they go.
    const QString place = database_ ? database_->place() : QString();
    if (!state_.place().isEmpty() && state_.place() != place) {
        qCInfo(lcSyncEngine) << "The saved sync state belongs to another folder; starting afresh for this one";
        state_.clearTokens();
        // accountStep takes an empty id as nothing to compare with and adopts the account it
        // finds.
        state_.setAccount(QString(), false);
    }
    state_.setPlace(place);
    // Set after the state is restored and adjusted, so none of that can reach onStateChanged and
    // mark a new engine's state dirty.
    state_.setChangeObserver([this] { onStateChanged(); });
    if (!database_ || !delegate_) {
        qCWarning(lcSyncEngine) << "Sync engine made without a database or delegate; it does nothing";
        valid_ = false;
    }
}

SyncEngine::~SyncEngine()
{
    // Settles the promises still open, so nobody is left waiting on a future of a destroyed
    // engine.
    invalidate();
}

double SyncEngine::now() const
{
    return clock_.now();
}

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
    // The caller gets a future that has already finished, not one that waits for a turn that never
    // comes.
    if (!valid_) {
        operation->done = true;
        operation->promise.addResult(std::optional<CloudError>(cancelledError()));
        operation->promise.finish();
        return future;
    }
    queue_.push_back(std::move(operation));
    // Posted, so the caller holds its future before any event goes out. Two requests in a row may
    // post two starts; one that finds current_ set returns without effect.
    if (!current_)
        QMetaObject::invokeMethod(
            this, [this] { startNext(); }, Qt::QueuedConnection);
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
    // The limit's end is exclusive: with until at 100, an operation starting at 99.5 fails, while
    // one starting at 100 clears the gate and runs.
    gate_.reset();
    switch (current_->kind) {
    case Operation::Kind::send:
        runSend(current_);
        break;
    case Operation::Kind::fetch:
        runFetch(current_);
        break;
    }
}

void SyncEngine::complete(const OperationPtr& operation, std::optional<CloudError> error)
{
    if (operation->done)
        return;
    // Set before the promise finishes, since a continuation may run right there and call
    // invalidate, which would complete this operation a second time.
    operation->done = true;
    if (error && !error->is(CloudError::operationCancelled))
        qCInfo(lcSyncEngine) << "Operation failed:" << error->domain << error->code
                             << privatePayload(error->description);
    operation->promise.addResult(std::move(error));
    operation->promise.finish();
    // current_ stays set while the promise finishes, so an operation asked from a continuation
    // just joins the queue and is started below.
    if (current_ == operation) {
        // The parameter may be a reference to current_ itself, as when startNext passes it, so it
        // must not be used after this reset.
        current_.reset();
        if (valid_) {
            // Posted ahead of the next start, because the update's callback does nothing while an
            // operation runs.
            if (stateDirty_)
                scheduleStateUpdate();
            if (!queue_.empty())
                QMetaObject::invokeMethod(
                    this, [this] { startNext(); }, Qt::QueuedConnection);
        }
    }
}

bool SyncEngine::stillRunning(const OperationPtr& operation) const
{
    // The comparison with current_ also stops a late callback of an operation that has already
    // given way to another.
    return valid_ && !operation->done && current_ == operation;
}

void SyncEngine::invalidate()
{
    if (!valid_ && !current_ && queue_.empty())
        return;
    // Cleared before anything completes, so complete posts no further start or update and a
    // request from a continuation is refused.
    valid_ = false;
    delegate_ = nullptr;
    state_.setChangeObserver({});
    std::deque<OperationPtr> queued;
    // Emptied first, so a nested call made while the promises finish finds nothing left to do.
    queued.swap(queue_);
    if (OperationPtr running = std::exchange(current_, nullptr))
        complete(running, cancelledError());
    for (const OperationPtr& operation : queued)
        complete(operation, cancelledError());
}

void SyncEngine::deliver(const OperationPtr& operation, Event event, std::function<void(bool)> next,
                         std::function<void()> cleanup)
{
    // Cleanup is owed even for an event that is not delivered: deliverRounds removes a page's
    // asset files through it.
    if (!stillRunning(operation)) {
        if (cleanup)
            cleanup();
        complete(operation, cancelledError());
        return;
    }
    // The event already carries its snapshot. Clearing the flag before the handler runs lets a
    // change made by the handler mark the state dirty again.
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
                     // A handler future that finished without a result counts as handled.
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
    // Several changes in one turn of the event loop share one update, which takes the state as it
    // is when the callback runs.
    if (updateScheduled_)
        return;
    updateScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            updateScheduled_ = false;
            // If an operation has started meanwhile, the flag stays set; a StateUpdate within that
            // operation clears it, or complete schedules another.
            if (!valid_ || current_ || !stateDirty_)
                return;
            stateDirty_ = false;
            delegate_->handleEvent(StateUpdate{state_.serialization()}, *this);
        },
        Qt::QueuedConnection);
}

// Calls next only when an account is available, after any sign-in or switch event has been
// handled; otherwise the operation ends here with an error.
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
                     // Taken before setAccount replaces it, for the comparisons and events below.
                     const QString kept = state_.accountId();
                     if (info.status == AccountStatus::available) {
                         const QString current = info.accountId;
                         if (state_.signedOut()) {
                             qCInfo(lcSyncEngine) << "Account signed in";
                             // Signing back in to the same account keeps the tokens, so fetching
                             // resumes where it stopped; another id starts from the beginning.
                             if (current != kept) {
                                 state_.clearTokens();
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
                         // The id is kept beside the flag, so the next sign-in can tell whether
                         // the same account came back.
                         state_.setAccount(kept, true);
                         deliver(operation, AccountChange{AccountChange::Type::signOut, kept, QString()},
                                 [this, operation](bool) {
                                     complete(operation, CloudError::make(CloudError::notAuthenticated));
                                 });
                         return;
                     }
                     // Later operations while still signed out end here, so signOut is not told
                     // again. Other unavailable statuses leave the stored account as it is.
                     complete(operation, unavailableAccountError(info.status));
                 });
}

}  // namespace tavlo::cloud
