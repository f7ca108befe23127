#pragma once

#include "customtext/CustomText.h"
#include "customtext/CustomTextInbound.h"
#include "customtext/CustomTextIndex.h"
#include "customtext/CustomTextSyncHooks.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/FileCap.h"
#include "platform/Jobs.h"
#include "platform/Source.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>

namespace tavlo {

// The library of the user's own texts: the index of every text of every
// profile (tombstones included) kept in memory and as "index.json" in the
// library folder, beside "<id>.txt" (cleaned) and "<id>.raw.txt" (as
// imported) per text. Lives on the GUI thread; every change ends with one
// save of the whole index and, where the cloud mirror must carry it, a
// queued request to the sync hooks.
//
// A load is complete before anything changes the library: operations that
// change entries (and saveIndex) first finish the load, so no limit, no
// tombstone check and no save ever works on part of the library.
class CustomTextStore : public QObject, public CustomTextIndex {
    Q_OBJECT
    Q_PROPERTY(QList<tavlo::CustomText> entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY isLoadedChanged)
    Q_PROPERTY(QString activeProfileId READ activeProfileId WRITE setActiveProfileId NOTIFY activeProfileIdChanged)

public:
    static constexpr qint64 kMaxTextBytes = 5'242'880;
    static constexpr qsizetype kMaxVisibleTexts = 50;
    static constexpr qint64 kMaxLibraryBytes = 52'428'800;
    static constexpr qint64 kMinimumWords = 50;
    // Text files larger than this are not read.
    static constexpr qint64 kMaxTextFileBytes = 16 * 1024 * 1024;
    // EPUB books larger than this are not read.
    static constexpr qint64 kMaxEpubBytes = 62'914'560;
    // Far beyond any real library (a text's record is well under a kilobyte,
    // a deletion's under two hundred bytes); a larger index is treated as
    // unusable, so none larger is written. The reader, the writers and the
    // archive's limits take the cap from indexCap.
    static constexpr qint64 kMaxIndexBytes = 64 * 1024 * 1024;
    static inline FileCap indexCap{kMaxIndexBytes};

    // Why a text could not be added or cleaned again; the message is what
    // the alert shows.
    struct ImportError {
        enum class Kind { tooLarge, libraryFull, unreadableEncoding, emptyAfterCleaning, epubProtected };
        Kind kind;
        qint64 limit = 0;  // bytes for tooLarge, texts for libraryFull

        static ImportError tooLarge(qint64 limitBytes = kMaxTextBytes) { return {Kind::tooLarge, limitBytes}; }
        static ImportError libraryFull(qint64 limitTexts = kMaxVisibleTexts) { return {Kind::libraryFull, limitTexts}; }
        static ImportError unreadableEncoding() { return {Kind::unreadableEncoding}; }
        static ImportError emptyAfterCleaning() { return {Kind::emptyAfterCleaning}; }
        static ImportError epubProtected() { return {Kind::epubProtected}; }

        QString message() const;
        // The alert's title, and the message for any other failure.
        static QString title();
        static QString genericMessage();

        friend bool operator==(const ImportError&, const ImportError&) = default;
    };

    // A file that could not be read or written; the alert shows the generic
    // message.
    struct FileError {
        QString description;
    };
    using WriteError = FileError;

    // What an import's preparation hands its commit: the text read, cleaned,
    // counted and checked against the limits of one text.
    struct PreparedImport {
        QString name;  // before the name rule of the commit
        QString raw;
        QString cleaned;
        qint64 words = 0;
        std::optional<QString> languageCode;
        qint64 byteSize = 0;
        CustomTextCleanupOptions options;
    };

    // How an import ended: the new text, or why not.
    using ImportResult = std::variant<CustomText, ImportError, FileError>;
    using ImportCompletion = std::function<void(const ImportResult&)>;
    // The alert's message for a failed import; empty for a success.
    static QString failureMessage(const ImportResult& result);

    // One text to search: its cleaned file is read by the search itself.
    struct SearchItem {
        QString id;
        QString name;
        QString cleanedFilePath;
    };

    enum class TextFile { cleaned, raw };

    // `folder` is created when missing (a failure shows in later writes).
    // The clock gives every "now" and must outlive any load the store starts
    // in the background; so must the hooks.
    explicit CustomTextStore(const QString& folder, Clock& clock = Clock::system(),
                             CustomTextSyncHooks& hooks = NoCustomTextSync::instance(), QObject* parent = nullptr);
    ~CustomTextStore() override;

    // The store of the process over defaultFolder(), made on first use and
    // never destroyed.
    static CustomTextStore& shared();
    // "<application support>/CustomTexts", or under the temporary folder
    // when there is no application-support folder.
    static QString defaultFolder();

    // "custom_" (exact case) + 8-4-4-4-12 hex digits of either case.
    static bool isValidTextId(const QString& id);

    const QList<CustomText>& entries() const { return entries_; }
    bool isLoaded() const { return isLoaded_; }
    // A background load was started and its entries are not in yet.
    bool isLoading() const { return jobs_.isRunning(kLoadSlot); }
    QString activeProfileId() const { return activeProfileId_; }
    // Changes which texts are visible; reads no file. A real change is
    // announced first by activeProfileIdAboutToChange, while the texts of the
    // old profile are still visible.
    void setActiveProfileId(const QString& id);
    QString directory() const { return directory_; }
    QString indexPath() const;
    // The one place a text's file path is built; none for an invalid id.
    std::optional<QString> textFilePath(const QString& id, TextFile file) const;

    // Reads an index file: the entries with a valid id whose records decode,
    // in file order. Never fails; a missing or unusable file gives none.
    // Any thread.
    static QList<CustomText> decodeIndex(const QString& path, const Clock& clock);

    // One read of an index file, as the library loads it: capped, a missing
    // file told from a damaged one (unreadable, or not a JSON array), decoded
    // record by record; records that fail or carry an invalid id are kept
    // as read in `rejected`. Any thread.
    //
    // One entry per text: an id the file holds twice keeps the copy changed
    // last (updatedAt), the first of equals, with one log line. `counting`
    // now: each live text's words are counted from its file; later: no text
    // file is read, the stated counts are held within their bounds and the
    // live texts listed in `uncounted` for their owner to count.
    struct IndexRead {
        enum class State { missing, read, damaged };
        State state = State::missing;
        QList<CustomText> entries;
        QJsonArray rejected;
        QString problem;
        QStringList uncounted;
        // Entries the read itself brought within their bounds (counting
        // later: told with the counts).
        QSet<QString> bounded;
    };
    enum class Counting { now, later };
    static IndexRead readIndex(const QString& path, const Clock& clock, Counting counting = Counting::now);
    // Keeps what a read could not use: a damaged file is renamed to
    // "<path>.damaged-<UTC stamp>", rejected records are written to
    // "<path>.rejected-<UTC stamp>" ("-2", "-3", … so nothing is replaced).
    // False when either could not be done: the index must then not be
    // written over. Any thread.
    static bool setAsideIndex(const QString& path, const IndexRead& read, const Clock& clock);
    // The bytes of "index.json" for these entries, as every writer of an
    // index writes them. Throws json::EncodeError, also for bytes past
    // the index's cap, which the next read would refuse. Any thread.
    static QByteArray encodeIndex(const QList<CustomText>& entries);

    // First load, reading the index now. Also finishes a background load
    // still under way (whose late result is then dropped). Each text's words
    // are counted on the pool (the window waits for no text's file): until
    // that lands, a text is not offered for practice, and its entry and word
    // count are counted when asked for.
    void loadIfNeeded() override;
    // First load with the file read in the background. isLoaded turns true
    // at once; entries change when the read is merged in (texts added
    // meanwhile stay and win over loaded ones with the same id).
    void loadInBackground();
    // Reads the index again (after the folder's files were replaced) and
    // empties both text caches; the editing lock stays. While saves are held,
    // what changed in memory since holdSaves is kept over what was read (see
    // there) and saved once the hold ends.
    void reload();
    // The texts whose words a load left to count (none once the count
    // landed).
    bool isCountingWords() const { return !uncounted_.isEmpty(); }
    // Jobs started from now on run here (tests hold them).
    void setJobRunner(JobRunner runner) { jobs_.setRunner(std::move(runner)); }
    // Holds every index save until releaseSaves (a restore merges into
    // "index.json" behind the store's back). A save asked meanwhile waits.
    // A reload during the hold keeps the entries changed meanwhile (a fetched
    // text, an import, a position): a change wins over the file's entry
    // unless that one is strictly newer (content by updatedAt, position by
    // cursorUpdatedAt), and a deletion wins over a live text.
    void holdSaves();
    // Ends the hold and runs the save that waited, if any.
    void releaseSaves();
    bool savesHeld() const { return savesHeld_; }
    // Writes every entry to "index.json"; failures are logged, never thrown.
    // Deferred while a background load runs; refused while an unusable index
    // that could not be set aside is still in the way.
    void saveIndex();
    // How many times this store has written "index.json".
    qint64 indexWriteCount() const { return indexWrites_; }
    // Stable: by order, then createdAt. Always notifies.
    void sortEntries();

    // Not deleted and of the active profile, in sorted order.
    QList<CustomText> visibleEntries() const;
    // Visible texts of at least kMinimumWords words.
    QList<CustomText> practiceSources() const;
    // A visible text by id.
    std::optional<CustomText> entry(const QString& id) const;
    // The name of any text by id, deleted or of another profile; none for a
    // deletion of a text never held here that came without a name.
    std::optional<QString> textName(const QString& id) const;
    std::optional<qint64> entryWordCount(const QString& id) const override;

    // The cleaned text, cached after the first read; none (and nothing
    // cached) when the file is missing, too large or not strict UTF-8.
    std::optional<QString> cleanedText(const QString& id);
    // The cleaned text when the cache holds it; reads nothing.
    std::optional<QString> cachedCleanedText(const QString& id) const;
    // Keeps a cleaned text read elsewhere (off the GUI thread) in the cache.
    void cacheCleanedText(const QString& id, const QString& text);
    // A text file read whole (capped at kMaxTextFileBytes) as strict UTF-8;
    // none when missing, too large or not strict UTF-8. Any thread.
    static std::optional<QString> readTextFile(const QString& path);
    // Its word tokens; the last text asked for stays cached.
    std::optional<QStringList> tokens(const QString& id);
    void invalidateTokens(const QString& id);

    // The text the library editor holds open.
    std::optional<QString> editingLockId() const { return editingLockId_; }
    void setEditingLockId(const std::optional<QString>& id);
    // The editor's text, and the texts it left whose saves are still under
    // way: the cloud mirror holds back inbound content for them, so a
    // fetched copy is judged against the edit, not the entry before it.
    bool isHeldForEditing(const QString& id) const { return editingLockId_ == id || heldUntilSaved_.contains(id); }
    // The editor moved on from `id` while its saves run: it stays held until
    // releaseEditingLock or applyHeldBackContent.
    void holdUntilSaved(const QString& id) { heldUntilSaved_.insert(id); }
    // Lets go of the lock when it is held for this id, then asks the mirror
    // to apply what it held back. Another id leaves the lock alone.
    void releaseEditingLock(const QString& id);
    // Lets go of `id` and asks the mirror to apply what it held back for it,
    // wherever the lock is now (a text whose save landed after the editor
    // moved on).
    void applyHeldBackContent(const QString& id);

    // Editing. Each finishes the load first and requests a content upload
    // of the text(s) it changed after its save.

    // A new empty text of the active profile, named "Untitled Text" (made
    // unique), placed last. Throws ImportError libraryFull at 50 visible
    // texts, WriteError when a file cannot be written.
    CustomText createEmptyText();
    // The name made unique among the other visible texts.
    void rename(const QString& id, const QString& newName);
    // Stores an edited cleaned text; the raw file and byteSize stay. A
    // language is guessed only for a visible text without one and with at
    // least kMinimumWords words. Throws WriteError.
    void saveCleanedText(const QString& id, const QString& text, std::optional<qint64> wordCount = std::nullopt);
    // The words of a text before and after a change, as a writer off the GUI
    // thread split them: the reading position is carried from the one to the
    // other. Given only while `before` are the words the store holds.
    struct WordsChange {
        QStringList before;
        QStringList after;
    };
    // Takes in a cleaned text whose file was written elsewhere (off the GUI
    // thread, CustomTextSaving): the reading position carried over to the
    // new words, the cache, the counts with the language guessed there, and
    // the upload, as saveCleanedText does after its write. A live text of
    // any profile. Without `words` the store splits what it holds itself.
    void adoptCleanedText(const QString& id, const QString& text, qint64 wordCount,
                          const std::optional<QString>& languageCode, std::optional<WordsChange> words = std::nullopt);
    // The same for a text cleaned again with `options`, as reclean does.
    void adoptRecleanedText(const QString& id, const QString& text, const CustomTextCleanupOptions& options,
                            qint64 wordCount, std::optional<WordsChange> words = std::nullopt);
    // The revision of a text's words: it moves whenever they change (an edit
    // or a rebuild taken in, fetched content, the folder read again). A
    // reader records it when it is made.
    Source textWords(const QString& id) const { return words_.of(id); }
    // Cleans the raw file again with new options. Throws ImportError
    // unreadableEncoding or emptyAfterCleaning, or WriteError; nothing
    // changes then.
    void reclean(const QString& id, const CustomTextCleanupOptions& options);
    // Gives the listed texts the orders 0, 1, …; only texts whose place among
    // them changed count as changed (samples are never uploaded for it).
    void reorder(const QStringList& ids);
    // Leaves a tombstone (saved before the files are removed).
    void deleteText(const QString& id);

    // Leaves out controls (CustomTextBounds::withoutControls), drops ".txt",
    // ".md" and ".rtf", trims, falls back to the default name,
    // keeps what CustomTextBounds::givenName keeps, then appends " 2", " 3",
    // … until no name in use (compared in NFC) equals it.
    static QString uniqueName(const QString& proposed, const QStringList& namesInUse);
    static QString defaultName();
    // The name a pasted text is proposed under.
    static QString pastedName();

    // Field updates: find the id among all entries (any profile, deletions
    // too); an unknown id changes and writes nothing. `touch` sets updatedAt,
    // `userChange` sets userModified; a deletion keeps only what a deletion
    // keeps (CustomText::asDeletion). Each ends with saveIndex.
    void setName(const QString& id, bool touch, bool userChange, const QString& name);
    void updateCounts(const QString& id, bool touch, bool userChange, qint64 wordCount,
                      const std::optional<QString>& languageCode);
    void setCleanup(const QString& id, bool touch, bool userChange, const CustomTextCleanupOptions& options,
                    qint64 wordCount);
    void markDeleted(const QString& id, bool touch, bool userChange);

    // Importing. importFile and importText return at once; the preparation
    // runs in the background, and the completion runs once on the GUI
    // thread with the commit's result, never after the store is gone. The
    // quit waits for an import under way and takes it in.
    void importFile(const QString& path, ImportCompletion completion);
    void importText(const QString& name, const QString& text, ImportCompletion completion);
    // Imports started and not yet committed or failed: the library window
    // shows that it works while one is under way.
    int importsUnderWay() const { return importsUnderWay_; }

    // Preparation; any thread, no state of the store. Each throws
    // ImportError or FileError. A file is refused by its size before it is
    // read: over kMaxEpubBytes for ".epub", over kMaxTextBytes for any other.
    static PreparedImport prepareFileImport(const QString& path);
    // By extension (lower case): "epub", "rtf", anything else plain text.
    static PreparedImport prepareDataImport(const QString& name, const QByteArray& data, const QString& fileExtension);
    // Strict UTF-8, then a byte order mark, then UTF-16 recognised by its
    // zero bytes, then the encoding detector; none when nothing decodes to
    // text without NUL (or, when detected, C1 controls).
    static std::optional<QString> decodePlainText(const QByteArray& data);
    // byteCount absent: the UTF-8 size of text.
    static PreparedImport prepareTextImport(const QString& name, const QString& text,
                                            std::optional<qint64> byteCount = std::nullopt);
    // Adds the prepared text under the library's limits: files, entry, one
    // save, the diagnostics event, then the sync requests. Throws ImportError
    // libraryFull or FileError (a raw file already written stays).
    CustomText commitImport(const PreparedImport& prepared, const std::optional<QString>& fixedId = std::nullopt,
                            bool isSample = false, bool markForUpload = true);

    // The ids of the items whose name or cleaned text holds the query
    // (letter case ignored, diacritics not), on the calling thread (the
    // library window's state runs it as a job); `isCancelled` is asked
    // before each item.
    static QSet<QString> searchItems(const QString& query, const QList<SearchItem>& items,
                                     const std::function<bool()>& isCancelled = {});

    // Reading position, start mode and last use, as field updates; the
    // first three announce textPositionChanged.
    // The index is clamped to 0 … wordCount.
    void setCursor(const QString& id, qint64 wordIndex, bool touch, bool userChange);
    void resetCursor(const QString& id, bool touch, bool userChange);
    // Writes startModeRaw and rememberPosition together; the position stays.
    void setStartMode(const QString& id, CustomTextStartMode mode, bool touch, bool userChange);
    // Sets no upload flag.
    void markUsed(const QString& id, bool touch, bool userChange);

    // The cloud mirror's side. The text sync service drains the two upload
    // flags with these and applies what it received; none of them queues a
    // request of its own.

    // The stamp of a change made here now: the later of the clock and just
    // after every stamp the library holds (a version from a computer whose
    // clock is ahead included), with this computer's writer id.
    cloud::VersionStamp newStamp() const;
    // The id that breaks equal stamps of this computer's changes; the text
    // sync service gives the folder's device id. Until then, empty.
    void setWriterId(const QString& id) { writerId_ = id; }
    const QString& writerId() const { return writerId_; }

    // Ids whose needsContentUpload is set, in entry order: every profile,
    // tombstones too (a deletion goes up as content).
    QStringList pendingContentUploadIds() const;
    // Ids of the live texts whose needsPositionUpload is set, in entry order.
    QStringList pendingPositionUploadIds() const;
    // Clears needsContentUpload of the first entry with the id while it
    // still holds exactly the uploaded version: both stamps, and a deletion
    // for a deletion. A stale or unknown acknowledgement changes and writes
    // nothing.
    void markContentUploaded(const QString& id, const cloud::VersionStamp& nameStamp,
                             const cloud::VersionStamp& wordsStamp, bool deleted);
    // Clears needsPositionUpload while cursorUpdatedAt (absent equals
    // absent), rememberPosition and lastUsedAt still equal the uploaded
    // values (pass true for a record without rememberPosition). The cursor
    // and start mode are not compared: changing either moves cursorUpdatedAt.
    void markPositionUploaded(const QString& id, const std::optional<QDateTime>& cursorUpdatedAt, bool rememberPosition,
                              const std::optional<QDateTime>& lastUsedAt);
    // Sets needsContentUpload of the text (the folder lacks what the library
    // holds of it), then saves; inside remote changes, with them.
    void markForContentUpload(const QString& id);
    // Sets needsPositionUpload of a live text (the folder holds an older
    // position than the library's), then saves; inside remote changes, with
    // them.
    void markForPositionUpload(const QString& id);
    // Sets needsContentUpload on every entry and needsPositionUpload on every
    // live one, then saves (an empty library too).
    void markAllForUpload();
    // Merges a text received from the cloud: `entry` is what the text is
    // now (the parts each version won already chosen). With `cleanedText`
    // its words changed, and the service has written its files already;
    // without, the words the library holds stay. A text the library holds
    // keeps its reading state (the position carried over to the new words
    // when the store still holds the old ones, else cut to the new word
    // count). What came from the cloud is not sent back, unless `sendBack`:
    // a part of the library's own won over the version that came.
    void applyRemoteContent(const CustomText& entry, const std::optional<QString>& cleanedText, bool sendBack = false);
    // Marks a live text deleted at `deletedAt` (CustomText::asDeletion) and
    // removes its files; a deletion stays as it is; an unknown id gets a
    // deletion named `name` (within storedName), or nothing.
    void applyRemoteDeletion(const QString& id, const QDateTime& deletedAt,
                             const std::optional<QString>& name = std::nullopt);
    // Takes the position of a live text, the cursor limited to 0 … wordCount;
    // unknown and deleted texts are left alone. updatedAt and order stay.
    void applyRemotePosition(const CustomTextCloudCodec::InboundPosition& position);
    // A field update: the text's language (none clears it), marked for a
    // content upload. Queues no request; the caller does.
    void setLanguageCode(const QString& id, bool touch, bool userChange, const std::optional<QString>& languageCode);
    // The first entry with the id, of any profile, tombstones included.
    std::optional<CustomText> entryIncludingDeleted(const QString& id) const;
    // Between these two, the three applyRemote calls change only the
    // entries; the end sorts, notifies and saves the index once, then
    // removes the files of the texts deleted meanwhile. A page of the cloud
    // mirror is taken in with one save. Calls nest; no event turn between.
    void beginRemoteChanges();
    void endRemoteChanges();

    // Texts the app supplies, for the typing language `languageCode`; the
    // three are called together in this order.

    // Adds the language's sample essay to the active profile, or gives an
    // essay still named by an earlier title the current one. True only when
    // it added the essay; false for the languages with built-in documents.
    bool ensureSampleText(const QString& languageCode);
    // Removes the built-in documents of every other built-in language from
    // the active profile when none of that language's documents was touched.
    // Leaves no tombstone.
    void pruneBuiltInTexts(const QString& keptLanguageCode);
    // Starts loading the language's built-in documents that the active
    // profile lacks; they are added later on the GUI thread, without upload.
    // Every failure skips its document silently.
    void seedBuiltInTexts(const QString& languageCode);
    // "<slug>|<profile>" of every built-in document being loaded.
    const QSet<QString>& seedingBuiltIns() const { return seedingBuiltIns_; }

Q_SIGNALS:
    void entriesChanged();
    void isLoadedChanged();
    // A load's entries are in: the first read (background or not) or a
    // reload.
    void loadFinished();
    void activeProfileIdChanged();
    // Before a real change of the active profile: what belongs to the old
    // profile can still be stored as it.
    void activeProfileIdAboutToChange();
    // The words of a text changed (an edit or a rebuild taken in, fetched
    // content); its entry holds the new counts and the position carried over
    // by then, and the index is saved.
    void textWordsChanged(const QString& id);
    // The reading position or start mode of a text was set (a reset, a
    // session's place, one fetched from the cloud), after the save.
    void textPositionChanged(const QString& id);
    void importsUnderWayChanged();

private:
    // The loaded texts' words counted on the pool; landed by landCounts.
    void countWordsLater(const IndexRead& read, const QSet<QString>& heldBefore);
    struct Counted {
        QString id;
        std::optional<qint64> words;
        Read wordsRead;
    };
    void landCounts(const QList<Counted>& counts);
    // `text` with its words counted now when a load left them to count.
    CustomText countedNow(const CustomText& text) const;

    void setIsLoaded(bool loaded);
    void completeLoad(IndexRead read);
    void setAside(const IndexRead& read);
    void mergeLoadedEntries(const QList<CustomText>& loaded);
    // Puts the entries changed since holdSaves over `reloaded`; true when
    // any was kept.
    bool keepChangesMadeWhileHeld(QList<CustomText>& reloaded);
    static qint64 nextOrder(const QList<CustomText>& visible);
    // The first entry with the id, of any profile, deletions included: by
    // the ids' places, so a page of n changes costs n lookups, not n scans.
    CustomText* findAnyEntry(const QString& id);
    const CustomText* findAnyEntry(const QString& id) const;
    void appendEntry(CustomText text);
    // entries_ was reordered in place: the places are made again at the
    // next lookup (a list replaced, cut or grown elsewhere is told by its
    // size and storage).
    void entriesMoved() { placesCurrent_ = false; }
    bool updateEntry(const QString& id, bool touch, bool userChange, const std::function<void(CustomText&)>& change);
    // Stamps the name or the words of `text` as changed now.
    void stampName(CustomText& text) const;
    void stampWords(CustomText& text) const;
    void stampCursor(CustomText& text) const;
    // A text the app ships gets the lowest stamps.
    void markShipped(const QString& id);
    QStringList visibleNames(const QString& exceptId = {}) const;
    void writeTextFile(const QString& id, TextFile file, const QString& text) const;
    void storeCleanedText(const QString& id, const QString& text);
    // Removes the text's two files and drops its caches; files that are
    // missing or cannot be removed are ignored.
    void dropTextFiles(const QString& id);
    void requestSync(void (CustomTextSyncHooks::*request)(const QString&), const QString& id);
    // Before the new counts cut it: the reading position of `id` moves to
    // the word it was on in `text`. Left alone when the store holds neither
    // the old words nor `words`.
    void carryPositionOver(const QString& id, const QString& text, std::optional<WordsChange> words);
    // The words of `id` changed: what was read or counted of the old ones is
    // out of date.
    void wordsReplaced(const QString& id);
    // The words the store holds for `id` now (cached), without a file read.
    std::optional<QStringList> heldTokens(const QString& id) const;
    // Runs `prepare` on the shared pool, then commits on the GUI thread.
    void runImport(std::function<PreparedImport()> prepare, ImportCompletion completion);

    Clock& clock_;
    CustomTextSyncHooks& hooks_;
    QString directory_;
    QList<CustomText> entries_;
    // Where each id's first entry is in entries_, while placesCurrent_ and
    // entries_ is the list they were taken from (its size and storage).
    mutable QHash<QString, qsizetype> places_;
    mutable bool placesCurrent_ = false;
    mutable qsizetype placesSize_ = 0;
    mutable const CustomText* placesData_ = nullptr;
    bool isLoaded_ = false;
    QString activeProfileId_;
    QHash<QString, QString> cleanedCache_;
    std::optional<QString> tokenCacheId_;
    std::optional<QStringList> tokenCacheValue_;
    std::optional<QString> editingLockId_;
    QSet<QString> heldUntilSaved_;
    QSet<QString> seedingBuiltIns_;
    mutable SourceMap words_;
    QString writerId_;

    bool savePending_ = false;
    bool savesHeld_ = false;
    qint64 indexWrites_ = 0;
    int remoteChangesDepth_ = 0;
    bool remoteChangesMade_ = false;
    QStringList remoteDeletedFiles_;
    QStringList remoteWordsChanged_;
    // The entries as they were when the saves were held.
    QList<CustomText> entriesAtHold_;
    // An unusable index (or its rejected records) could not be set aside.
    bool saveBlocked_ = false;
    // The active profile as background work reads it.
    Source profile_;
    static inline const QString kLoadSlot = QStringLiteral("load");
    static inline const QString kCountSlot = QStringLiteral("word counts");
    // The texts a load read without counting their words, and those of them
    // the read brought within bounds.
    QSet<QString> uncounted_;
    QSet<QString> boundedAtRead_;
    int importsUnderWay_ = 0;
    // Last, so it goes first: the loads, imports and built-in texts.
    Jobs jobs_;
};

}  // namespace tavlo
