// What the engine reports about sent changes: saved records acknowledged,
// failed saves judged, and a zone that the cloud lost filled again.
#include "sync/CustomTextSyncService.h"

#include "customtext/CustomTextStore.h"
#include "platform/cloud/CloudErrorJudgement.h"
#include "sync/CustomTextCloudCodec.h"
#include "sync/CustomTextSyncLog.h"

namespace tavlo {

namespace {

bool isPositionRecordName(const QString& recordName)
{
    return recordName.startsWith(QLatin1String("pos_"));
}

}  // namespace

void CustomTextSyncService::handleSentRecordZoneChanges(const cloud::SentRecordZoneChanges& event)
{
    CustomTextStore& library = store();
    library.loadIfNeeded();
    for (const cloud::Record& record : event.savedRecords) {
        // Whatever its name: the next save of that id builds on this copy.
        rememberRecordBase(record);
        const QString& name = record.id.recordName;
        const std::optional<QString> textId = CustomTextCloudCodec::textIdFromRecordName(name);
        if (!textId)
            continue;
        // The store clears a flag only while the entry still holds the sent
        // values, so a change made during the send stays pending.
        if (isPositionRecordName(name)) {
            library.markPositionUploaded(*textId,
                                         CustomTextCloudCodec::recordDate(record, QStringLiteral("cursorUpdatedAt")),
                                         record.boolValue(QStringLiteral("rememberPosition")).value_or(true),
                                         CustomTextCloudCodec::recordDate(record, QStringLiteral("lastUsedAt")));
        } else {
            const auto [nameStamp, wordsStamp] = CustomTextCloudCodec::recordStamps(record);
            library.markContentUploaded(
                *textId, nameStamp, wordsStamp,
                CustomTextCloudCodec::recordDate(record, QStringLiteral("deletedAt")).has_value());
        }
    }

    // A deletion that went up as a removal of the record (below): done.
    for (const cloud::RecordID& id : event.deletedRecordIDs) {
        const std::optional<QString> textId = CustomTextCloudCodec::textIdFromRecordName(id.recordName);
        const std::optional<CustomText> local =
            textId && !isPositionRecordName(id.recordName) ? library.entryIncludingDeleted(*textId) : std::nullopt;
        if (local && local->isDeleted())
            library.markContentUploaded(*textId, local->nameStamp, local->wordsStamp, true);
    }

    std::optional<QString> message;
    bool refilled = false;
    for (const cloud::FailedRecordSave& failure : event.failedRecordSaves) {
        const cloud::CloudError& error = failure.error;
        qCWarning(lcCustomTextSync).noquote()
            << QStringLiteral("Text save failed for %1: %2")
                   .arg(hashedPayload(failure.record.id.recordName), privatePayload(error.description));
        if (cloud::isNonRecoverableError(error)) {
            // Not queued again: the entry keeps its flag until the user acts.
            if (!message)
                message = cloud::userMessage(error);
            if (error.is(cloud::CloudError::userDeletedZone) && !refilled) {
                refilled = true;
                refillZone(false);
            }
        } else if (error.is(cloud::CloudError::zoneNotFound)) {
            // The failed record is among the flagged ones; later 26s of this
            // event find their saves pending already.
            if (!refilled) {
                refilled = true;
                refillZone(true);
            }
        } else if (error.is(cloud::CloudError::serverRecordChanged)) {
            // Only a test backend refuses a save so. The copy there is the
            // next save's base, and the text stays flagged: the next fetch
            // brings that copy, judged by its versions as any fetched one.
            if (const std::shared_ptr<const cloud::Record> server = failure.error.serverRecord;
                server && server->id == failure.record.id)
                rememberRecordBase(*server);
        }
    }
    // A deletion goes up as a removal: its failure is shown as a save's is;
    // the entry keeps its flag, so the next send takes it again.
    for (const cloud::FailedRecordDelete& failure : event.failedRecordDeletes) {
        const cloud::CloudError& error = failure.error;
        qCWarning(lcCustomTextSync).noquote()
            << QStringLiteral("Text deletion failed for %1: %2")
                   .arg(hashedPayload(failure.id.recordName), privatePayload(error.description));
        if (cloud::isNonRecoverableError(error)) {
            if (!message)
                message = cloud::userMessage(error);
        } else if (error.is(cloud::CloudError::zoneNotFound) && !refilled) {
            refilled = true;
            refillZone(true);
        }
    }
    if (message)
        surfaceSyncError(*message);
}

void CustomTextSyncService::handleFailedZoneSaves(const cloud::SentDatabaseChanges& event)
{
    for (const cloud::ZoneFailure& failure : event.failedZoneSaves) {
        qCWarning(lcCustomTextSync).noquote()
            << QStringLiteral("Text zone save failed: %1").arg(privatePayload(failure.error.description));
        if (cloud::isNonRecoverableError(failure.error)) {
            surfaceSyncError(cloud::userMessage(failure.error));
            return;
        }
    }
}

void CustomTextSyncService::refillZone(bool queueTexts)
{
    qCWarning(lcCustomTextSync).noquote()
        << QStringLiteral("Text zone lost in the cloud — flagging every text for a full upload");
    // The server holds none of these copies any more: a save on one of
    // their tags would fail as an unknown item.
    for (auto it = recordBases_.begin(); it != recordBases_.end();) {
        if (it.key().zone == zoneID_)
            it = recordBases_.erase(it);
        else
            ++it;
    }
    CustomTextStore& library = store();
    library.loadIfNeeded();
    library.markAllForUpload();
    if (!syncEngine_)
        return;
    // A zone made again restarts its change log.
    syncEngine_->state().resetZoneToken(zoneID_);
    syncEngine_->state().add({cloud::PendingDatabaseChange::saveZone(zoneID_)});
    if (!queueTexts)
        return;
    for (const QString& id : library.pendingContentUploadIds())
        queueContentUpload(id);
    for (const QString& id : library.pendingPositionUploadIds())
        queuePositionUpload(id);
}

}  // namespace tavlo
