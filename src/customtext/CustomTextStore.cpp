/*
 * Keeps the library of custom texts as one index.json holding a record per text, with a cleaned
 * and a raw file per text beside it. A load reads the index at once or on a worker, puts unusable
 * parts aside, merges the rest with what memory already holds and sorts it; a save writes the
 * whole list back. The word counts in the index are checked against the cleaned files, on a worker
 * after a quick load or on demand when a single text is asked for. Saves asked during a load or a
 * hold are remembered and made once it ends. While unusable index data could not be put aside,
 * saving is refused so that it is not overwritten.
 */
#include "customtext/CustomTextStore.h"

#include "customtext/CustomTextBounds.h"
#include "customtext/CustomTextCleaner.h"
#include "customtext/ForwardingCustomTextSyncHooks.h"
#include "model/JsonFields.h"
#include "model/Unicode.h"
#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "platform/LocalizedFormat.h"
#include "platform/Log.h"
#include "platform/Observable.h"
#include "platform/ReleaseOffGui.h"
#include "settings/AppSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>

TAVLO_LOGGING_CATEGORY(lcCustomTextStore, "com.tavlo.CustomTextStore")

namespace tavlo {

namespace {

// ASCII digits and letters only. QChar's own digit test would also accept digits of other scripts,
// which must not get into an id that becomes a file name.
bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

}  // namespace

// A kind without a case of its own falls out of the switch to the generic message. The limit is in
// bytes and the division drops the remainder: 5242880 is shown as 5 MB, 5767168 (5.5 MB) as 5 MB
// too.
QString CustomTextStore::ImportError::message() const
{
    switch (kind) {
    case Kind::tooLarge:
        return localizedFormat(QStringLiteral("customtext.import.error.tooLarge"),
                               QStringLiteral("This text is larger than the %lld MB limit."), {limit / (1024 * 1024)});
    case Kind::libraryFull:
        return localized(QStringLiteral("customtext.import.error.libraryFull"),
                         QStringLiteral("Your text library is full. Delete a text you no longer need and try again."));
    case Kind::unreadableEncoding:
        return localized(QStringLiteral("customtext.import.error.unreadable"),
                         QStringLiteral("This doesn't look like readable text."));
    case Kind::emptyAfterCleaning:
        return localizedFormat(QStringLiteral("customtext.import.error.empty"),
                               QStringLiteral("After cleanup this text has fewer than %lld words — too short to fill a "
                                              "typing session. Add a little more text and try again."),
                               {kMinimumWords});
    case Kind::epubProtected:
        return localized(QStringLiteral("customtext.import.error.drm"),
                         QStringLiteral("This book is copy-protected (DRM), so its text can't be imported. DRM-free "
                                        "EPUBs work fine."));
    }
    return genericMessage();
}

QString CustomTextStore::ImportError::title()
{
    return localized(QStringLiteral("customtext.import.failedTitle"), QStringLiteral("Couldn't Import This Text"));
}

QString CustomTextStore::ImportError::genericMessage()
{
    return localized(QStringLiteral("customtext.import.error.generic"),
                     QStringLiteral("Something went wrong while importing."));
}

// Reads no index yet: the entries come with the first load. The active profile is taken from the
// settings here, and setActiveProfileId changes it afterwards.
CustomTextStore::CustomTextStore(const QString& folder, Clock& clock, CustomTextSyncHooks& hooks, QObject* parent)
    : QObject(parent),
      clock_(clock),
      hooks_(hooks),
      directory_(folder),
      activeProfileId_(AppSettings::activeProfileId())
{
    // A folder that cannot be made shows up in the first write into it.
    AppPaths::ensureDir(directory_);
}

CustomTextStore::~CustomTextStore() = default;

CustomTextStore& CustomTextStore::shared()
{
    // Never destroyed: queued work and other statics may still reach it at
    // exit. Its requests reach the cloud mirror once that installs itself.
    static CustomTextStore* store =
        new CustomTextStore(defaultFolder(), Clock::system(), ForwardingCustomTextSyncHooks::shared());
    return *store;
}

QString CustomTextStore::defaultFolder()
{
    const QString support = AppPaths::applicationSupportDir();
    if (!support.isEmpty())
        return support + QStringLiteral("/CustomTexts");
    qCCritical(lcCustomTextStore).noquote() << "Failed to locate Application Support — falling back to temp";
    const std::optional<QString> temporary = AppPaths::privateTempDir();
    return temporary ? *temporary + QStringLiteral("/CustomTexts") : QString();
}

// Accepts "custom_" and 36 characters in groups of 8-4-4-4-12 hex digits, either case, so 43
// characters in all. Text ids are turned into file names, and this form leaves no room for a slash
// or a dot: "custom_../x" already fails on its length.
bool CustomTextStore::isValidTextId(const QString& id)
{
    static const QString prefix = QStringLiteral("custom_");
    if (!id.startsWith(prefix) || id.size() != prefix.size() + 36)
        return false;
    for (qsizetype i = 0; i < 36; ++i) {
        const QChar c = id[prefix.size() + i];
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? c != u'-' : !isHexDigit(c))
            return false;
    }
    return true;
}

void CustomTextStore::setActiveProfileId(const QString& id)
{
    if (id == activeProfileId_)
        return;
    // Sent while activeProfileId_ still names the old profile, so a listener can finish work that
    // belongs to it.
    Q_EMIT activeProfileIdAboutToChange();
    // Built-in documents on their way for the old profile are dropped when
    // they land; that profile's next call loads them again.
    profile_.changed();
    // The keys end in "|" and a profile id. The suffix has to be built before the assignment
    // below, after which activeProfileId_ would name the new profile and the old one's keys would
    // stay.
    const QString suffix = QLatin1Char('|') + activeProfileId_;
    seedingBuiltIns_.removeIf([&suffix](const QString& key) { return key.endsWith(suffix); });
    setIfChanged(this, activeProfileId_, id, &CustomTextStore::activeProfileIdChanged);
}

void CustomTextStore::setIsLoaded(bool loaded)
{
    setIfChanged(this, isLoaded_, loaded, &CustomTextStore::isLoadedChanged);
}

QString CustomTextStore::indexPath() const
{
    return directory_ + QStringLiteral("/index.json");
}

// Gives no path for an id of the wrong form, so callers must handle the empty result before they
// touch a file. The cleaned text is "<id>.txt", the raw one "<id>.raw.txt", both directly in the
// store's folder.
std::optional<QString> CustomTextStore::textFilePath(const QString& id, TextFile file) const
{
    if (!isValidTextId(id))
        return std::nullopt;
    return Files::childPath(directory_,
                            id + (file == TextFile::cleaned ? QStringLiteral(".txt") : QStringLiteral(".raw.txt")));
}

namespace {

// One entry per id: the copy changed last, the first of equals, in the
// first copy's place. How many copies went.
qsizetype keepOnePerId(QList<CustomText>& entries)
{
    // Maps an id to its place in `unique`. Example: A changed at 1, B at 5, A at 3 gives A(3),
    // B(5) and a result of 1, with A still in front.
    QHash<QString, qsizetype> at;
    QList<CustomText> unique;
    unique.reserve(entries.size());
    for (CustomText& text : entries) {
        const auto found = at.constFind(text.id);
        if (found == at.cend()) {
            at.insert(text.id, unique.size());
            unique.append(std::move(text));
        } else if (text.updatedAt > unique[*found].updatedAt) {
            unique[*found] = std::move(text);
        }
    }
    // Taken before the assignment: the moved-from elements still count in entries.size(), which is
    // the number of copies read.
    const qsizetype dropped = entries.size() - unique.size();
    entries = std::move(unique);
    return dropped;
}

void logBounded(qsizetype bounded)
{
    if (bounded > 0) {
        qCWarning(lcCustomTextStore).noquote()
            << QStringLiteral("index.json: %1 entries held a word count other than their words' (or a position, "
                              "name, size or date past what the library writes); read as counted")
                   .arg(bounded);
    }
}

}  // namespace

// Uses nothing of a store object, only its arguments, so it can run on a worker. A file that does
// not exist is no damage: the result comes back empty, and there is nothing to put aside.
CustomTextStore::IndexRead CustomTextStore::readIndex(const QString& path, const Clock& clock, Counting counting)
{
    IndexRead read;
    if (!QFileInfo::exists(path))
        return read;
    // Set ahead of the checks, so each early return below reports damage. It becomes `read` once
    // the bytes have parsed as a JSON array.
    read.state = IndexRead::State::damaged;
    const auto bytes = Files::readCapped(path, indexCap.bytes());
    if (!bytes) {
        read.problem = QStringLiteral("the file could not be read");
        return read;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
        read.problem = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                    : QStringLiteral("not a JSON array");
        qCCritical(lcCustomTextStore).noquote() << "index.json decode failed: " + read.problem;
        return read;
    }
    read.state = IndexRead::State::read;
    const QString folder = QFileInfo(path).path();
    qsizetype bounded = 0;
    const QJsonArray records = document.array();
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QJsonValue record = records.at(i);
        const QString at = QStringLiteral("[%1]").arg(i);
        // One bad record does not cost the others. A decode error and an id of the wrong form both
        // end at the append to `rejected`, which setAsideIndex later keeps in a file of its own.
        // `at`, such as "[3]", tells the decoder which record it is in.
        try {
            CustomText text = CustomText::fromJson(json::toObject(record, at), clock, at);
            if (isValidTextId(text.id)) {
                // The count is what the words are, whatever the file says.
                std::optional<qint64> words;
                // Deleted texts are not counted. With Counting::later no text file is opened: the
                // id goes to `uncounted` and `words` stays empty, as it also does when the cleaned
                // file cannot be read.
                if (!text.isDeleted() && counting == Counting::now) {
                    if (const auto file = Files::childPath(folder, text.id + QStringLiteral(".txt")))
                        if (const std::optional<QString> cleaned = readTextFile(*file))
                            words = CustomTextBounds::countWords(*cleaned);
                } else if (!text.isDeleted()) {
                    read.uncounted.append(text.id);
                }
                if (CustomTextBounds::bound(text, words)) {
                    ++bounded;
                    if (counting == Counting::later)
                        read.bounded.insert(text.id);
                }
                read.entries.append(std::move(text));
                continue;
            }
        } catch (const json::DecodeError&) {
        }
        read.rejected.append(record);
    }
    // The uncounted list may still name such an id twice; countWordsLater skips the repeat.
    if (const qsizetype twice = keepOnePerId(read.entries); twice > 0) {
        qCWarning(lcCustomTextStore).noquote()
            << QStringLiteral("index.json: %1 entries named a text an entry before them named; the copy changed last "
                              "is kept")
                   .arg(twice);
    }
    // When the counting is left for later, the message waits until the counts are in, so an entry
    // corrected both here and there is reported once.
    if (counting == Counting::now)
        logBounded(bounded);
    return read;
}

// Throws when the result is larger than the cap readIndex reads with. Such a file could be
// written, but the next load would take it for damaged, so the save has to fail instead.
QByteArray CustomTextStore::encodeIndex(const QList<CustomText>& entries)
{
    QJsonArray array;
    for (const CustomText& text : entries)
        array.append(text.toJson());
    QByteArray bytes = QJsonDocument(array).toJson(QJsonDocument::Indented);
    if (bytes.size() > indexCap.bytes())
        throw json::EncodeError{QStringLiteral("%1 bytes, more than an index is read with").arg(bytes.size())};
    return bytes;
}

QList<CustomText> CustomTextStore::decodeIndex(const QString& path, const Clock& clock)
{
    return readIndex(path, clock).entries;
}

// isLoaded_ turns true as soon as a background load starts, so it does not mean that the entries
// are there; isLoading() has to be asked as well. On return the index has been read and merged,
// though words may still be waiting for their count.
void CustomTextStore::loadIfNeeded()
{
    if (isLoaded_ && !isLoading())
        return;
    setIsLoaded(true);
    // A background read still under way is overtaken by this one.
    jobs_.cancel(kLoadSlot);
    // The index now; each text's words on the pool, so the window waits for
    // no text's file.
    completeLoad(readIndex(indexPath(), clock_, Counting::later));
}

void CustomTextStore::loadInBackground()
{
    if (isLoaded_)
        return;
    // Set before the job starts, so a second call returns at once instead of starting another
    // read.
    setIsLoaded(true);
    // The worker gets a copy of the path and a pointer to the clock, not the store, whose members
    // belong to the GUI thread. The clock must therefore outlive the job.
    const Clock* clock = &clock_;
    jobs_.start(
        kLoadSlot, {.priority = TaskPriority::interactive},
        [path = indexPath(), clock] { return readIndex(path, *clock); },
        [this](IndexRead read) { completeLoad(std::move(read)); });
}

void CustomTextStore::completeLoad(IndexRead read)
{
    // Comes first because it decides saveBlocked_, which the deferred save further down obeys.
    setAside(read);
    // The ids memory had before the merge. Their entries win over the file's, so the counts this
    // read left open are not theirs; after the merge the two kinds could no longer be told apart.
    QSet<QString> held;
    for (const CustomText& text : std::as_const(entries_))
        held.insert(text.id);
    mergeLoadedEntries(read.entries);
    countWordsLater(read, held);
    // A save asked during the load can run now that the list holds the file's entries as well.
    // While saves are held it stays pending, and releaseSaves makes it.
    if (savePending_ && !savesHeld_) {
        savePending_ = false;
        saveIndex();
    }
    Q_EMIT loadFinished();
}

// Memory wins over the file, since its entries were added or changed while the file was still
// unread. Example: the file has A and B, memory has a newer B and C; the result is A, the newer B
// and C, then sorted.
void CustomTextStore::mergeLoadedEntries(const QList<CustomText>& loaded)
{
    QSet<QString> inMemory;
    for (const CustomText& text : std::as_const(entries_))
        inMemory.insert(text.id);
    QList<CustomText> merged;
    merged.reserve(loaded.size() + entries_.size());
    for (const CustomText& text : loaded) {
        if (!inMemory.contains(text.id))
            merged.append(text);
    }
    merged.append(entries_);
    entries_ = std::move(merged);
    sortEntries();
}

namespace {

// The reading position of `from` (cursor, its date, start mode, last use and
// its upload flag) on `onto`.
CustomText withPositionOf(CustomText onto, const CustomText& from)
{
    // samePosition and sameContent are both built on this list. A position field missing here
    // would count as content, and moving the cursor would then look like a change of the text.
    onto.cursorIndex = from.cursorIndex;
    onto.positionIndex = from.positionIndex;
    onto.cursorUpdatedAt = from.cursorUpdatedAt;
    onto.cursorBy = from.cursorBy;
    onto.rememberPosition = from.rememberPosition;
    onto.startModeRaw = from.startModeRaw;
    onto.lastUsedAt = from.lastUsedAt;
    onto.needsPositionUpload = from.needsPositionUpload;
    return onto;
}

bool samePosition(const CustomText& a, const CustomText& b)
{
    // Both sides have the content of `a`, so they can differ in the position fields alone.
    return withPositionOf(a, b) == withPositionOf(a, a);
}

// Equal but for the position and the upload flags (an acknowledgement is no
// change of the text).
bool sameContent(const CustomText& a, const CustomText& b)
{
    CustomText x = withPositionOf(a, b);
    x.needsContentUpload = b.needsContentUpload;
    return x == b;
}

}  // namespace

// Merges three states: the entries when the hold began, those in memory now, and those just read
// from the file. What changed since the hold is put over the file's version, content and position
// judged apart. Returns true when `reloaded` no longer matches the file and so needs a save.
bool CustomTextStore::keepChangesMadeWhileHeld(QList<CustomText>& reloaded)
{
    QHash<QString, qsizetype> atHold;
    for (qsizetype i = 0; i < entriesAtHold_.size(); ++i) {
        if (!atHold.contains(entriesAtHold_[i].id))
            atHold.insert(entriesAtHold_[i].id, i);
    }
    QHash<QString, qsizetype> inFile;
    for (qsizetype i = 0; i < reloaded.size(); ++i) {
        if (!inFile.contains(reloaded[i].id))
            inFile.insert(reloaded[i].id, i);
    }
    bool kept = false;
    QSet<QString> seen;
    QStringList rewrite;
    QStringList drop;
    for (const CustomText& now : std::as_const(entries_)) {
        if (seen.contains(now.id))
            continue;
        seen.insert(now.id);
        const auto was = atHold.constFind(now.id);
        const CustomText* before = was == atHold.cend() ? nullptr : &entriesAtHold_[*was];
        // A text that was not there when the hold began counts as changed in both ways.
        const bool contentChanged = !before || !sameContent(*before, now);
        const bool positionChanged = !before || !samePosition(*before, now);
        // Unchanged since the hold, so the file decides, also when it no longer has the text: the
        // text then goes from the library.
        if (!contentChanged && !positionChanged)
            continue;
        const auto found = inFile.constFind(now.id);
        if (found == inFile.cend()) {
            reloaded.append(now);
            kept = true;
            continue;
        }
        CustomText& file = reloaded[*found];
        CustomText merged = file;
        // Example: changed here at 10, the version made here is taken over a file version of 10
        // but not over one of 11. A deletion made here is taken whatever the dates, and a text
        // deleted in the file does not come back.
        if (contentChanged) {
            // A deletion beats a live text; otherwise the later content, the
            // one made here on equal dates.
            const bool taken =
                now.isDeleted() ? !file.isDeleted() : !file.isDeleted() && file.updatedAt <= now.updatedAt;
            // The restore put its own text's files in place: the change wins
            // only when its words are at hand to write back.
            const bool filesReplaced = !now.isDeleted() && before && !sameContent(*before, file);
            if (taken && filesReplaced && !cleanedCache_.contains(now.id)) {
                qCWarning(lcCustomTextStore).noquote()
                    << "A text changed during the restore keeps the restored version; its words are not in memory";
            } else if (taken) {
                // Takes the content alone and leaves the file's position on it; the position is
                // decided on its own below.
                merged = withPositionOf(now, file);
                if (now.isDeleted())
                    drop.append(now.id);
                else if (filesReplaced)
                    rewrite.append(now.id);
            }
        }
        // The position made here wins when the file's has no date or is not later: 5 against 5 is
        // taken, 4 against 5 is not. Without a date here, a dated position in the file stays.
        if (positionChanged && !merged.isDeleted()
            && (!file.cursorUpdatedAt || (now.cursorUpdatedAt && *file.cursorUpdatedAt <= *now.cursorUpdatedAt))) {
            merged = withPositionOf(merged, now);
            merged.placePosition(now.syncedPosition());
        }
        if (merged != file) {
            file = merged;
            kept = true;
        }
    }
    // The words must be written from the cache here, because reload() empties it soon after this
    // returns.
    for (const QString& id : std::as_const(rewrite)) {
        try {
            writeTextFile(id, TextFile::cleaned, cleanedCache_.value(id));
        } catch (const WriteError& error) {
            qCCritical(lcCustomTextStore).noquote()
                << "A text changed during the restore could not be written back:" << privatePayload(error.description);
        }
    }
    for (const QString& id : std::as_const(drop))
        dropTextFiles(id);
    return kept;
}

void CustomTextStore::setAside(const IndexRead& read)
{
    // Decided anew with each read, so a later reload that leaves nothing in danger lets saves
    // through again.
    saveBlocked_ = !setAsideIndex(indexPath(), read, clock_);
}

// Returns false when a later save would destroy data that is kept nowhere else. A damaged index is
// renamed as a whole; after that no index.json is left and the next save makes a new one.
bool CustomTextStore::setAsideIndex(const QString& path, const IndexRead& read, const Clock& clock)
{
    bool safe = true;
    if (read.state == IndexRead::State::damaged && QFileInfo::exists(path)) {
        const QString aside = Files::freeAsidePath(path, QStringLiteral("damaged"), clock.nowDate());
        if (QFile::rename(path, aside)) {
            qCWarning(lcCustomTextStore).noquote()
                << "index.json was unusable (" + read.problem + "); set aside as" << privatePayload(aside);
        } else {
            safe = false;
            qCCritical(lcCustomTextStore).noquote()
                << "index.json is unusable and could not be set aside; the library will not be saved over it";
        }
    }
    // Here index.json itself stays in place. The next save writes the decoded entries alone, so
    // the records that did not decode would vanish with it unless they are copied out first.
    if (!read.rejected.isEmpty()) {
        const QString aside = Files::freeAsidePath(path, QStringLiteral("rejected"), clock.nowDate());
        QString error;
        if (Files::writeAtomically(aside, QJsonDocument(read.rejected).toJson(QJsonDocument::Indented), &error)) {
            qCWarning(lcCustomTextStore).noquote()
                << QStringLiteral("index.json: %1 unreadable entries kept in").arg(read.rejected.size())
                << privatePayload(aside);
        } else {
            safe = false;
            qCCritical(lcCustomTextStore).noquote()
                << QStringLiteral("index.json: %1 unreadable entries could not be kept aside; the library will not "
                                  "be saved over them:")
                       .arg(read.rejected.size())
                << privatePayload(error);
        }
    }
    return safe;
}

// Here the file wins over memory, the reverse of completeLoad: the entries are replaced, not
// merged, except for changes made during a hold.
void CustomTextStore::reload()
{
    setIsLoaded(true);
    jobs_.cancel(kLoadSlot);
    // What a deferred save would have written is being replaced.
    savePending_ = false;
    const IndexRead read = readIndex(indexPath(), clock_, Counting::later);
    setAside(read);
    QList<CustomText> reloaded = read.entries;
    // The held save's changes are not in the file: they are put over it and
    // written once the hold ends.
    if (savesHeld_ && keepChangesMadeWhileHeld(reloaded))
        savePending_ = true;
    entries_ = std::move(reloaded);
    sortEntries();
    // Goes after keepChangesMadeWhileHeld, which still needs these words. The change of words_
    // below must in turn come before countWordsLater: that marks which state of the words it
    // counts, and marks taken earlier would be outdated, so landCounts would drop all the counts.
    cleanedCache_.clear();
    tokenCacheId_.reset();
    tokenCacheValue_.reset();
    // Any text's words may be others now.
    words_.changedAll();
    // Each text is counted from its file, which is what the reader reads.
    countWordsLater(read, {});
    // It overtook a background load that was still reading.
    Q_EMIT loadFinished();
}

void CustomTextStore::holdSaves()
{
    // What changes from here on is told apart from what the file holds.
    loadIfNeeded();
    // The copy is what keepChangesMadeWhileHeld compares with. Taken before the load, it would
    // make each entry of the file look new.
    savesHeld_ = true;
    entriesAtHold_ = entries_;
}

void CustomTextStore::releaseSaves()
{
    // Cleared before the save, which would otherwise only defer itself again. If a load is still
    // running, savePending_ stays set and completeLoad makes the save.
    savesHeld_ = false;
    entriesAtHold_.clear();
    if (savePending_ && !isLoading()) {
        savePending_ = false;
        saveIndex();
    }
}

void CustomTextStore::saveIndex()
{
    // Without the file's entries the save would replace the whole index by the few that memory
    // holds.
    if (!isLoaded_)
        loadIfNeeded();
    // A flag is enough, since a save writes the entire list as it is at that time: ten requests
    // during a hold end in one write.
    if (isLoading() || savesHeld_) {
        savePending_ = true;
        return;
    }
    if (saveBlocked_) {
        qCCritical(lcCustomTextStore).noquote() << "index.json save refused: an unusable index could not be set aside";
        return;
    }
    // Encoded in full before the file is touched, so a list that is too large leaves the last good
    // index as it was.
    QByteArray bytes;
    try {
        bytes = encodeIndex(entries_);
    } catch (const json::EncodeError& error) {
        qCCritical(lcCustomTextStore).noquote() << "index.json save failed: " + error.message;
        return;
    }
    QString error;
    if (!Files::writeAtomically(indexPath(), bytes, &error))
        qCCritical(lcCustomTextStore).noquote() << "index.json save failed: " + error;
    else
        ++indexWrites_;
}

void CustomTextStore::sortEntries()
{
    // Example: of two texts with order 2, the one created earlier comes first. Texts equal in both
    // keep their places, so repeated sorting does not shuffle them.
    std::stable_sort(entries_.begin(), entries_.end(), [](const CustomText& a, const CustomText& b) {
        if (a.order != b.order)
            return a.order < b.order;
        return a.createdAt < b.createdAt;
    });
    entriesMoved();
    Q_EMIT entriesChanged();
}

QList<CustomText> CustomTextStore::visibleEntries() const
{
    QList<CustomText> visible;
    for (const CustomText& text : entries_) {
        if (!text.isDeleted() && text.profileId == activeProfileId_)
            visible.append(text);
    }
    return visible;
}

QList<CustomText> CustomTextStore::practiceSources() const
{
    QList<CustomText> sources = visibleEntries();
    // A text is offered by its counted words: one still being counted waits.
    sources.removeIf(
        [this](const CustomText& text) { return text.wordCount < kMinimumWords || uncounted_.contains(text.id); });
    return sources;
}

// Hands out a copy, and treats a deleted text or one of another profile as not there. Use
// findAnyEntry where those matter.
std::optional<CustomText> CustomTextStore::entry(const QString& id) const
{
    const CustomText* text = findAnyEntry(id);
    if (!text || text->isDeleted() || text->profileId != activeProfileId_)
        return std::nullopt;
    // Counting here reads the text's file on the calling thread and does not keep the result, so
    // it is repeated on each call until landCounts has taken the id out of uncounted_.
    return uncounted_.contains(id) ? countedNow(*text) : *text;
}

CustomText CustomTextStore::countedNow(const CustomText& text) const
{
    CustomText counted = text;
    std::optional<qint64> words;
    if (const auto path = textFilePath(text.id, TextFile::cleaned))
        if (const std::optional<QString> cleaned = readTextFile(*path))
            words = CustomTextBounds::countWords(*cleaned);
    CustomTextBounds::bound(counted, words);
    return counted;
}

// Replaces whatever count was under way. Texts in uncounted_ are left out of practiceSources until
// landCounts clears the set.
void CustomTextStore::countWordsLater(const IndexRead& read, const QSet<QString>& heldBefore)
{
    jobs_.cancel(kCountSlot);
    uncounted_.clear();
    boundedAtRead_.clear();
    struct Item {
        QString id;
        QString path;
        Read wordsRead;
    };
    QList<Item> items;
    for (const QString& id : read.uncounted) {
        // Skips texts whose entry in memory won over the file's, and ids the index named twice.
        if (heldBefore.contains(id) || uncounted_.contains(id))
            continue;
        if (const auto path = textFilePath(id, TextFile::cleaned)) {
            uncounted_.insert(id);
            // The mark is taken before the job starts, so a change of the words while the worker
            // reads makes it outdated and its count is not used.
            items.append({id, *path, words_.of(id).read()});
        }
    }
    for (const QString& id : read.bounded) {
        if (!heldBefore.contains(id))
            boundedAtRead_.insert(id);
    }
    // No job will run, so landCounts will not log what the read corrected; it is done here.
    if (items.isEmpty()) {
        logBounded(boundedAtRead_.size());
        boundedAtRead_.clear();
        return;
    }
    jobs_.start(
        kCountSlot, {.priority = TaskPriority::userInitiated},
        [items](const JobStop& stop) {
            QList<Counted> counts;
            counts.reserve(items.size());
            for (const Item& item : items) {
                if (stop.requested())
                    break;
                std::optional<qint64> words;
                if (const std::optional<QString> cleaned = readTextFile(item.path))
                    words = CustomTextBounds::countWords(*cleaned);
                counts.append({item.id, words, item.wordsRead});
            }
            return counts;
        },
        [this](const QList<Counted>& counts) { landCounts(counts); });
}

void CustomTextStore::landCounts(const QList<Counted>& counts)
{
    // Starts from the entries already corrected at the read. As a set it counts an entry corrected
    // again here once.
    QSet<QString> changed = std::exchange(boundedAtRead_, {});
    for (const Counted& counted : counts) {
        // Asked for meanwhile, or its words changed since (that change
        // counted them): this count is not the latest.
        if (!uncounted_.remove(counted.id) || !counted.wordsRead.isCurrent())
            continue;
        CustomText* entry = findAnyEntry(counted.id);
        if (entry && !entry->isDeleted() && CustomTextBounds::bound(*entry, counted.words))
            changed.insert(counted.id);
    }
    // Also frees ids that came back without a usable count, which practiceSources would otherwise
    // hold back for good.
    uncounted_.clear();
    logBounded(changed.size());
    // Sent even when no count changed, because texts left out while they waited may be offered
    // from now on.
    Q_EMIT entriesChanged();
}

// Looks in all profiles and also finds a deleted text that still has its name, unlike entry().
std::optional<QString> CustomTextStore::textName(const QString& id) const
{
    // A deletion of a text never held here knows no name of it.
    const CustomText* text = findAnyEntry(id);
    if (!text || (text->isDeleted() && text->name.isEmpty()))
        return std::nullopt;
    return text->name;
}

std::optional<qint64> CustomTextStore::entryWordCount(const QString& id) const
{
    // A text whose words a load left to count is counted now (the launch's
    // selected text).
    const auto text = entry(id);
    return text ? std::optional<qint64>(text->wordCount) : std::nullopt;
}

// Checks neither profile nor deletion. A cached text is returned without a look at the file, so
// whoever writes the file must renew the cache too. A failed read is not cached, and the next call
// tries again.
std::optional<QString> CustomTextStore::cleanedText(const QString& id)
{
    if (auto cached = cachedCleanedText(id))
        return cached;
    const auto path = textFilePath(id, TextFile::cleaned);
    if (!path)
        return std::nullopt;
    auto text = readTextFile(*path);
    if (text)
        cleanedCache_.insert(id, *text);
    return text;
}

std::optional<QString> CustomTextStore::cachedCleanedText(const QString& id) const
{
    const auto it = cleanedCache_.constFind(id);
    return it != cleanedCache_.constEnd() ? std::optional<QString>(*it) : std::nullopt;
}

void CustomTextStore::cacheCleanedText(const QString& id, const QString& text)
{
    cleanedCache_.insert(id, text);
}

// Empty when the file cannot be read within the size cap or its bytes do not decode as strict
// UTF-8; callers cannot tell which. It uses no store members, so workers call it as well.
std::optional<QString> CustomTextStore::readTextFile(const QString& path)
{
    const auto bytes = Files::readCapped(path, kMaxTextFileBytes);
    if (!bytes)
        return std::nullopt;
    return text::decodeUtf8Strict(*bytes);
}

std::optional<QStringList> CustomTextStore::tokens(const QString& id)
{
    // Holds the words of one text at a time: asking for A, then B, then A splits A twice. It does
    // not notice changed words by itself; invalidateTokens has to be called for that.
    if (tokenCacheId_ == id && tokenCacheValue_)
        return tokenCacheValue_;
    const auto text = cleanedText(id);
    if (!text)
        return std::nullopt;
    tokenCacheId_ = id;
    tokenCacheValue_ = CustomTextCleaner::tokenize(*text);
    return tokenCacheValue_;
}

// Leaves cleanedCache_ alone. After a change of the words that has to be renewed as well, or
// tokens() would split the old text again.
void CustomTextStore::invalidateTokens(const QString& id)
{
    if (tokenCacheId_ && *tokenCacheId_ == id) {
        tokenCacheId_.reset();
        // A big text's list holds a string per word.
        if (tokenCacheValue_)
            releaseOffGui(*std::exchange(tokenCacheValue_, std::nullopt));
    }
}

void CustomTextStore::setEditingLockId(const std::optional<QString>& id)
{
    // Moves the lock and nothing more: content held back for the text locked before is not asked
    // for here, as releaseEditingLock does.
    editingLockId_ = id;
    if (id)
        heldUntilSaved_.remove(*id);
}

void CustomTextStore::releaseEditingLock(const QString& id)
{
    // A late release for a text that no longer has the lock must not open the text being edited
    // now.
    if (editingLockId_ != id)
        return;
    editingLockId_.reset();
    heldUntilSaved_.remove(id);
    requestSync(&CustomTextSyncHooks::applyDeferredContent, id);
}

void CustomTextStore::applyHeldBackContent(const QString& id)
{
    heldUntilSaved_.remove(id);
    requestSync(&CustomTextSyncHooks::applyDeferredContent, id);
}

// `request` points to the hook member to call. The id is captured as a copy, since the caller's
// string may be gone by the time the queued call runs.
void CustomTextStore::requestSync(void (CustomTextSyncHooks::*request)(const QString&), const QString& id)
{
    // A later turn, so the request runs after the change that prompted it;
    // dropped with the store whose hooks it would call.
    QMetaObject::invokeMethod(
        this, [this, request, id] { (hooks_.*request)(id); }, Qt::QueuedConnection);
}

}  // namespace tavlo
