// The cloud mirror's side of the library: the upload flags and their
// acknowledgements, and the changes received from the cloud.

#include "customtext/CustomTextStore.h"

#include "customtext/CustomTextBounds.h"

#include <algorithm>
#include <utility>

namespace tavlo {

// Deleted entries are listed too: a tombstone goes up as content, so that the other computers
// learn of the deletion. The position list leaves them out.
QStringList CustomTextStore::pendingContentUploadIds() const
{
    QStringList ids;
    for (const CustomText& text : entries_) {
        if (text.needsContentUpload)
            ids.append(text.id);
    }
    return ids;
}

// A deleted text has no reading position to send, so its flag is ignored here even if it is still
// set.
QStringList CustomTextStore::pendingPositionUploadIds() const
{
    QStringList ids;
    for (const CustomText& text : entries_) {
        if (!text.isDeleted() && text.needsPositionUpload)
            ids.append(text.id);
    }
    return ids;
}

// Returns a copy, so the result stays valid when entries_ changes. The index is not loaded here:
// callers that may come first call loadIfNeeded themselves.
std::optional<CustomText> CustomTextStore::entryIncludingDeleted(const QString& id) const
{
    const CustomText* text = findAnyEntry(id);
    return text ? std::optional<CustomText>(*text) : std::nullopt;
}

// The arguments describe what was sent, not what the entry holds now, and the flag is cleared only
// if the two still agree. For example, if a name stamped 100 is uploaded and the text is renamed
// at 120 meanwhile, the acknowledgement of 100 changes nothing and the text stays pending.
void CustomTextStore::markContentUploaded(const QString& id, const cloud::VersionStamp& nameStamp,
                                          const cloud::VersionStamp& wordsStamp, bool deleted)
{
    loadIfNeeded();
    CustomText* text = findAnyEntry(id);
    // The text changed while it was uploaded: that change goes up in turn.
    if (!text || text->isDeleted() != deleted || text->nameStamp != nameStamp || text->wordsStamp != wordsStamp)
        return;
    text->needsContentUpload = false;
    Q_EMIT entriesChanged();
    saveIndex();
}

// Works as markContentUploaded does, with the position's own fields. lastUsedAt is compared
// separately because markUsed moves it without making a new cursor stamp, so the cursor time alone
// would miss that change.
void CustomTextStore::markPositionUploaded(const QString& id, const std::optional<QDateTime>& cursorUpdatedAt,
                                           bool rememberPosition, const std::optional<QDateTime>& lastUsedAt)
{
    loadIfNeeded();
    CustomText* text = findAnyEntry(id);
    if (!text || text->cursorUpdatedAt != cursorUpdatedAt || text->rememberPosition != rememberPosition
        || text->lastUsedAt != lastUsedAt)
        return;
    text->needsPositionUpload = false;
    Q_EMIT entriesChanged();
    saveIndex();
}

void CustomTextStore::markForContentUpload(const QString& id)
{
    loadIfNeeded();
    CustomText* text = findAnyEntry(id);
    if (!text || text->needsContentUpload)
        return;
    text->needsContentUpload = true;
    // Inside a batch only the fact of a change is noted. The outermost endRemoteChanges writes the
    // index once for all of them.
    if (remoteChangesDepth_ > 0) {
        remoteChangesMade_ = true;
        return;
    }
    Q_EMIT entriesChanged();
    saveIndex();
}

// The same as for content, except that a deleted text is refused, in line with
// pendingPositionUploadIds.
void CustomTextStore::markForPositionUpload(const QString& id)
{
    loadIfNeeded();
    CustomText* text = findAnyEntry(id);
    if (!text || text->isDeleted() || text->needsPositionUpload)
        return;
    text->needsPositionUpload = true;
    if (remoteChangesDepth_ > 0) {
        remoteChangesMade_ = true;
        return;
    }
    Q_EMIT entriesChanged();
    saveIndex();
}

void CustomTextStore::markAllForUpload()
{
    loadIfNeeded();
    for (CustomText& text : entries_) {
        text.needsContentUpload = true;
        // Tombstones are sent as content only.
        if (!text.isDeleted())
            text.needsPositionUpload = true;
    }
    Q_EMIT entriesChanged();
    saveIndex();
}

// Takes in a received record. With cleanedText the words are replaced, without it only the
// record's other fields are, and the words' fields are copied back from the local entry. No text
// file is written here: only the entry, the cached words and the digest change.
void CustomTextStore::applyRemoteContent(const CustomText& entry, const std::optional<QString>& cleanedText,
                                         bool sendBack)
{
    loadIfNeeded();
    CustomText copy = entry;
    // The count of the words that came, not the one the record states.
    if (cleanedText)
        copy.wordCount = CustomTextBounds::countWords(*cleanedText);
    copy.needsContentUpload = sendBack;
    copy.userModified = true;
    CustomText* local = findAnyEntry(entry.id);
    // The reading position is a version of its own: words taken in leave it
    // as it was made (only cut to them here), so every computer holding the
    // same versions shows the same place, whatever words it held before.
    if (cleanedText)
        wordsReplaced(entry.id);
    if (local) {
        // These fields describe one version of the words and move together. Taking some of them
        // from the record would pair its stamp or count with words the library does not hold.
        if (!cleanedText) {
            // The words stay as the library holds them.
            copy.wordCount = local->wordCount;
            copy.byteSize = local->byteSize;
            copy.cleanup = local->cleanup;
            copy.languageCode = local->languageCode;
            copy.wordsStamp = local->wordsStamp;
            copy.wordsBasis = local->wordsBasis;
            copy.wordsDigest = local->wordsDigest;
        }
        // The position's fields have their own version, which applyRemotePosition brings, so the
        // local ones survive a change of content, a pending position upload included.
        copy.cursorUpdatedAt = local->cursorUpdatedAt;
        copy.cursorBy = local->cursorBy;
        copy.rememberPosition = local->rememberPosition;
        copy.startModeRaw = local->startModeRaw;
        copy.lastUsedAt = local->lastUsedAt;
        copy.needsPositionUpload = local->needsPositionUpload;
        copy.placePosition(local->syncedPosition());
        *local = copy;
    } else {
        copy.placePosition(copy.syncedPosition());
        copy.needsPositionUpload = false;
        appendEntry(copy);
    }
    // Looked up again because appendEntry may have moved the list's storage. It must be in the
    // list before storeCleanedText runs, which writes the digest to the entry it finds.
    CustomTextBounds::bound(*findAnyEntry(copy.id), copy.wordCount);
    if (cleanedText)
        storeCleanedText(copy.id, *cleanedText);
    if (remoteChangesDepth_ > 0) {
        remoteChangesMade_ = true;
        if (cleanedText)
            remoteWordsChanged_.append(copy.id);
        return;
    }
    sortEntries();
    saveIndex();
    if (cleanedText)
        Q_EMIT textWordsChanged(copy.id);
}

// A text already deleted keeps its first deletion time. A live one becomes a tombstone, and an
// unknown one gets a tombstone of its own.
void CustomTextStore::applyRemoteDeletion(const QString& id, const QDateTime& deletedAt,
                                          const std::optional<QString>& name)
{
    loadIfNeeded();
    if (CustomText* text = findAnyEntry(id)) {
        if (text->isDeleted())
            return;
        *text = text->asDeletion(deletedAt);
        // The deletion came from the cloud, so there is nothing to send back.
        text->needsContentUpload = false;
        if (remoteChangesDepth_ > 0) {
            remoteChangesMade_ = true;
            // The index is not saved yet within a batch, so the files must stay until
            // endRemoteChanges has saved it.
            remoteDeletedFiles_.append(id);
            return;
        }
        Q_EMIT entriesChanged();
        // Saved before the files go, as a local deletion is.
        saveIndex();
        dropTextFiles(id);
        return;
    }
    // Keeps stale content of a text never seen here from bringing it back.
    CustomText deletion;
    deletion.id = id;
    deletion.name = CustomTextBounds::storedName(name.value_or(QString()));
    deletion.needsContentUpload = false;
    appendEntry(deletion.asDeletion(deletedAt));
    if (remoteChangesDepth_ > 0) {
        remoteChangesMade_ = true;
        return;
    }
    sortEntries();
    saveIndex();
}

// Overwrites the local position without comparing stamps, so the caller must have decided already
// that the received one wins. Unknown and deleted texts are left alone.
void CustomTextStore::applyRemotePosition(const CustomTextCloudCodec::InboundPosition& position)
{
    loadIfNeeded();
    CustomText* text = findAnyEntry(position.textId);
    if (!text || text->isDeleted())
        return;
    text->placePosition(position.cursorIndex);
    text->cursorUpdatedAt = position.cursorUpdatedAt;
    text->rememberPosition = position.rememberPosition;
    text->startModeRaw = position.startModeRaw;
    text->lastUsedAt = position.lastUsedAt;
    text->cursorBy = position.cursorBy;
    text->needsPositionUpload = false;
    text->userModified = true;
    // The received index was counted on another computer's words, which may be more than this
    // library holds, so the entry is bounded by its own count.
    CustomTextBounds::bound(*text, text->wordCount);
    if (remoteChangesDepth_ > 0) {
        remoteChangesMade_ = true;
        return;
    }
    Q_EMIT entriesChanged();
    saveIndex();
}

// Batches may nest, and each call needs its own endRemoteChanges. Until the last one, changes are
// in memory only: index writes, file removals and word signals wait.
void CustomTextStore::beginRemoteChanges()
{
    loadIfNeeded();
    ++remoteChangesDepth_;
}

void CustomTextStore::endRemoteChanges()
{
    // The order of the tests matters: an end without a begin stops at the first and leaves the
    // depth at 0. With a depth of 2 the first end lowers it to 1 and returns, and the second
    // reaches 0 and goes on if something changed.
    if (remoteChangesDepth_ == 0 || --remoteChangesDepth_ > 0 || !remoteChangesMade_)
        return;
    remoteChangesMade_ = false;
    sortEntries();
    saveIndex();
    // Only once the index no longer lists them live.
    const QStringList deleted = std::exchange(remoteDeletedFiles_, {});
    for (const QString& id : deleted)
        dropTextFiles(id);
    // The list is emptied before the first signal, so a receiver that starts another batch does
    // not find these ids in it again.
    for (const QString& id : std::exchange(remoteWordsChanged_, {}))
        Q_EMIT textWordsChanged(id);
}

// The language belongs to the words' version, as applyRemoteContent treats it, so a touch stamps
// the words and not the name. Unlike updateCounts, this replaces a language already known.
void CustomTextStore::setLanguageCode(const QString& id, bool touch, bool userChange,
                                      const std::optional<QString>& languageCode)
{
    updateEntry(id, touch, userChange, [&](CustomText& text) {
        text.languageCode = languageCode;
        if (touch)
            stampWords(text);
        text.needsContentUpload = true;
    });
}

}  // namespace tavlo
