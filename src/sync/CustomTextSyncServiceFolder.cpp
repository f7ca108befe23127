// What the folder holds against the library: sent is what the folder lacks.
#include "customtext/CustomTextStore.h"
#include "platform/cloud/Futures.h"
#include "sync/CustomTextSyncLog.h"
#include "sync/CustomTextSyncService.h"

namespace tavlo {

void CustomTextSyncService::compareWithFolder()
{
    const std::shared_ptr<cloud::SyncEngine> engine = syncEngine_;
    if (!engine)
        return;
    // Held weakly: the database that keeps the future must not keep its
    // own engine alive.
    const std::weak_ptr<cloud::SyncEngine> weakEngine = engine;
    cloud::whenFinished(
        engine->database()->fetchHoldings(zoneID_, true), this,
        [this, weakEngine](const QFuture<cloud::CloudResult<cloud::ZoneHoldings>>& future) {
            const std::shared_ptr<cloud::SyncEngine> engine = weakEngine.lock();
            if (!engine || engine != syncEngine_ || future.resultCount() == 0 || !future.result().ok())
                return;
            const cloud::ZoneHoldings holdings = *future.result().value;
            QHash<QString, QList<CustomTextCloudCodec::InboundContent>> contents;
            QHash<QString, QList<CustomTextCloudCodec::InboundPosition>> positions;
            for (const cloud::Record& record : holdings.versions) {
                try {
                    if (const auto textId = CustomTextCloudCodec::textIdFromRecordName(record.id.recordName)) {
                        if (record.id.recordName.startsWith(QLatin1String("pos_")))
                            positions[*textId].append(CustomTextCloudCodec::decodePosition(record, clock()));
                        else
                            contents[*textId].append(CustomTextCloudCodec::decodeContent(record, clock(), false));
                    }
                } catch (const std::exception&) {
                    // A version no reader here takes holds nothing this
                    // computer could compare with.
                }
            }
            CustomTextStore& library = store();
            library.loadIfNeeded();
            QList<cloud::PendingRecordZoneChange> removals;
            QStringList lacking;
            QStringList positionsLacking;
            QList<std::pair<QString, QDateTime>> deletedThere;
            for (const CustomText& text : library.entries()) {
                const QString& id = text.id;
                const QList<CustomTextCloudCodec::InboundContent> held = contents.value(id);
                const auto tombstone =
                    std::find_if(held.cbegin(), held.cend(),
                                 [](const CustomTextCloudCodec::InboundContent& c) { return c.isDeletion(); });
                const bool heldDeleted = holdings.deleted.contains(id) || tombstone != held.cend();
                if (text.isDeleted()) {
                    if (!heldDeleted)
                        removals.append(cloud::PendingRecordZoneChange::deleteRecord(cloud::RecordID{id, zoneID_}));
                    continue;
                }
                // The folder holds it deleted, and a deletion wins, whatever
                // brought the text back here (a restore) or kept it (a page
                // fetched before the deletion came).
                if (heldDeleted) {
                    deletedThere.append({id, tombstone != held.cend() ? *tombstone->deletedAt : clock().nowDate()});
                    continue;
                }
                // What the app ships and no one changed is on every computer.
                if (text.nameStamp.at <= cloud::kLowestStamp && text.wordsStamp.at <= cloud::kLowestStamp
                    && !contents.contains(id))
                    continue;
                // Held by files still on their way: nothing to compare with yet.
                if (!holdings.onTheirWay.contains(id) && CustomTextCloudCodec::folderLacks(text, contents.value(id)))
                    lacking.append(id);
                if (!holdings.onTheirWay.contains(CustomTextCloudCodec::positionRecordName(id))
                    && CustomTextCloudCodec::folderLacksPosition(text, positions.value(id)))
                    positionsLacking.append(id);
            }
            if (!removals.isEmpty() || !lacking.isEmpty() || !positionsLacking.isEmpty()) {
                qCInfo(lcCustomTextSync).noquote()
                    << QStringLiteral("The sync folder lacks %1 text(s), %2 reading position(s) and %3 deletion(s) "
                                      "of this library")
                           .arg(lacking.size())
                           .arg(positionsLacking.size())
                           .arg(removals.size());
            }
            // The flags and deletions as one remote change: one index write,
            // one notification.
            library.beginRemoteChanges();
            for (const auto& [id, deletedAt] : std::as_const(deletedThere))
                applyFolderDeletion(id, deletedAt);
            for (const QString& id : std::as_const(lacking))
                library.markForContentUpload(id);
            for (const QString& id : std::as_const(positionsLacking))
                library.markForPositionUpload(id);
            library.endRemoteChanges();
            if (!deletedThere.isEmpty() && onInboundChangesApplied)
                onInboundChangesApplied();
            QList<cloud::PendingRecordZoneChange> changes = removals;
            for (const QString& id : std::as_const(lacking))
                changes.append(cloud::PendingRecordZoneChange::saveRecord(cloud::RecordID{id, zoneID_}));
            for (const QString& id : std::as_const(positionsLacking))
                changes.append(cloud::PendingRecordZoneChange::saveRecord(
                    cloud::RecordID{CustomTextCloudCodec::positionRecordName(id), zoneID_}));
            if (!changes.isEmpty()) {
                engine->state().add(changes);
                scheduleSendKick(kSendKickDelay);
            }
        });
}

}  // namespace tavlo
