// The outbound side's bookkeeping: record bases, parked positions applied
// once their text exists, and the reset when the cloud account changes.
#include "sync/CustomTextSyncService.h"

#include "customtext/CustomTextStore.h"
#include "platform/cloud/EngineStateStore.h"
#include "sync/CustomTextCloudCodec.h"
#include "sync/CustomTextSyncLog.h"

#include <QDir>

namespace tavlo {

void CustomTextSyncService::rememberRecordBase(const cloud::Record& record)
{
    recordBases_.insert(record.id, record.encodeSystemFields());
}

void CustomTextSyncService::applyDeferredPosition(const QString& textId)
{
    const auto parked = pendingInboundPosition_.find(textId);
    if (parked == pendingInboundPosition_.end())
        return;
    const CustomTextCloudCodec::InboundPosition position = *parked;
    pendingInboundPosition_.erase(parked);
    CustomTextStore& library = store();
    // An unloaded library would find no entry and drop the position.
    library.loadIfNeeded();
    const std::optional<CustomText> entry = library.entryIncludingDeleted(textId);
    if (!entry || entry->isDeleted())
        return;
    if (!CustomTextCloudCodec::shouldApplyPosition(entry->cursorUpdatedAt, position.cursorUpdatedAt))
        return;
    library.applyRemotePosition(position);
    if (onInboundChangesApplied)
        onInboundChangesApplied();
}

void CustomTextSyncService::resetForAccountChange()
{
    qCInfo(lcCustomTextSync).noquote()
        << QStringLiteral("Cloud account changed — disabling text sync, resetting upload bookkeeping");
    disable();
    // Queued after the write disable may have handed over, so the file goes.
    stateStore().remove(QString::fromLatin1(kEngineStateKey));
    recordBases_.clear();
    pendingInboundContent_.clear();
    pendingInboundPosition_.clear();
    deferredHealTombstoneId_.reset();
    // Removes links without following them.
    QDir(pendingSidecarFolder()).removeRecursively();
    // The next boot sends everything again, to whichever account it finds.
    store().markAllForUpload();
}

}  // namespace tavlo
