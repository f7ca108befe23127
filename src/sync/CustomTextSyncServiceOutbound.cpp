// The outbound side's bookkeeping: record bases, parked positions applied
// once their text exists, and the reset when the cloud account changes.
#include "sync/CustomTextSyncService.h"

#include "customtext/CustomTextStore.h"
#include "model/Unicode.h"
#include "platform/Files.h"
#include "platform/cloud/EngineStateStore.h"
#include "sync/CustomTextCloudCodec.h"
#include "sync/CustomTextSyncLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavlo {

namespace {

// Two Base64 texts at the asset cap, and the fields.
constexpr qint64 kMaxSidecarBytes = 20'000'000;

// The text held in a sidecar; none when it is missing, too large, does not
// decode, or names another text than its file.
std::optional<CustomTextCloudCodec::InboundContent> readSidecarFile(const QString& path, const QString& textId)
{
    const Files::CappedRead read = Files::readCapped(path, kMaxSidecarBytes);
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

}  // namespace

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

void CustomTextSyncService::applyDeferredContent(const QString& textId)
{
    const QString folder = pendingSidecarFolder();
    std::optional<CustomTextCloudCodec::InboundContent> held;
    if (const auto kept = pendingInboundContent_.find(textId); kept != pendingInboundContent_.end()) {
        held = *kept;
        pendingInboundContent_.erase(kept);
    } else if (const std::optional<QString> path = sidecarPath(folder, textId)) {
        held = readSidecarFile(*path, textId);
    }
    if (!held) {
        removePendingSidecar(textId, folder);
        return;
    }
    CustomTextStore& library = store();
    // On an unloaded library every held text would count as new.
    library.loadIfNeeded();
    if (held->isDeletion()) {
        library.applyRemoteDeletion(textId, *held->deletedAt, held->name);
        removePendingSidecar(textId, folder);
        if (onInboundChangesApplied)
            onInboundChangesApplied();
        return;
    }
    const std::optional<QString> cleaned = held->cleaned ? text::decodeUtf8Strict(*held->cleaned) : std::nullopt;
    const std::optional<QString> cleanedPath = library.textFilePath(textId, CustomTextStore::TextFile::cleaned);
    const std::optional<QString> rawPath = library.textFilePath(textId, CustomTextStore::TextFile::raw);
    if (CustomTextCloudCodec::contentDecision(library.entryIncludingDeleted(textId), *held)
            != CustomTextCloudCodec::InboundContentDecision::apply
        || !cleaned || !cleanedPath || !rawPath) {
        removePendingSidecar(textId, folder);
        return;
    }
    QString error;
    if (!Files::writeAtomically(*rawPath, held->raw.value_or(QByteArray()), &error)
        || !Files::writeAtomically(*cleanedPath, *held->cleaned, &error)) {
        // The sidecar stays, so the next boot's replay tries again.
        qCWarning(lcCustomTextSync).noquote() << QStringLiteral("Deferred inbound write failed for %1: %2")
                                                     .arg(hashedPayload(textId), privatePayload(error));
        return;
    }
    removePendingSidecar(textId, folder);
    library.applyRemoteContent(makeEntry(*held), *cleaned);
    if (onInboundChangesApplied)
        onInboundChangesApplied();
}

void CustomTextSyncService::replayPendingSidecars()
{
    const QDir folder(pendingSidecarFolder());
    if (!folder.exists())
        return;
    const std::optional<QString> editing = store().editingLockId();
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
        if (editing && *editing == name)
            continue;
        applyDeferredContent(name);
    }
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
