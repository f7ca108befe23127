// The library's changes: creating, renaming, editing, re-cleaning, ordering
// and deleting texts, and the field updates they and the reading-position
// operations share.

#include "customtext/CustomTextBounds.h"
#include "customtext/CustomTextCleaner.h"
#include "customtext/CustomTextReader.h"
#include "customtext/CustomTextStore.h"
#include "model/Unicode.h"
#include "platform/Files.h"
#include "platform/Localized.h"
#include "platform/Log.h"
#include "platform/ReleaseOffGui.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QUuid>
#include <algorithm>

TAVLO_DECLARE_LOGGING_CATEGORY(lcCustomTextStore)

namespace tavlo {

QString CustomTextStore::defaultName()
{
    return localized(QStringLiteral("customtext.defaultName"), QStringLiteral("Untitled Text"));
}

QString CustomTextStore::pastedName()
{
    return localized(QStringLiteral("customtext.pastedName"), QStringLiteral("Pasted Text"));
}

// Finds a free name by counting up from 2, the plain name being the first. If "Essay" and "Essay
// 2" are taken, the result is "Essay 3". Names are compared in NFC, so an é stored as one code
// point and one stored as e plus accent count as the same name.
QString CustomTextStore::uniqueName(const QString& proposed, const QStringList& namesInUse)
{
    // A name of controls alone is no name.
    QString base = CustomTextBounds::withoutControls(proposed);
    for (const char* extension : {".txt", ".md", ".rtf"})
        base.remove(QLatin1String(extension), Qt::CaseSensitive);
    base = base.trimmed();
    if (base.isEmpty())
        base = defaultName();
    base = CustomTextBounds::givenName(base);

    QSet<QString> taken;
    for (const QString& name : namesInUse)
        taken.insert(text::nfc(name));
    if (!taken.contains(text::nfc(base)))
        return base;
    for (qint64 n = 2;; ++n) {
        const QString candidate = base + QLatin1Char(' ') + QString::number(n);
        if (!taken.contains(text::nfc(candidate)))
            return candidate;
    }
}

// Only the active profile's live texts count, so two profiles may use the same name. A rename
// passes its own id as exceptId; otherwise a text keeping its name "Essay" would become "Essay 2".
QStringList CustomTextStore::visibleNames(const QString& exceptId) const
{
    QStringList names;
    for (const CustomText& text : entries_) {
        if (!text.isDeleted() && text.profileId == activeProfileId_ && text.id != exceptId)
            names.append(text.name);
    }
    return names;
}

// One past the highest order, not the number of texts, because deletions leave gaps: with orders
// 0, 1 and 5 the next is 6, while a count would give 3 and place the text before the last.
qint64 CustomTextStore::nextOrder(const QList<CustomText>& visible)
{
    if (visible.isEmpty())
        return 0;
    const auto last = std::max_element(visible.begin(), visible.end(),
                                       [](const CustomText& a, const CustomText& b) { return a.order < b.order; });
    return last->order + 1;
}

// Looks the id up in places_, a map from id to index that is rebuilt when the list's size or
// address differs from those recorded. Code that moves entries or changes an id in place alters
// neither, so it must clear placesCurrent_ itself. The pointer returned holds only until the list
// changes.
const CustomText* CustomTextStore::findAnyEntry(const QString& id) const
{
    if (!placesCurrent_ || placesSize_ != entries_.size() || placesData_ != entries_.constData()) {
        places_.clear();
        places_.reserve(entries_.size());
        // Runs backwards so that the first of several entries with one id wins: with the id at 1
        // and 4, the insert for 1 replaces the one for 4.
        for (qsizetype i = entries_.size() - 1; i >= 0; --i)
            places_.insert(entries_[i].id, i);
        placesCurrent_ = true;
        placesSize_ = entries_.size();
        placesData_ = entries_.constData();
    }
    const auto place = places_.constFind(id);
    return place == places_.cend() ? nullptr : &entries_[*place];
}

CustomText* CustomTextStore::findAnyEntry(const QString& id)
{
    const CustomText* text = std::as_const(*this).findAnyEntry(id);
    // The index is worked out from the const data first. Indexing the mutable list may detach it
    // from a copy that shares its storage, and then the old pointer would not lead to the entry
    // being changed.
    return text ? &entries_[text - entries_.constData()] : nullptr;
}

// Keeps a current index current, so that a row of appends does not rebuild the map at each lookup.
// Pointers from findAnyEntry are not valid after this.
void CustomTextStore::appendEntry(CustomText text)
{
    const bool current = placesCurrent_ && placesSize_ == entries_.size() && placesData_ == entries_.constData();
    // Before the append, the size is the index the new entry will get. An id already present keeps
    // its earlier place, as in the rebuild.
    if (current && !places_.contains(text.id))
        places_.insert(text.id, entries_.size());
    entries_.append(std::move(text));
    if (current) {
        // Appending changes the size and may move the storage. Without recording both, the next
        // lookup would take the map for stale.
        placesSize_ = entries_.size();
        placesData_ = entries_.constData();
    }
}

cloud::VersionStamp CustomTextStore::newStamp() const
{
    // Every stamp the library holds, so a change is later than any version
    // it was made on, wherever that was stamped.
    qint64 greatest = cloud::kLowestStamp;
    // Goes through the whole list, with tombstones and other profiles' texts. If the latest name
    // is stamped 500 and the latest cursor 700, the new stamp is made from 700 and the clock.
    for (const CustomText& text : entries_) {
        greatest = std::max({greatest, text.nameStamp.at, text.wordsStamp.at});
        if (text.cursorUpdatedAt)
            greatest = std::max(greatest, text.cursorUpdatedAt->toMSecsSinceEpoch());
        if (text.deletedAt)
            greatest = std::max(greatest, text.deletedAt->toMSecsSinceEpoch());
    }
    return {cloud::nextStamp(clock_.nowDate().toMSecsSinceEpoch(), greatest), writerId_};
}

// updatedAt must follow the stamp: updateEntry compares it to tell whether a change has already
// stamped a part of the text.
void CustomTextStore::stampName(CustomText& text) const
{
    text.nameStamp = newStamp();
    text.updatedAt = text.latestChange();
}

// wordsBasis lists the versions the present words were built on, newest first. With the stamp at
// 30 and a basis of 20, 10, the basis becomes 30, 20, 10 before the new stamp is set, and the
// oldest are cut beyond kMaxWordsBasis.
void CustomTextStore::stampWords(CustomText& text) const
{
    text.wordsBasis.prepend(text.wordsStamp);
    if (text.wordsBasis.size() > CustomText::kMaxWordsBasis)
        text.wordsBasis.resize(CustomText::kMaxWordsBasis);
    text.wordsStamp = newStamp();
    text.updatedAt = text.latestChange();
}

// The stamp is stored in two fields, its time and its device. updatedAt is left as it is, so a
// touched position change also gets a new name stamp from updateEntry.
void CustomTextStore::stampCursor(CustomText& text) const
{
    const cloud::VersionStamp stamp = newStamp();
    text.cursorUpdatedAt = QDateTime::fromMSecsSinceEpoch(stamp.at, Qt::UTC);
    text.cursorBy = stamp.device;
    // A position made here is the one the user sees.
    text.positionIndex.reset();
}

// The shared path of the field changes: it loads, runs the change on the entry in place, settles
// the stamps, then signals and saves. The change must not add or remove entries, since text points
// into entries_. An unknown id gives false, with no signal and no write.
bool CustomTextStore::updateEntry(const QString& id, bool touch, bool userChange,
                                  const std::function<void(CustomText&)>& change)
{
    loadIfNeeded();
    CustomText* text = findAnyEntry(id);
    if (!text)
        return false;
    const QDateTime before = text->updatedAt;
    change(*text);
    // A change of no part of its own (a position's, marked as a change of
    // the text) moves the entry's own fields.
    if (text->isDeleted()) {
        // A deletion keeps what it keeps, whatever touched it.
        *text = text->asDeletion(*text->deletedAt);
    } else {
        // A change that stamped the name or the words has moved updatedAt already, and a second
        // stamp here would make the name look changed when only the words were.
        if (touch && text->updatedAt == before)
            stampName(*text);
        if (userChange)
            text->userModified = true;
    }
    Q_EMIT entriesChanged();
    saveIndex();
    return true;
}

// Throws WriteError when the id gives no path or the write fails. The callers here write before
// they change the entry, so a failure leaves the index as it was.
void CustomTextStore::writeTextFile(const QString& id, TextFile file, const QString& text) const
{
    const auto path = textFilePath(id, file);
    if (!path)
        throw WriteError{QStringLiteral("not a text identifier")};
    QString error;
    if (!Files::writeAtomically(*path, text.toUtf8(), &error))
        throw WriteError{error};
}

// Replaces the words held in memory and drops the tokens made from the old ones. It neither writes
// the file nor saves the index; callers do both around it.
void CustomTextStore::storeCleanedText(const QString& id, const QString& text)
{
    if (const auto old = cleanedCache_.find(id); old != cleanedCache_.end())
        releaseOffGui(std::exchange(*old, QString()));
    cleanedCache_.insert(id, text);
    invalidateTokens(id);
    // The digest is taken over the same UTF-8 bytes that writeTextFile stores. A tombstone gets
    // none.
    if (CustomText* entry = findAnyEntry(id); entry && !entry->isDeleted())
        entry->wordsDigest = CustomText::digestOfWords(text.toUtf8());
}

// Call it only once the saved index no longer lists the text as live. A file that is already gone
// does no harm, as the result of the removal is not used.
void CustomTextStore::dropTextFiles(const QString& id)
{
    for (TextFile file : {TextFile::cleaned, TextFile::raw}) {
        if (const auto path = textFilePath(id, file))
            QFile::remove(*path);
    }
    cleanedCache_.remove(id);
    invalidateTokens(id);
}

// Stores the name without looking for duplicates; rename passes it through uniqueName first.
void CustomTextStore::setName(const QString& id, bool touch, bool userChange, const QString& name)
{
    updateEntry(id, touch, userChange, [&](CustomText& text) {
        text.name = CustomTextBounds::storedName(name);
        if (touch)
            stampName(text);
        text.needsContentUpload = true;
    });
}

namespace {

// The cursor may equal the count but not pass it: a cursor at 120 in a text cut to 100 words
// becomes 100. After carryPositionOver has followed the words, this only catches positions that
// could not be followed.
void applyCounts(CustomText& text, qint64 wordCount)
{
    text.wordCount = wordCount;
    text.cursorIndex = std::min(text.cursorIndex, wordCount);
}

}  // namespace

void CustomTextStore::updateCounts(const QString& id, bool touch, bool userChange, qint64 wordCount,
                                   const std::optional<QString>& languageCode)
{
    updateEntry(id, touch, userChange, [&](CustomText& text) {
        applyCounts(text, wordCount);
        // A language once known is never replaced by a guess.
        if (languageCode && !text.languageCode)
            text.languageCode = languageCode;
        if (touch)
            stampWords(text);
        text.needsContentUpload = true;
    });
}

// The cleanup options decide which words come out, so they share the words' stamp and are saved
// together with the new count.
void CustomTextStore::setCleanup(const QString& id, bool touch, bool userChange,
                                 const CustomTextCleanupOptions& options, qint64 wordCount)
{
    updateEntry(id, touch, userChange, [&](CustomText& text) {
        text.cleanup = options;
        applyCounts(text, wordCount);
        if (touch)
            stampWords(text);
        text.needsContentUpload = true;
    });
}

// Sets only the time; updateEntry then sees a deleted entry and reduces it with asDeletion. The
// time comes from newStamp, so it is later than the versions held here even if the clock is
// behind. touch and userChange have no effect on a deleted entry.
void CustomTextStore::markDeleted(const QString& id, bool touch, bool userChange)
{
    updateEntry(id, touch, userChange, [&](CustomText& text) {
        text.deletedAt = QDateTime::fromMSecsSinceEpoch(newStamp().at, Qt::UTC);
        text.needsContentUpload = true;
    });
}

// Throws libraryFull at the limit and WriteError if a file cannot be written. In both cases the
// list is still unchanged.
CustomText CustomTextStore::createEmptyText()
{
    loadIfNeeded();
    const QList<CustomText> visible = visibleEntries();
    if (visible.size() >= kMaxVisibleTexts)
        throw ImportError::libraryFull();

    CustomText text;
    text.id = QStringLiteral("custom_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    text.name = uniqueName(defaultName(), visibleNames());
    text.order = nextOrder(visible);
    text.createdAt = clock_.nowDate();
    text.stampWhole(newStamp());
    text.profileId = activeProfileId_;

    // Both files exist before the entry does, so no entry is listed without its files if a write
    // fails.
    writeTextFile(text.id, TextFile::raw, QString());
    writeTextFile(text.id, TextFile::cleaned, QString());

    cleanedCache_.insert(text.id, QString());
    appendEntry(text);
    sortEntries();
    saveIndex();
    requestSync(&CustomTextSyncHooks::queueContentUpload, text.id);
    return text;
}

void CustomTextStore::rename(const QString& id, const QString& newName)
{
    loadIfNeeded();
    setName(id, true, true, uniqueName(newName, visibleNames(id)));
    requestSync(&CustomTextSyncHooks::queueContentUpload, id);
}

// Takes edited words. A wordCount passed in must be what tokenize would give: carryPositionOver
// later compares the number of old words with the stored count, and cuts the position if they
// differ.
void CustomTextStore::saveCleanedText(const QString& id, const QString& text, std::optional<qint64> wordCount)
{
    loadIfNeeded();
    const qint64 words = wordCount.value_or(CustomTextCleaner::tokenize(text).size());
    // The words the position is in, before the file holds the new ones.
    std::optional<WordsChange> change;
    // A position at the start needs no following, so the two word lists are built only for a
    // cursor above 0.
    if (const std::optional<CustomText> before = entry(id); before && before->cursorIndex > 0) {
        if (const std::optional<QStringList> old = tokens(id))
            change = WordsChange{*old, CustomTextCleaner::tokenize(text)};
    }
    writeTextFile(id, TextFile::cleaned, text);

    std::optional<QString> language;
    const auto current = entry(id);
    // Guessed only when no language is known and there are at least kMinimumWords words to judge
    // by.
    if (!(current && current->languageCode) && words >= kMinimumWords)
        language = CustomTextCleaner::detectLanguage(text);
    adoptCleanedText(id, text, words, language, std::move(change));
}

// The file must hold the new words already. carryPositionOver comes first because it needs the old
// words in the cache and the old count in the entry, which the next two calls replace. The signal
// comes last, when entry, cache and index agree.
void CustomTextStore::adoptCleanedText(const QString& id, const QString& text, qint64 wordCount,
                                       const std::optional<QString>& languageCode, std::optional<WordsChange> words)
{
    loadIfNeeded();
    carryPositionOver(id, text, std::move(words));
    storeCleanedText(id, text);
    updateCounts(id, true, true, wordCount, languageCode);
    requestSync(&CustomTextSyncHooks::queueContentUpload, id);
    Q_EMIT textWordsChanged(id);
}

// The same order as in adoptCleanedText, for the same reasons, but the cleanup options are stored
// with the count and the language stays as it is.
void CustomTextStore::adoptRecleanedText(const QString& id, const QString& text,
                                         const CustomTextCleanupOptions& options, qint64 wordCount,
                                         std::optional<WordsChange> words)
{
    loadIfNeeded();
    carryPositionOver(id, text, std::move(words));
    storeCleanedText(id, text);
    setCleanup(id, true, true, options, wordCount);
    requestSync(&CustomTextSyncHooks::queueContentUpload, id);
    Q_EMIT textWordsChanged(id);
}

// Looks in memory only, first in the tokens kept for a single text, then in the cached words. It
// must not fall back to the file, which may hold the new words by now.
std::optional<QStringList> CustomTextStore::heldTokens(const QString& id) const
{
    if (tokenCacheId_ == id && tokenCacheValue_)
        return tokenCacheValue_;
    if (const auto cached = cleanedCache_.constFind(id); cached != cleanedCache_.cend())
        return CustomTextCleaner::tokenize(*cached);
    return std::nullopt;
}

void CustomTextStore::wordsReplaced(const QString& id)
{
    words_.of(id).changed();
    // Whoever changed the words counted them: a load's count still under
    // way is not asked for.
    uncounted_.remove(id);
}

// Moves the cursor to where its place went in the new words. It only changes the entry in memory:
// the count update that follows in both callers saves it, and also does the cutting when the
// position cannot be followed.
void CustomTextStore::carryPositionOver(const QString& id, const QString& text, std::optional<WordsChange> words)
{
    wordsReplaced(id);
    CustomText* entry = findAnyEntry(id);
    if (!entry || entry->isDeleted() || entry->cursorIndex <= 0)
        return;
    if (!words) {
        // The file holds the new words already: only what is held in memory
        // tells the old ones.
        std::optional<QStringList> before = heldTokens(id);
        if (!before) {
            qCInfo(lcCustomTextStore)
                << "the old words of a changed text are not held; its position is cut to the new count";
            return;
        }
        words = WordsChange{std::move(*before), CustomTextCleaner::tokenize(text)};
    }
    // Words of another count than the entry's are not the ones its position
    // counts (a file changed behind the library's back): it is cut instead.
    if (words->before.size() != entry->wordCount) {
        // For example, with 180 old words against a stored count of 200, a cursor at 190 stays for
        // now; applyCounts then lowers it to 185 if the new text has 185 words.
        qCInfo(lcCustomTextStore) << "the old words of a changed text do not match its count; its position is cut";
        releaseOffGui(std::move(*words));
        return;
    }
    const qint64 followed = CustomTextReader::followedPosition(words->before, entry->cursorIndex, words->after);
    // A big text's lists hold a string per word.
    releaseOffGui(std::move(words->before));
    releaseOffGui(std::move(words->after));
    // An unmoved position keeps its stamp. A new one would send it up again and make it look later
    // than one set on another computer.
    if (followed == entry->cursorIndex)
        return;
    entry->cursorIndex = followed;
    stampCursor(*entry);
    entry->userModified = true;
    entry->needsPositionUpload = true;
    requestSync(&CustomTextSyncHooks::queuePositionUpload, id);
}

// Starts from the raw file and not from the cleaned one, so words an earlier cleanup removed can
// come back. saveCleanedText leaves the raw file alone, so edits made through it are replaced.
void CustomTextStore::reclean(const QString& id, const CustomTextCleanupOptions& options)
{
    loadIfNeeded();
    const auto path = textFilePath(id, TextFile::raw);
    const std::optional<QString> raw = path ? readTextFile(*path) : std::nullopt;
    if (!raw)
        throw ImportError::unreadableEncoding();

    const QString cleaned = CustomTextCleaner::clean(*raw, options);
    const qint64 words = CustomTextCleaner::tokenize(cleaned).size();
    // Checked before anything is written, so options that leave too few words change neither the
    // file nor the entry.
    if (words < kMinimumWords)
        throw ImportError::emptyAfterCleaning();

    std::optional<WordsChange> change;
    if (const std::optional<CustomText> before = entry(id); before && before->cursorIndex > 0) {
        // Must come before the write below, after which the file no longer tells the old words.
        if (const std::optional<QStringList> old = tokens(id))
            change = WordsChange{*old, CustomTextCleaner::tokenize(cleaned)};
    }
    writeTextFile(id, TextFile::cleaned, cleaned);
    adoptRecleanedText(id, cleaned, options, words, std::move(change));
}

// Gives each text its place in ids as its order, but stamps only those whose place among the
// others changed. From A, B, C to A, C, B, A keeps rank 0 and its stamp, while C (rank 2, now 1)
// and B (rank 1, now 2) are stamped.
void CustomTextStore::reorder(const QStringList& ids)
{
    loadIfNeeded();
    struct Note {
        QString id;
        qint64 order;
        QDateTime createdAt;
    };
    // The old orders are copied first, since the loop below overwrites them. Equal orders are
    // ranked by creation time.
    QList<Note> notes;
    for (const QString& id : ids) {
        if (const CustomText* text = findAnyEntry(id))
            notes.append({text->id, text->order, text->createdAt});
    }
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        return a.order != b.order ? a.order < b.order : a.createdAt < b.createdAt;
    });
    QHash<QString, qsizetype> rank;
    for (qsizetype i = 0; i < notes.size(); ++i)
        rank.insert(notes[i].id, i);

    QStringList changed;
    for (qsizetype p = 0; p < ids.size(); ++p) {
        CustomText* text = findAnyEntry(ids[p]);
        if (!text)
            continue;
        // Written even when the rank is unchanged, which closes gaps: orders 0, 5, 9 become 0, 1,
        // 2 without new stamps.
        text->order = p;
        if (rank.value(text->id, -1) == p)
            continue;
        text->userModified = true;
        stampName(*text);
        if (!text->isSample) {
            text->needsContentUpload = true;
            changed.append(text->id);
        }
    }
    // The entries are changed directly instead of through updateEntry, so the index is written
    // once for the whole move, and uploads are requested only after that.
    sortEntries();
    saveIndex();
    for (const QString& id : std::as_const(changed))
        requestSync(&CustomTextSyncHooks::queueContentUpload, id);
}

// The entry stays in the list as a tombstone, and the content upload requested at the end carries
// the deletion to the cloud.
void CustomTextStore::deleteText(const QString& id)
{
    // The tombstone is saved before the files go, so a crash in between
    // leaves a deleted text, never an entry without its files.
    markDeleted(id, true, true);
    dropTextFiles(id);
    requestSync(&CustomTextSyncHooks::queueContentUpload, id);
}

void CustomTextStore::setCursor(const QString& id, qint64 wordIndex, bool touch, bool userChange)
{
    const bool found = updateEntry(id, touch, userChange, [&](CustomText& text) {
        // Limits the index to 0 through wordCount: in a text of 100 words, -5 gives 0 and 150
        // gives 100, the place after the last word.
        const qint64 capped = std::min(wordIndex, text.wordCount);
        text.cursorIndex = capped < 1 ? 0 : capped;
        stampCursor(text);
        text.needsPositionUpload = true;
    });
    if (found)
        Q_EMIT textPositionChanged(id);
}

// Stamped even when the cursor is at 0 already, so the reset still counts as later than a position
// made elsewhere before it.
void CustomTextStore::resetCursor(const QString& id, bool touch, bool userChange)
{
    const bool found = updateEntry(id, touch, userChange, [&](CustomText& text) {
        text.cursorIndex = 0;
        stampCursor(text);
        text.needsPositionUpload = true;
    });
    if (found)
        Q_EMIT textPositionChanged(id);
}

// The start mode is part of the position's version, as in applyRemotePosition, so it takes the
// cursor stamp and the position flag. The cursor index itself is not changed.
void CustomTextStore::setStartMode(const QString& id, CustomTextStartMode mode, bool touch, bool userChange)
{
    const bool found = updateEntry(id, touch, userChange, [&](CustomText& text) {
        text.startModeRaw = mode.rawValue();
        // Derived from the mode, so the two must be set together: only resume keeps the position.
        text.rememberPosition = mode == CustomTextStartMode::resume;
        stampCursor(text);
        text.needsPositionUpload = true;
    });
    if (found)
        Q_EMIT textPositionChanged(id);
}

// Records plain clock time and makes no cursor stamp, so using a text does not turn its old
// position into a newer version.
void CustomTextStore::markUsed(const QString& id, bool touch, bool userChange)
{
    updateEntry(id, touch, userChange, [&](CustomText& text) { text.lastUsedAt = clock_.nowDate(); });
}

}  // namespace tavlo
