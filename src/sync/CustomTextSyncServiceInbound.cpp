// What the engine delivers: the event dispatch and the application of
// fetched texts, positions and deletions to the library.
#include "sync/CustomTextSyncService.h"

#include "customtext/CustomTextStore.h"
#include "model/JsonFields.h"
#include "model/Unicode.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "platform/cloud/Futures.h"
#include "sync/CustomTextCloudCodec.h"
#include "sync/CustomTextSyncLog.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QPromise>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavlo {

namespace {

const QString kInboundPositionPrefix = QStringLiteral("pos_");
const QString kInboundTextPrefix = QStringLiteral("custom_");
const QString kSidecarFolderName = QStringLiteral("PendingSync");
const QString kStagedPrefix = QStringLiteral(".incoming-");

// Replaces `to` in one step (same folder, so one file system).
bool moveIntoPlace(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

}  // namespace

// One page on its way through the apply: what the GUI-thread steps after
// the file writes still need.
struct CustomTextSyncService::InboundRun {
    QPointer<cloud::SyncEngine> source;
    quint64 accountResets = 0;  // as counted when the page came
    std::shared_ptr<QPromise<bool>> promise;
    QList<CustomTextCloudCodec::InboundPosition> positions;
    QList<InboundDeletion> deletions;
    QList<MaterialiseItem> items;
    // The library folder took none of some text's files.
    bool libraryRefused = false;
};

namespace {

QString libraryRefusedText(const QString& folder)
{
    return localizedFormat(QStringLiteral("sync.texts.libraryUnwritable"),
                           QStringLiteral("Tavlo can't write the texts it fetched into “%@”. Free some space on that "
                                          "disk or let Tavlo write in that folder, then choose Sync Now."),
                           {QDir::toNativeSeparators(folder)});
}

}  // namespace

QFuture<bool> CustomTextSyncService::handleEvent(const cloud::Event& event, cloud::SyncEngine& engine)
{
    // Events of an engine that is no longer ours change nothing.
    if (&engine != syncEngine_.get())
        return cloud::finishedFuture(true);
    if (const auto* update = std::get_if<cloud::StateUpdate>(&event)) {
        engineStateDidUpdate(update->serialization);
    } else if (const auto* account = std::get_if<cloud::AccountChange>(&event)) {
        switch (account->type) {
        case cloud::AccountChange::Type::signIn:
            if (switchedOn())
                startBoot();
            break;
        case cloud::AccountChange::Type::signOut:
        case cloud::AccountChange::Type::switchAccounts:
            resetForAccountChange();
            break;
        }
    } else if (const auto* database = std::get_if<cloud::FetchedDatabaseChanges>(&event)) {
        // Removed elsewhere: this device's texts go up again to a new zone,
        // at the next boot; at once when the zone's data was reset (made
        // again, or what this computer wrote there lost), which no user
        // action answers.
        for (const cloud::DeletedZone& deleted : database->deletedZones) {
            if (deleted.zone == zoneID_) {
                refillZone(deleted.reason == cloud::ZoneDeletionReason::encryptedDataReset);
                break;
            }
        }
    } else if (const auto* fetched = std::get_if<cloud::FetchedRecordZoneChanges>(&event)) {
        return applyFetchedChanges(*fetched, engine);
    } else if (const auto* sentZones = std::get_if<cloud::SentDatabaseChanges>(&event)) {
        handleFailedZoneSaves(*sentZones);
    } else if (const auto* sentRecords = std::get_if<cloud::SentRecordZoneChanges>(&event)) {
        handleSentRecordZoneChanges(*sentRecords);
    } else if (std::holds_alternative<cloud::DidFetchChanges>(event)) {
        compareWithFolder();
    }
    return cloud::finishedFuture(true);
}

CustomTextSyncService::InboundBatch
CustomTextSyncService::parseFetchedChanges(const cloud::FetchedRecordZoneChanges& event, const Clock& clock)
{
    InboundBatch batch;
    for (const cloud::Record& record : event.modifications) {
        const QString& name = record.id.recordName;
        try {
            // The name picks the decoder, whatever the record type says.
            if (name.startsWith(kInboundPositionPrefix))
                batch.positions.append(CustomTextCloudCodec::decodePosition(record, clock));
            else
                batch.contents.append(CustomTextCloudCodec::decodeContent(record, clock));
            batch.systemFields.append({record.id, record.encodeSystemFields()});
        } catch (const CustomTextCloudCodec::CodecError& error) {
            qCWarning(lcCustomTextSync).noquote()
                << QStringLiteral("Dropping inbound record %1: %2")
                       .arg(hashedPayload(name), privatePayload(error.localizedDescription()));
        } catch (const std::exception& error) {
            qCWarning(lcCustomTextSync).noquote()
                << QStringLiteral("Dropping inbound record %1: %2")
                       .arg(hashedPayload(name), privatePayload(QString::fromUtf8(error.what())));
        }
    }
    for (const cloud::RecordDeletion& deletion : event.deletions) {
        const QString& name = deletion.id.recordName;
        // Deleted positions are never acted on; other names are no text.
        if (name.startsWith(kInboundTextPrefix) && CustomTextStore::isValidTextId(name))
            batch.deletedIds.append(name);
    }
    return batch;
}

QFuture<bool> CustomTextSyncService::applyFetchedChanges(const cloud::FetchedRecordZoneChanges& event,
                                                         cloud::SyncEngine& engine)
{
    auto run = std::make_shared<InboundRun>();
    run->source = &engine;
    run->accountResets = accountResets_;
    run->promise = std::make_shared<QPromise<bool>>();
    run->promise->start();
    QFuture<bool> future = run->promise->future();
    // The event's asset files live until this future finishes, which is
    // after the last step below.
    const Clock* eventClock = &clock();
    jobs_.start(
        jobs_.uniqueSlot(QStringLiteral("page read")), {},
        [event, eventClock] { return parseFetchedChanges(event, *eventClock); },
        [this, run](InboundBatch batch) { applyInboundBatch(std::move(batch), run); });
    return future;
}

void CustomTextSyncService::applyInboundBatch(InboundBatch batch, const std::shared_ptr<InboundRun>& run)
{
    // Dropped while the page was read (switched off, signed out): nothing of
    // it is applied; its engine will not take the answer either.
    if (!run->source || run->source.data() != syncEngine_.get()) {
        run->promise->addResult(false);
        run->promise->finish();
        return;
    }
    CustomTextStore& library = store();
    library.loadIfNeeded();
    const QDateTime now = clock().nowDate();
    for (const QString& id : batch.deletedIds)
        run->deletions.append(InboundDeletion{id, now, std::nullopt});

    QList<CustomTextCloudCodec::InboundContent> held;
    QSet<QString> heldIds;
    const auto addItem = [&](const CustomTextCloudCodec::InboundContent& content, bool writesWords, bool keptCopy) {
        const std::optional<QString> cleanedPath =
            library.textFilePath(content.textId, CustomTextStore::TextFile::cleaned);
        const std::optional<QString> rawPath = library.textFilePath(content.textId, CustomTextStore::TextFile::raw);
        const quint64 staging = ++stagedTexts_;
        const std::optional<QString> stagedCleaned = stagedPath(library.directory(), staging, content.textId, false);
        const std::optional<QString> stagedRaw = stagedPath(library.directory(), staging, content.textId, true);
        if (cleanedPath && rawPath && stagedCleaned && stagedRaw)
            run->items.append(MaterialiseItem{
                content, *cleanedPath, *rawPath, *stagedCleaned, *stagedRaw, {}, writesWords, keptCopy});
    };
    for (const CustomTextCloudCodec::InboundContent& content : batch.contents) {
        if (content.isDeletion()) {
            run->deletions.append(InboundDeletion{content.textId, *content.deletedAt, content.name});
            continue;
        }
        const std::optional<CustomText> local = library.entryIncludingDeleted(content.textId);
        const CustomTextCloudCodec::ContentMerge merge = CustomTextCloudCodec::mergeContent(local, content);
        // Open in the editor, or left by it with its save still under way:
        // held back until the editor lets go of the text; no decision yet.
        // Exactly the version the library holds (this computer's own save
        // come back) changes nothing, and takes no held copy's place.
        if (library.isHeldForEditing(content.textId)) {
            if (merge.keepsLocal() && !merge.sendBack && merge.kept == CustomTextCloudCodec::ContentMerge::Kept::none)
                continue;
            pendingInboundContent_.insert(content.textId, content);
            held.append(content);
            heldIds.insert(content.textId);
            continue;
        }
        // Words that lose yet were made beside the winner become a text of
        // their own, written before the winner's words replace them.
        if (const auto keep = versionToKeep(local, content, merge))
            addItem(*keep, true, true);
        if (merge.keepsLocal()) {
            // The folder lacks what this computer holds of the text.
            if (merge.sendBack) {
                library.markForContentUpload(content.textId);
                queueContentUpload(content.textId);
            }
            continue;
        }
        addItem(content, merge.takeWords, false);
    }
    run->positions = std::move(batch.positions);
    // A held copy is no base until the library takes it in: this computer's
    // own copy goes up on the version it last took in, so a save over the
    // newer one meets the changed record and the rules settle it. A copy
    // being written becomes a base once it is judged again.
    QHash<QString, qsizetype> itemIndex;
    for (qsizetype i = 0; i < run->items.size(); ++i)
        itemIndex.insert(run->items[i].content.textId, i);
    for (const auto& [id, fields] : batch.systemFields) {
        if (heldIds.contains(id.recordName))
            pendingInboundBases_.insert(id.recordName, fields);
        else if (const auto item = itemIndex.constFind(id.recordName); item != itemIndex.cend())
            run->items[*item].base = std::pair(id, fields);
        else
            recordBases_.insert(id, fields);
    }

    if (run->items.isEmpty() && held.isEmpty()) {
        finishInbound(run, {});
        return;
    }
    // A text held for an account left meanwhile is not kept for the next
    // boot, which would apply it and take it off the new account's uploads.
    if (run->accountResets != accountResets_)
        held.clear();
    startSidecarWork(
        QStringLiteral("page files"),
        [items = run->items, held, folder = pendingSidecarFolder()] {
            return materialiseContents(items, held, folder);
        },
        [this, run](QSet<QString> failed) {
            run->libraryRefused = !failed.isEmpty();
            finishInbound(run, failed);
        });
}

void CustomTextSyncService::finishInbound(const std::shared_ptr<InboundRun>& run, QSet<QString> failed)
{
    CustomTextStore& library = store();
    bool changed = false;
    const bool accountChanged = run->accountResets != accountResets_;
    QList<CustomTextCloudCodec::InboundContent> heldNow;
    // The whole page goes into the index with one save.
    library.beginRemoteChanges();

    for (const MaterialiseItem& item : run->items) {
        const QString& id = item.content.textId;
        if (failed.contains(id))
            continue;
        const auto dropStaged = [&item] {
            QFile::remove(item.stagedRawPath);
            QFile::remove(item.stagedCleanedPath);
        };
        const auto takeBase = [this, &item] {
            if (item.base)
                recordBases_.insert(item.base->first, item.base->second);
        };
        // Without usable cleaned bytes the words are not taken.
        const std::optional<QString> cleaned =
            item.writesWords && item.content.cleaned ? text::decodeUtf8Strict(*item.content.cleaned) : std::nullopt;
        if (item.writesWords && !cleaned) {
            dropStaged();
            continue;
        }
        // Judged again: the user may have renamed, edited, deleted or opened
        // the text while its files were written. Opened in the editor: held
        // as the page would have held it (not for an account left meanwhile).
        if (!item.keptCopy && library.isHeldForEditing(id)) {
            dropStaged();
            if (!accountChanged) {
                pendingInboundContent_.insert(id, item.content);
                if (item.base)
                    pendingInboundBases_.insert(id, item.base->second);
                heldNow.append(item.content);
            }
            continue;
        }
        const std::optional<CustomText> local = library.entryIncludingDeleted(id);
        CustomTextCloudCodec::ContentMerge merge = CustomTextCloudCodec::mergeContent(local, item.content);
        // A kept text the library holds by now (or deleted) is not made again.
        if (item.keptCopy && local)
            merge = {};
        // Words that win now yet lost when the page was first judged (the
        // library went back to older words meanwhile, as a restore does) were
        // not written: the page is answered as not written, and comes again.
        if (merge.takeWords && !item.writesWords) {
            dropStaged();
            failed.insert(id);
            continue;
        }
        if (merge.keepsLocal()) {
            dropStaged();
            takeBase();
            if (merge.sendBack) {
                library.markForContentUpload(id);
                queueContentUpload(id);
            }
            continue;
        }
        if (!merge.takeWords) {
            dropStaged();
        } else if (!moveIntoPlace(item.stagedRawPath, item.rawPath)
                   || !moveIntoPlace(item.stagedCleanedPath, item.cleanedPath)) {
            // Raw first: a cleaned file is never ahead of its entry.
            const QString error = QString::fromLocal8Bit(std::strerror(errno));
            qCWarning(lcCustomTextSync).noquote() << QStringLiteral("Inbound text not put in place for %1: %2")
                                                         .arg(hashedPayload(id), privatePayload(error));
            dropStaged();
            failed.insert(id);
            continue;
        }
        takeBase();
        changed =
            takeInContent(item.content, merge, merge.takeWords ? cleaned : std::nullopt, item.keptCopy) || changed;
        if (const auto parked = pendingInboundPosition_.find(id); parked != pendingInboundPosition_.end()) {
            const CustomTextCloudCodec::InboundPosition position = *parked;
            pendingInboundPosition_.erase(parked);
            // A new entry has no cursor date, so any dated position wins.
            const std::optional<CustomText> entry = library.entryIncludingDeleted(id);
            if (entry && !entry->isDeleted() && CustomTextCloudCodec::positionWins(position, *entry))
                library.applyRemotePosition(position);
        }
    }

    for (const InboundDeletion& deletion : run->deletions) {
        const std::optional<CustomText> local = library.entryIncludingDeleted(deletion.textId);
        if (!CustomTextCloudCodec::mergeDeletion(local).deletes)
            continue;
        applyFolderDeletion(deletion.textId, deletion.deletedAt, deletion.name);
        changed = true;
    }

    for (const CustomTextCloudCodec::InboundPosition& position : run->positions) {
        const std::optional<CustomText> local = library.entryIncludingDeleted(position.textId);
        if (!local) {
            // Waits for its text; parking is no change of the library. Not
            // across a change of account, which let go of what was parked.
            if (!accountChanged)
                pendingInboundPosition_.insert(position.textId, position);
            continue;
        }
        if (local->isDeleted())
            continue;
        if (CustomTextCloudCodec::positionWins(position, *local)) {
            library.applyRemotePosition(position);
            changed = true;
        } else if (CustomTextCloudCodec::positionLoses(position, *local)) {
            // The folder chose a copy older than this one (a copy saved
            // again later, as after the zone was made again): this one
            // goes up again, or the others never see it.
            library.markForPositionUpload(position.textId);
            queuePositionUpload(position.textId);
        }
    }
    library.endRemoteChanges();
    // The account changed while the files were written: what the page took
    // in must still go up to the next account, as everything else does.
    if (accountChanged)
        library.markAllForUpload();

    if (heldNow.isEmpty()) {
        answerPage(run, failed.isEmpty(), changed);
        return;
    }
    // The page is answered once the sidecars of the texts held now are on
    // disk, as for those it held at once (held only while the account is
    // still the page's).
    startSidecarWork(
        QStringLiteral("held sidecars"),
        [heldNow, folder = pendingSidecarFolder()] {
            for (const CustomTextCloudCodec::InboundContent& content : heldNow)
                writePendingSidecar(content, folder);
            return QSet<QString>();
        },
        [this, run, written = failed.isEmpty(), changed](QSet<QString>) { answerPage(run, written, changed); });
}

void CustomTextSyncService::applyFolderDeletion(const QString& textId, const QDateTime& deletedAt,
                                                const std::optional<QString>& name)
{
    pendingInboundContent_.remove(textId);
    pendingInboundBases_.remove(textId);
    pendingInboundPosition_.remove(textId);
    removePendingSidecar(textId, pendingSidecarFolder());
    store().applyRemoteDeletion(textId, deletedAt, name);
    if (isTextInActiveSession && isTextInActiveSession(textId))
        deferHeal(textId);
    else if (healDeletedSelection)
        healDeletedSelection(textId);
}

void CustomTextSyncService::startSidecarWork(const QString& name, std::function<QSet<QString>()> work,
                                             std::function<void(QSet<QString>)> done, bool runsToEnd)
{
    jobs_.start(jobs_.uniqueSlot(name), {.afterWrites = true, .writes = {sidecars_}, .runsToEnd = runsToEnd},
                std::move(work), std::move(done));
}

void CustomTextSyncService::answerPage(const std::shared_ptr<InboundRun>& run, bool written, bool changed)
{
    // A page whose writes failed is answered false, so the engine delivers
    // it again; it must not end its pass in idle either.
    if (run->source && run->source.data() == syncEngine_.get()) {
        if (written) {
            libraryRefused_.clear();
            markSynced();
        } else if (run->libraryRefused) {
            // Named with what to do, and kept over the pass's own word for
            // the page it was not given.
            libraryRefused_ = libraryRefusedText(store().directory());
            surfaceSyncError(libraryRefused_);
        } else {
            noteSyncFailure();
        }
    }
    if (changed && onInboundChangesApplied)
        onInboundChangesApplied();
    run->promise->addResult(written);
    run->promise->finish();
}

QSet<QString> CustomTextSyncService::materialiseContents(const QList<MaterialiseItem>& items,
                                                         const QList<CustomTextCloudCodec::InboundContent>& held,
                                                         const QString& sidecarFolder)
{
    QSet<QString> failed;
    for (const MaterialiseItem& item : items) {
        if (!item.writesWords)
            continue;
        bool written = Files::writeAtomically(item.stagedRawPath, item.content.raw.value_or(QByteArray()));
        if (written && item.content.cleaned)
            written = Files::writeAtomically(item.stagedCleanedPath, *item.content.cleaned);
        if (!written) {
            failed.insert(item.content.textId);
            QFile::remove(item.stagedRawPath);
            QFile::remove(item.stagedCleanedPath);
        }
    }
    for (const CustomTextCloudCodec::InboundContent& content : held)
        writePendingSidecar(content, sidecarFolder);
    return failed;
}

std::optional<QString> CustomTextSyncService::stagedPath(const QString& libraryFolder, quint64 staging,
                                                         const QString& textId, bool raw)
{
    if (!CustomTextStore::isValidTextId(textId))
        return std::nullopt;
    return Files::childPath(libraryFolder, kStagedPrefix + QString::number(staging) + u'-' + textId
                                               + (raw ? QStringLiteral(".raw.txt") : QStringLiteral(".txt")));
}

void CustomTextSyncService::removeStagedFiles(const QString& libraryFolder)
{
    // System lists broken links too; a link goes, never what it points at.
    const QDir folder(libraryFolder);
    for (const QString& name :
         folder.entryList({kStagedPrefix + u'*'}, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
        QFile::remove(folder.filePath(name));
}

void CustomTextSyncService::writePendingSidecar(const CustomTextCloudCodec::InboundContent& content,
                                                const QString& sidecarFolder)
{
    const std::optional<QString> path = sidecarPath(sidecarFolder, content.textId);
    if (!path)
        return;
    QString error;
    try {
        const QByteArray bytes = QJsonDocument(content.toJson()).toJson(QJsonDocument::Indented);
        if (bytes.size() > sidecarCap.bytes()) {
            // The next boot would drop it unread; an older one of the text
            // would apply what this one replaced.
            error = QStringLiteral("%1 bytes, more than a sidecar is read with").arg(bytes.size());
            removePendingSidecar(content.textId, sidecarFolder);
        } else if (!AppPaths::ensureDir(sidecarFolder))
            error = QStringLiteral("cannot create %1").arg(sidecarFolder);
        else
            Files::writeAtomically(*path, bytes, &error);
    } catch (const json::EncodeError& encodeError) {
        error = encodeError.message;
    }
    if (!error.isEmpty())
        qCWarning(lcCustomTextSync).noquote()
            << QStringLiteral("Pending sidecar write failed: %1").arg(privatePayload(error));
}

void CustomTextSyncService::removePendingSidecar(const QString& textId, const QString& sidecarFolder)
{
    if (const std::optional<QString> path = sidecarPath(sidecarFolder, textId))
        QFile::remove(*path);
}

std::optional<QString> CustomTextSyncService::sidecarPath(const QString& sidecarFolder, const QString& textId)
{
    if (!CustomTextStore::isValidTextId(textId))
        return std::nullopt;
    return Files::childPath(sidecarFolder, textId + QStringLiteral(".json"));
}

QString CustomTextSyncService::pendingSidecarFolder()
{
    return store().directory() + u'/' + kSidecarFolderName;
}

std::optional<QString> CustomTextSyncService::pendingSidecarPath(const QString& textId)
{
    return sidecarPath(pendingSidecarFolder(), textId);
}

CustomText CustomTextSyncService::makeEntry(const CustomTextCloudCodec::InboundContent& content)
{
    CustomText entry;
    entry.id = content.textId;
    entry.name = content.name;
    entry.languageCode = content.languageCode;
    entry.createdAt = content.createdAt;
    entry.updatedAt = content.updatedAt;
    entry.order = content.order;
    entry.wordCount = content.wordCount;
    entry.byteSize = content.byteSize;
    entry.cleanup = content.cleanup;
    entry.deletedAt = content.deletedAt;
    entry.profileId = content.profileId;
    entry.isSample = content.isSample;
    entry.nameStamp = content.nameStamp;
    entry.wordsStamp = content.wordsStamp;
    entry.wordsBasis = content.wordsBasis;
    entry.cursorIndex = 0;
    entry.rememberPosition = true;
    entry.startModeRaw = std::nullopt;
    entry.lastUsedAt = std::nullopt;
    entry.cursorUpdatedAt = std::nullopt;
    entry.needsContentUpload = false;
    entry.needsPositionUpload = false;
    entry.userModified = false;
    return entry;
}

CustomTextCloudCodec::InboundContent
CustomTextSyncService::keptVersion(const CustomTextCloudCodec::InboundContent& loser)
{
    CustomTextCloudCodec::InboundContent kept = loser;
    kept.textId =
        CustomText::deterministicId(QStringLiteral("tavlo.kept.") + loser.textId + u'.' + loser.wordsStamp.toString());
    kept.name = CustomTextCloudCodec::keptName(loser.cleaned.value_or(QByteArray()), loser.wordsStamp);
    // Named when its words were: two computers that keep it name it alike,
    // and a name given to it later wins over both.
    kept.nameStamp = loser.wordsStamp;
    kept.updatedAt = QDateTime::fromMSecsSinceEpoch(loser.wordsStamp.at, Qt::UTC);
    kept.isSample = false;
    kept.deletedAt.reset();
    return kept;
}

std::optional<CustomTextCloudCodec::InboundContent>
CustomTextSyncService::versionToKeep(const std::optional<CustomText>& local,
                                     const CustomTextCloudCodec::InboundContent& incoming,
                                     const CustomTextCloudCodec::ContentMerge& merge)
{
    using Kept = CustomTextCloudCodec::ContentMerge::Kept;
    if (merge.kept == Kept::none)
        return std::nullopt;
    CustomTextStore& library = store();
    std::optional<CustomTextCloudCodec::InboundContent> loser;
    if (merge.kept == Kept::incomingWords) {
        if (!incoming.cleaned)
            return std::nullopt;
        loser = incoming;
    } else {
        if (!local)
            return std::nullopt;
        const std::optional<QString> cleaned = library.cleanedText(local->id);
        const std::optional<QString> rawPath = library.textFilePath(local->id, CustomTextStore::TextFile::raw);
        if (!cleaned || !rawPath)
            return std::nullopt;
        CustomTextCloudCodec::InboundContent own;
        own.textId = local->id;
        own.name = local->name;
        own.languageCode = local->languageCode;
        own.createdAt = local->createdAt;
        own.order = local->order;
        own.wordCount = local->wordCount;
        own.byteSize = local->byteSize;
        own.cleanup = local->cleanup;
        own.profileId = local->profileId;
        own.cleaned = cleaned->toUtf8();
        if (const std::optional<QString> raw = CustomTextStore::readTextFile(*rawPath))
            own.raw = raw->toUtf8();
        own.wordsStamp = local->wordsStamp;
        own.wordsBasis = local->wordsBasis;
        loser = own;
    }
    CustomTextCloudCodec::InboundContent kept = keptVersion(*loser);
    if (library.entryIncludingDeleted(kept.textId))
        return std::nullopt;
    return kept;
}

bool CustomTextSyncService::takeInContent(const CustomTextCloudCodec::InboundContent& content,
                                          const CustomTextCloudCodec::ContentMerge& merge,
                                          const std::optional<QString>& cleaned, bool keptCopy)
{
    CustomTextStore& library = store();
    const std::optional<CustomText> local = library.entryIncludingDeleted(content.textId);
    if (local && local->isDeleted())
        return false;
    CustomText merged = local ? *local : makeEntry(content);
    if (merge.takeName) {
        merged.name = content.name;
        merged.order = content.order;
        merged.profileId = content.profileId;
        merged.isSample = content.isSample;
        merged.createdAt = content.createdAt;
        merged.nameStamp = content.nameStamp;
    }
    if (merge.takeWords) {
        merged.wordCount = content.wordCount;
        merged.byteSize = content.byteSize;
        merged.cleanup = content.cleanup;
        merged.languageCode = content.languageCode;
        merged.wordsStamp = content.wordsStamp;
        merged.wordsBasis = content.wordsBasis;
    }
    merged.updatedAt = merged.latestChange();
    // What goes back is what the versions say the folder lacks: a part the
    // library's copy wins, or a kept text; not this copy's upload flag.
    const bool sendBack = keptCopy || merge.sendBack;
    library.applyRemoteContent(merged, cleaned, sendBack);
    if (keptCopy || merge.sendBack)
        queueContentUpload(content.textId);
    return true;
}

}  // namespace tavlo
