// The engine state kept across launches, the delayed send and the count of
// sessions not in the cloud yet.
#include "db/DatabaseQueue.h"
#include "db/SessionStore.h"
#include "platform/cloud/EngineStateStore.h"
#include "sync/CloudSyncService.h"
#include "sync/CloudSyncServiceLog.h"

namespace tavlo {

std::optional<cloud::StateSerialization> CloudSyncService::loadStateSerialization()
{
    const std::optional<QByteArray> bytes = stateStore().data(QString::fromLatin1(kEngineStateKey));
    if (!bytes)
        return std::nullopt;
    std::optional<cloud::StateSerialization> state = cloud::StateSerialization::decode(*bytes);
    if (!state) {
        // The stored value stays until the next write replaces it.
        qCWarning(lcCloudSyncService).noquote()
            << QStringLiteral("Failed to decode sync engine state: %1")
                   .arg(privatePayload(QStringLiteral("%1 bytes that are no engine state").arg(bytes->size())));
    }
    return state;
}

void CloudSyncService::persistStateSerialization()
{
    // The engine's own state while it is up: a change made during an
    // operation reaches the updates only at the operation's next step, and
    // an engine dropped before then would take it along.
    if (syncEngine_)
        pendingStateSerialization_ = syncEngine_->state().serialization();
    if (!pendingStateSerialization_)
        return;
    const cloud::StateSerialization state = std::move(*pendingStateSerialization_);
    pendingStateSerialization_.reset();
    stateStore().setData(QString::fromLatin1(kEngineStateKey), state.encode());
}

void CloudSyncService::scheduleStateWrite(const cloud::StateSerialization& serialization)
{
    pendingStateSerialization_ = serialization;
    if (!stateWriteTask_)
        stateWriteTask_ = std::make_unique<ScheduledItem>(scheduler());
    // A burst of updates is written once, after the last, as the latest.
    stateWriteTask_->schedule(kStateWriteDelay, [this] { persistStateSerialization(); });
}

void CloudSyncService::scheduleSendKick(double delay)
{
    if (!syncEngine_)
        return;
    if (!sendKickTask_)
        sendKickTask_ = std::make_unique<ScheduledItem>(scheduler());
    sendKickTask_->schedule(delay, [this] { sendChangesNow(); });
}

void CloudSyncService::refreshUnsyncedCount()
{
    QPointer<SessionStore> store = sessionStoreRef_;
    if (!store)
        return;
    // A newer count calls the one before off, so none lands out of order.
    jobs_.start(
        QStringLiteral("count"), JobSpec{},
        [store = SessionStore::held(store)]() -> std::optional<qint64> {
            try {
                SessionStore* s = store.get();
                return s ? std::optional(s->unsyncedCount()) : std::nullopt;
            } catch (const std::exception&) {
                return std::nullopt;  // the count keeps its value; nothing is logged
            }
        },
        [this](std::optional<qint64> count) {
            if (count)
                setUnsyncedCount(*count);
        });
}

}  // namespace tavlo
