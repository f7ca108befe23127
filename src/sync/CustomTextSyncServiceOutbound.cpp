// The road of a local change to the cloud (the batches and their record
// provider), record bases, held-back texts and parked positions applied
// later, and the reset when the cloud account changes.
#include "sync/CustomTextSyncService.h"

#include "customtext/CustomTextStore.h"
#include "model/Unicode.h"
#include "platform/Files.h"
#include "platform/cloud/EngineStateStore.h"
#include "platform/cloud/Futures.h"
#include "sync/CustomTextCloudCodec.h"
#include "sync/CustomTextSyncLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPromise>
#include <algorithm>
#include <mutex>

namespace tavlo {

namespace {

// What the record provider could not build during one batch; the provider
// runs on a worker, the builder reads it on the GUI thread afterwards.
struct OutboundDropList {
    std::mutex mutex;
    QList<cloud::RecordID> ids;
    std::once_flag pruned;
    // Why a text could not be packed here (its temporary folder refused, a
    // full disk): it stays to be sent, and the user is told.
    QString stopped;

    void add(const cloud::RecordID& id)
    {
        std::lock_guard lock(mutex);
        ids.append(id);
    }
    void stop(const QString& why)
    {
        std::lock_guard lock(mutex);
        stopped = why;
    }
};

}  // namespace

std::optional<CustomTextCloudCodec::InboundContent> CustomTextSyncService::readPendingSidecar(const QString& path,
                                                                                              const QString& textId)
{
    const Files::CappedRead read = Files::readCapped(path, sidecarCap.bytes());
    if (!read)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*read);
    if (!document.isObject())
        return std::nullopt;
    std::optional<CustomTextCloudCodec::InboundContent> content =
        CustomTextCloudCodec::InboundContent::fromJson(document.object());
    if (!content || content->textId != textId)
        return std::nullopt;
    return content;
}

QFuture<std::optional<cloud::RecordZoneChangeBatch>>
CustomTextSyncService::nextRecordZoneChangeBatch(const cloud::SendChangesContext& context, cloud::SyncEngine& engine)
{
    using Batch = std::optional<cloud::RecordZoneChangeBatch>;
    CustomTextStore& library = store();
    library.loadIfNeeded();
    // A deletion goes up as the removal of its record, which wins over
    // every version of it for good; a save of it would be one version more.
    QList<cloud::PendingRecordZoneChange> removalsOfDeleted;
    for (const cloud::PendingRecordZoneChange& change : engine.state().pendingRecordZoneChanges()) {
        if (!change.isSave() || change.id.recordName.startsWith(QLatin1String("pos_")))
            continue;
        const std::optional<QString> textId = CustomTextCloudCodec::textIdFromRecordName(change.id.recordName);
        const std::optional<CustomText> entry = textId ? library.entryIncludingDeleted(*textId) : std::nullopt;
        if (entry && entry->isDeleted())
            removalsOfDeleted.append(cloud::PendingRecordZoneChange::deleteRecord(change.id));
    }
    if (!removalsOfDeleted.isEmpty())
        engine.state().add(removalsOfDeleted);
    QList<cloud::PendingRecordZoneChange> kept;
    // What each change was when read here: one changed again while the
    // batch is packed (a text deleted meanwhile) is not the one dropped.
    QHash<cloud::PendingRecordZoneChange, quint64> versions;
    for (const cloud::PendingRecordZoneChange& change : engine.state().pendingRecordZoneChanges()) {
        if (context.options.scope.contains(change)) {
            kept.append(change);
            versions.insert(change, engine.state().versionOf(change));
        }
    }
    if (kept.isEmpty())
        return cloud::finishedFuture(Batch());

    QHash<cloud::RecordID, OutboundItem> items;
    QList<cloud::PendingRecordZoneChange> removals;
    for (const cloud::PendingRecordZoneChange& change : kept) {
        if (!change.isSave())
            continue;
        const QString& name = change.id.recordName;
        const bool isPosition = name.startsWith(QLatin1String("pos_"));
        const std::optional<QString> textId = CustomTextCloudCodec::textIdFromRecordName(name);
        const std::optional<CustomText> entry = textId ? library.entryIncludingDeleted(*textId) : std::nullopt;
        // A tombstone's content goes up (it carries the deletion); its
        // position never does.
        if (!entry || (isPosition && entry->isDeleted())) {
            removals.append(change);
            continue;
        }
        const std::optional<QString> cleaned = library.textFilePath(*textId, CustomTextStore::TextFile::cleaned);
        const std::optional<QString> raw = library.textFilePath(*textId, CustomTextStore::TextFile::raw);
        const auto base = recordBases_.constFind(change.id);
        items.insert(change.id,
                     OutboundItem{*entry, cleaned.value_or(QString()), raw.value_or(QString()), isPosition,
                                  base == recordBases_.constEnd() ? std::nullopt : std::optional<QByteArray>(*base)});
    }
    if (!removals.isEmpty())
        engine.state().remove(removals);
    // Removals of records (a deletion that met a copy it could not read)
    // go in the batch as they are.
    const bool removes = std::any_of(kept.cbegin(), kept.cend(),
                                     [](const cloud::PendingRecordZoneChange& change) { return !change.isSave(); });
    if (items.isEmpty() && !removes)
        return cloud::finishedFuture(Batch());

    auto drops = std::make_shared<OutboundDropList>();
    std::shared_ptr<cloud::AssetStaging> staging = engine.database()->assetStaging();
    // Touches no service or store state: the snapshot, the files, the list.
    cloud::RecordProvider provider = [items, drops,
                                      staging](const cloud::RecordID& id) -> std::optional<cloud::Record> {
        const auto found = items.constFind(id);
        if (found == items.constEnd()) {
            drops->add(id);
            return std::nullopt;
        }
        const OutboundItem& item = *found;
        if (item.isPosition)
            return CustomTextCloudCodec::encodePosition(item.entry, id, item.baseSystemFields);
        // Left running for weeks, the app would otherwise keep every asset
        // it ever sent.
        std::call_once(drops->pruned, [&staging] { staging->prune(); });
        std::optional<QByteArray> cleaned;
        std::optional<QByteArray> raw;
        if (!item.entry.isDeleted()) {
            // Larger files are refused by every receiver: unreadable here.
            if (Files::CappedRead read = Files::readCapped(item.cleanedPath, CustomTextCloudCodec::kMaxAssetBytes))
                cleaned = *std::move(read);
            if (Files::CappedRead read = Files::readCapped(item.rawPath, CustomTextCloudCodec::kMaxAssetBytes))
                raw = *std::move(read);
            if (!cleaned) {
                drops->add(id);
                return std::nullopt;
            }
        }
        QString failure;
        try {
            return CustomTextCloudCodec::encodeContent(item.entry, cleaned, raw, id, item.baseSystemFields, *staging);
        } catch (const CustomTextCloudCodec::AssetWriteError& error) {
            qCWarning(lcCustomTextSync).noquote()
                << QStringLiteral("Text record %1 waits: %2").arg(hashedPayload(id.recordName), error.message());
            drops->stop(error.message());
            return std::nullopt;
        } catch (const CustomTextCloudCodec::CodecError& error) {
            failure = error.localizedDescription();
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        qCWarning(lcCustomTextSync).noquote() << QStringLiteral("Failed to materialise text record %1: %2")
                                                     .arg(hashedPayload(id.recordName), privatePayload(failure));
        drops->add(id);
        return std::nullopt;
    };

    auto promise = std::make_shared<QPromise<Batch>>();
    promise->start();
    QFuture<Batch> future = promise->future();
    QPointer<cloud::SyncEngine> target(&engine);
    // No limit of our own: the batch stops at the database's, and the next
    // round takes the rest.
    cloud::whenFinished(cloud::RecordZoneChangeBatch::make(kept, provider, engine.database()->limits()), this,
                        [this, promise, drops, target, versions](const QFuture<cloud::RecordZoneChangeBatch>& made) {
                            QList<cloud::PendingRecordZoneChange> dropped;
                            QString stopped;
                            {
                                std::lock_guard lock(drops->mutex);
                                for (const cloud::RecordID& id : drops->ids)
                                    dropped.append(cloud::PendingRecordZoneChange::saveRecord(id));
                                stopped = drops->stopped;
                            }
                            if (target) {
                                for (const cloud::PendingRecordZoneChange& change : std::as_const(dropped))
                                    target->state().removeIfVersion(change, versions.value(change));
                            }
                            // Shown whichever send it was, a kicked one too:
                            // the pass does not end in "synced".
                            if (!stopped.isEmpty() && target && target == syncEngine_.get())
                                surfaceSyncError(stopped);
                            promise->addResult(made.resultCount() > 0 ? Batch(made.result()) : Batch());
                            promise->finish();
                        });
    return future;
}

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
    if (!CustomTextCloudCodec::positionWins(position, *entry))
        return;
    library.applyRemotePosition(position);
    if (onInboundChangesApplied)
        onInboundChangesApplied();
}

void CustomTextSyncService::applyDeferredContent(const QString& textId)
{
    const QString folder = pendingSidecarFolder();
    std::optional<CustomTextCloudCodec::InboundContent> held;
    const std::optional<QByteArray> heldBase =
        pendingInboundBases_.contains(textId) ? std::optional(pendingInboundBases_.take(textId)) : std::nullopt;
    if (const auto kept = pendingInboundContent_.find(textId); kept != pendingInboundContent_.end()) {
        held = *kept;
        pendingInboundContent_.erase(kept);
    } else if (const std::optional<QString> path = sidecarPath(folder, textId)) {
        held = readPendingSidecar(*path, textId);
    }
    if (!held) {
        removePendingSidecar(textId, folder);
        return;
    }
    CustomTextStore& library = store();
    // On an unloaded library every held text would count as new.
    library.loadIfNeeded();
    // Taken in now: the next save of the text builds on this copy.
    const auto takeInBase = [&] {
        if (heldBase)
            recordBases_.insert(cloud::RecordID{textId, zoneID_}, *heldBase);
    };
    const std::optional<CustomText> local = library.entryIncludingDeleted(textId);
    const CustomTextCloudCodec::ContentMerge merge = CustomTextCloudCodec::mergeContent(local, *held);
    if (merge.deletes) {
        takeInBase();
        library.applyRemoteDeletion(textId, *held->deletedAt, held->name);
        removePendingSidecar(textId, folder);
        if (onInboundChangesApplied)
            onInboundChangesApplied();
        return;
    }
    // Writes a text's two files; false (logged) when either failed.
    const auto writeFiles = [&library](const CustomTextCloudCodec::InboundContent& content) {
        const std::optional<QString> cleanedPath =
            library.textFilePath(content.textId, CustomTextStore::TextFile::cleaned);
        const std::optional<QString> rawPath = library.textFilePath(content.textId, CustomTextStore::TextFile::raw);
        QString error = QStringLiteral("not a text identifier");
        if (cleanedPath && rawPath && content.cleaned
            && Files::writeAtomically(*rawPath, content.raw.value_or(QByteArray()), &error)
            && Files::writeAtomically(*cleanedPath, *content.cleaned, &error))
            return true;
        qCWarning(lcCustomTextSync).noquote() << QStringLiteral("Deferred inbound write failed for %1: %2")
                                                     .arg(hashedPayload(content.textId), privatePayload(error));
        return false;
    };
    bool changed = false;
    // Words the editor's copy and the held one made beside each other: the
    // loser is kept as a text of its own before the winner's replace them.
    if (const auto keep = versionToKeep(local, *held, merge)) {
        const std::optional<QString> keptText = keep->cleaned ? text::decodeUtf8Strict(*keep->cleaned) : std::nullopt;
        if (!keptText || !writeFiles(*keep))
            return;  // the sidecar stays for the next boot
        changed = takeInContent(*keep, CustomTextCloudCodec::mergeContent(std::nullopt, *keep), keptText, true);
    }
    const std::optional<QString> cleaned = held->cleaned ? text::decodeUtf8Strict(*held->cleaned) : std::nullopt;
    if (merge.keepsLocal() || (merge.takeWords && !cleaned)) {
        if (merge.sendBack) {
            library.markForContentUpload(textId);
            queueContentUpload(textId);
        }
        removePendingSidecar(textId, folder);
        if (changed && onInboundChangesApplied)
            onInboundChangesApplied();
        return;
    }
    // The sidecar stays when the words could not be written, so the next
    // boot's replay tries again.
    if (merge.takeWords && !writeFiles(*held))
        return;
    removePendingSidecar(textId, folder);
    takeInBase();
    takeInContent(*held, merge, merge.takeWords ? cleaned : std::nullopt, false);
    if (onInboundChangesApplied)
        onInboundChangesApplied();
}

void CustomTextSyncService::replayPendingSidecars()
{
    const QDir folder(pendingSidecarFolder());
    if (!folder.exists())
        return;
    const CustomTextStore& library = store();
    // Hidden files are not listed.
    const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        if (file.suffix() != QLatin1String("json"))
            continue;
        const QString name = file.completeBaseName();
        if (!CustomTextStore::isValidTextId(name)) {
            QFile::remove(file.filePath());
            continue;
        }
        // The editor's text is applied when the editor lets go of it.
        if (library.isHeldForEditing(name))
            continue;
        applyDeferredContent(name);
    }
}

void CustomTextSyncService::resetForAccountChange()
{
    qCInfo(lcCustomTextSync).noquote() << QStringLiteral(
        "Cloud account changed — starting text sync afresh, resetting upload bookkeeping");
    ++accountResets_;
    disable();
    // Queued after the write disable may have handed over, so the file goes.
    stateStore().remove(QString::fromLatin1(kEngineStateKey));
    recordBases_.clear();
    pendingInboundContent_.clear();
    pendingInboundBases_.clear();
    pendingInboundPosition_.clear();
    deferredHealTombstoneId_.reset();
    // Removes links without following them, after the sidecar work started
    // before it (a page still being written), and nothing of that account
    // is started after it.
    startSidecarWork(
        QStringLiteral("sidecars removed"),
        [folder = pendingSidecarFolder()] {
            QDir(folder).removeRecursively();
            return QSet<QString>();
        },
        [](QSet<QString>) {}, true);
    // The next boot sends everything again, to whichever account it finds.
    store().markAllForUpload();
    // The switch is the user's: while on, text sync starts afresh for the
    // folder now chosen.
    if (switchedOn())
        startBoot();
}

}  // namespace tavlo
