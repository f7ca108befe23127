#pragma once

#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/RecordZoneChangeBatch.h"
#include "platform/cloud/StateSerialization.h"
#include "platform/cloud/SyncEngineState.h"
#include "platform/cloud/SyncEvents.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <deque>
#include <memory>
#include <optional>

namespace tavlo {
class Clock;
}

namespace tavlo::cloud {

class SyncEngine;

// Which zones an operation covers. The scope the engine hands its delegate
// while sending also leaves out the changes already offered in that send and
// those waiting for a retry-after, so a delegate that offers "the pending
// changes the scope contains" never offers one twice in a send.
class Scope {
public:
    static Scope all() { return Scope(); }
    static Scope zones(const QList<ZoneID>& zoneIDs);

    bool isAll() const { return !zones_.has_value(); }
    const std::optional<QSet<ZoneID>>& zoneIDs() const { return zones_; }
    bool containsZone(const ZoneID& zone) const { return !zones_ || zones_->contains(zone); }
    bool contains(const PendingRecordZoneChange& change) const
    {
        return containsZone(change.id.zone) && !excluded_.contains(change);
    }
    bool contains(const PendingDatabaseChange& change) const { return containsZone(change.zone); }

    // The engine's own narrowing within one send.
    void exclude(const PendingRecordZoneChange& change) { excluded_.insert(change); }

private:
    std::optional<QSet<ZoneID>> zones_;
    QSet<PendingRecordZoneChange> excluded_;
};

struct SendChangesOptions {
    Scope scope;
};

struct FetchChangesOptions {
    Scope scope;
};

struct SendChangesContext {
    SendChangesOptions options;
};

struct FetchChangesContext {
    FetchChangesOptions options;
};

// What the engine asks of the service that drives it. Called on the GUI
// thread; the engine waits for each returned future before it goes on.
class SyncEngineDelegate {
public:
    virtual ~SyncEngineDelegate() = default;
    // True: handled. False matters only for fetched record-zone changes: the
    // zone's token does not advance.
    virtual QFuture<bool> handleEvent(const Event& event, SyncEngine& engine) = 0;
    // The next batch to send, or none to end the send.
    virtual QFuture<std::optional<RecordZoneChangeBatch>> nextRecordZoneChangeBatch(const SendChangesContext& context,
                                                                                    SyncEngine& engine) = 0;
    virtual FetchChangesOptions nextFetchChangesOptions(const FetchChangesContext& context, SyncEngine& engine)
    {
        Q_UNUSED(engine);
        return context.options;
    }
};

// Keeps one device's changes in step with a cloud database: holds the pending
// changes and tokens (`state()`), sends and fetches when asked, and tells its
// delegate what happened through events. Lives on the GUI thread.
//
// Guarantees: events reach the delegate on the GUI thread in a fixed order,
// each handler's future is awaited; operations run one at a time in the order
// asked; after invalidate() no event, no delegate call and no backend call,
// and an operation under way completes with operationCancelled. It never
// syncs on its own.
class SyncEngine : public QObject {
    Q_OBJECT

public:
    struct Configuration {
        std::shared_ptr<CloudDatabase> database;
        std::optional<StateSerialization> state;
        SyncEngineDelegate* delegate = nullptr;
        bool automaticallySync = false;  // only false exists here
        const Clock* clock = nullptr;    // none: the system clock
    };

    explicit SyncEngine(Configuration configuration, QObject* parent = nullptr);
    ~SyncEngine() override;

    SyncEngineState& state() { return state_; }
    const SyncEngineState& state() const { return state_; }
    const std::shared_ptr<CloudDatabase>& database() const { return database_; }
    bool isValid() const { return valid_; }

    // Sends the pending changes in scope. None is success.
    QFuture<std::optional<CloudError>> sendChanges(const SendChangesOptions& options = {});
    // Fetches the changes of the zones the delegate's fetch options name. A
    // zone's token advances page by page, only when the handler of the page
    // answers true; this device's own versions come too (its handler alone
    // knows whether it still holds them). None is success.
    QFuture<std::optional<CloudError>> fetchChanges(const FetchChangesOptions& options = {});

    // Ends the engine for good.
    void invalidate();

    // Records a fetch asks for per page.
    static constexpr int kFetchPageSize = 400;

private:
    struct Operation;
    using OperationPtr = std::shared_ptr<Operation>;

    QFuture<std::optional<CloudError>> enqueue(OperationPtr operation);
    void startNext();
    void complete(const OperationPtr& operation, std::optional<CloudError> error);
    bool stillRunning(const OperationPtr& operation) const;
    // Hands the event to the delegate and, once its handler has finished,
    // calls `next` with its answer. `cleanup` runs once the handler is done
    // (or at once when the event is not delivered), whatever happens next.
    static QList<FetchedRecordZoneChanges> splitByName(FetchedRecordZoneChanges event);
    void deliverRounds(const OperationPtr& operation, qsizetype index, QList<FetchedRecordZoneChanges> rounds,
                       std::function<void()> advance);
    void deliver(const OperationPtr& operation, Event event, std::function<void(bool)> next,
                 std::function<void()> cleanup = {});
    void onStateChanged();
    void scheduleStateUpdate();
    double now() const;

    void accountStep(const OperationPtr& operation, std::function<void()> next);

    void runSend(const OperationPtr& operation);
    void sendZones(const OperationPtr& operation);
    void sendRound(const OperationPtr& operation);
    void sendBatch(const OperationPtr& operation, RecordZoneChangeBatch batch, quint64 removalsBefore);
    void modifySplitting(const OperationPtr& operation, QList<Record> saves, QList<RecordID> deletes,
                         std::function<void(ModifyRecordsResult, std::optional<CloudError>)> done);
    SentRecordZoneChanges applyItemRules(const OperationPtr& operation, const ModifyRecordsResult& result);
    void finishSend(const OperationPtr& operation);

    void runFetch(const OperationPtr& operation);
    void fetchDatabase(const OperationPtr& operation);
    void fetchZone(const OperationPtr& operation, qsizetype index);
    void fetchZonePage(const OperationPtr& operation, qsizetype index);
    // Own records the database no longer holds whole go up again.
    void sendAgain(const QList<RecordID>& ids);
    void endZone(const OperationPtr& operation, qsizetype index, std::optional<CloudError> error, bool applied);
    void finishFetch(const OperationPtr& operation);

    std::shared_ptr<CloudDatabase> database_;
    SyncEngineDelegate* delegate_;
    const Clock& clock_;
    SyncEngineState state_;
    bool valid_ = true;
    std::deque<OperationPtr> queue_;
    OperationPtr current_;
    bool stateDirty_ = false;
    bool updateScheduled_ = false;
    // An operation-level rate limit: operations asked before `until` fail with
    // `error` without a backend call.
    struct Gate {
        double until = 0;
        CloudError error;
    };
    std::optional<Gate> gate_;
};

}  // namespace tavlo::cloud
