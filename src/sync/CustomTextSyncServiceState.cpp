// The engine state kept across launches.
#include "sync/CustomTextSyncService.h"

#include "platform/cloud/EngineStateStore.h"
#include "sync/CustomTextSyncLog.h"

namespace tavlo {

void CustomTextSyncService::engineStateDidUpdate(const cloud::StateSerialization& state)
{
    pendingStateSerialization_ = state;
    if (!stateWriteTask_)
        stateWriteTask_ = std::make_unique<ScheduledItem>(scheduler());
    // A burst of updates is written once, after the last, as the latest.
    stateWriteTask_->schedule(kStateWriteDelay, [this] { persistEngineState(); });
}

void CustomTextSyncService::persistEngineState()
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

std::optional<cloud::StateSerialization> CustomTextSyncService::restoreEngineState()
{
    const std::optional<QByteArray> bytes = stateStore().data(QString::fromLatin1(kEngineStateKey));
    if (!bytes)
        return std::nullopt;
    std::optional<cloud::StateSerialization> state = cloud::StateSerialization::decode(*bytes);
    if (!state) {
        // The engine starts afresh; the stored bytes stay until the next write.
        qCWarning(lcCustomTextSync).noquote()
            << QStringLiteral("Failed to decode text sync engine state: %1")
                   .arg(privatePayload(QStringLiteral("%1 bytes that are no engine state").arg(bytes->size())));
    }
    return state;
}

}  // namespace tavlo
