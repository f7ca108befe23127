/*
 * Builds the pieces for testing sync engines against an in-memory cloud without a real service. A
 * machine ties one device's view of the cloud to its own delegate and engine, so two machines over
 * the same cloud act as two devices. Tests queue changes in the engine's state. When the engine
 * sends, the delegate turns the pending changes in scope into a batch, and it appends the events
 * it is handed to a list that tests read back as names or by type. Hooks on the delegate replace
 * its default answers.
 */
#pragma once

// A delegate that records what a sync engine tells it, and the engines of
// one or two "machines" over one in-memory cloud.

#include "platform/Clock.h"
#include "platform/cloud/Futures.h"
#include "platform/cloud/InMemoryCloud.h"
#include "platform/cloud/SyncEngine.h"
#include "support/AwaitFuture.h"

#include <QCoreApplication>
#include <QThread>
#include <functional>
#include <memory>
#include <mutex>

namespace tavlo::test {

inline const cloud::ZoneID kEngineZone{QStringLiteral("TavloSessions")};

inline cloud::RecordID engineRecordId(const QString& name, const cloud::ZoneID& zone = kEngineZone)
{
    return cloud::RecordID{name, zone};
}

// A record a provider makes for a name: a "Session" with one text field.
inline cloud::Record engineRecord(const cloud::RecordID& id)
{
    cloud::Record record(id, QStringLiteral("Session"));
    record.setField(QStringLiteral("body"), QStringLiteral("body of ") + id.recordName);
    return record;
}

// Answers the engine with futures that are already finished, except for the batch, which is
// finished when its records are built. Set the hooks before the engine calls in, since they are
// read at the time of each call.
class RecordingDelegate final : public cloud::SyncEngineDelegate {
public:
    QList<cloud::Event> events;
    // What handleEvent answers (and may do first); by default true.
    std::function<bool(const cloud::Event&, cloud::SyncEngine&)> onEvent;
    // Builds records; by default engineRecord for every id.
    cloud::RecordProvider provider = [](const cloud::RecordID& id) { return engineRecord(id); };
    // When set, replaces the options the engine proposes for a fetch as a whole; nothing is
    // merged. When empty, the engine's own options are used.
    std::optional<cloud::FetchChangesOptions> fetchOptions;
    // Counts requests that were answered with no batch as well, so it can be greater than the
    // number of batches built.
    int batchRequests = 0;

    QFuture<bool> handleEvent(const cloud::Event& event, cloud::SyncEngine& engine) override
    {
        // Recorded before onEvent runs, so a handler that looks at events finds the current one
        // already last in the list.
        events.append(event);
        return cloud::finishedFuture(onEvent ? onEvent(event, engine) : true);
    }

    QFuture<std::optional<cloud::RecordZoneChangeBatch>>
    nextRecordZoneChangeBatch(const cloud::SendChangesContext& context, cloud::SyncEngine& engine) override
    {
        ++batchRequests;
        QList<cloud::PendingRecordZoneChange> pending;
        // The state may hold changes outside the scope of this send. Without the filter a send
        // limited to some changes would carry the others too.
        for (const auto& change : engine.state().pendingRecordZoneChanges()) {
            if (context.options.scope.contains(change))
                pending.append(change);
        }
        // Nothing in scope is answered with no batch at all, not with an empty one.
        if (pending.isEmpty())
            return cloud::finishedFuture(std::optional<cloud::RecordZoneChangeBatch>());
        auto counted = [this](const cloud::RecordID& id) {
            {
                // The provider may be called on another thread than the test's, hence the lock. It
                // ends before provider runs, so a provider that itself calls providerCalls() does
                // not lock the same mutex twice.
                std::lock_guard lock(mutex_);
                providerThreads_.append(QThread::currentThread());
                providerCalls_.append(id.recordName);
            }
            return provider(id);
        };
        return cloud::RecordZoneChangeBatch::make(pending, counted, engine.database()->limits())
            .then([](cloud::RecordZoneChangeBatch batch) { return std::optional(std::move(batch)); });
    }

    cloud::FetchChangesOptions nextFetchChangesOptions(const cloud::FetchChangesContext& context,
                                                       cloud::SyncEngine&) override
    {
        return fetchOptions.value_or(context.options);
    }

    // The events' names, with the sizes of the sent and fetched ones:
    // "sentRecordZoneChanges:2+0/0+0" (saved + failed saves / deleted + failed deletes).
    QStringList names() const
    {
        QStringList out;
        for (const auto& event : events) {
            QString name = cloud::eventName(event);
            if (const auto* sent = std::get_if<cloud::SentRecordZoneChanges>(&event)) {
                name += QStringLiteral(":%1+%2/%3+%4")
                            .arg(sent->savedRecords.size())
                            .arg(sent->failedRecordSaves.size())
                            .arg(sent->deletedRecordIDs.size())
                            .arg(sent->failedRecordDeletes.size());
            }
            out.append(name);
        }
        return out;
    }

    // Copies the events of one kind in the order they came. E must be one of the alternatives of
    // cloud::Event, or std::get_if does not compile.
    template <class E>
    QList<E> eventsOf() const
    {
        QList<E> out;
        for (const auto& event : events) {
            if (const auto* typed = std::get_if<E>(&event))
                out.append(*typed);
        }
        return out;
    }

    QList<QThread*> providerThreads() const
    {
        std::lock_guard lock(mutex_);
        return providerThreads_;
    }
    QStringList providerCalls() const
    {
        std::lock_guard lock(mutex_);
        return providerCalls_;
    }

private:
    // Guards the two provider lists only; events and batchRequests are used without it. Both lists
    // grow under one lock, so the same index in each describes the same call.
    mutable std::mutex mutex_;
    QList<QThread*> providerThreads_;
    QStringList providerCalls_;
};

// One machine: a delegate and an engine on a device view of the cloud.
struct EngineMachine {
    EngineMachine(cloud::InMemoryCloud& cloud, const QString& deviceId, const Clock& clock,
                  std::optional<cloud::StateSerialization> state = std::nullopt)
        : database(cloud.database(deviceId))
    {
        // Made in the body, when the delegate is already constructed, because the engine is given
        // its address. The clock is passed by address too and stays the caller's.
        engine = std::make_unique<cloud::SyncEngine>(
            cloud::SyncEngine::Configuration{database, std::move(state), &delegate, false, &clock});
    }

    void addSaves(const QStringList& names, const cloud::ZoneID& zone = kEngineZone)
    {
        QList<cloud::PendingRecordZoneChange> changes;
        for (const QString& name : names)
            changes.append(cloud::PendingRecordZoneChange::saveRecord(engineRecordId(name, zone)));
        engine->state().add(changes);
    }

    // Gives the queue in its own order with the kind in front: a save of "a" and then a deletion
    // of "b" read "s:a", "d:b".
    QStringList pendingNames() const
    {
        QStringList out;
        for (const auto& change : engine->state().pendingRecordZoneChanges())
            out.append((change.isSave() ? QStringLiteral("s:") : QStringLiteral("d:")) + change.id.recordName);
        return out;
    }

    std::shared_ptr<cloud::CloudDatabase> database;
    // Declared before the engine, so it is destroyed after it. Its mutex also keeps a machine from
    // being copied or moved, which would change the address the engine was given.
    RecordingDelegate delegate;
    std::unique_ptr<cloud::SyncEngine> engine;
};

// Lets queued work (state updates, started operations) run.
inline void settleEvents()
{
    // Handling one event can queue another, so several passes are made. The number is fixed: a
    // longer chain may remain, and work on other threads is not waited for.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

}  // namespace tavlo::test
