/*
 * Puts a text's new content on disk and into the store, either an edited draft (saveDraft) or a
 * fresh cleaning of its raw file (reclean). Both wait until the text's earlier writes have
 * settled, read what they need from the store, let a job clean and write the file, then check that
 * the text still exists before the store adopts the result. The Source that writes(id) gives
 * orders the writes of one text, and releaseLockWhenSaved waits on the same one. A draft save can
 * be cancelled by the name saveDraft returns.
 */
#include "customtext/CustomTextSaving.h"

#include "customtext/CustomTextCleaner.h"
#include "customtext/CustomTextEditorModel.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <QFile>
#include <utility>

namespace tavlo {

TAVLO_DECLARE_LOGGING_CATEGORY(lcCustomTextEditor)

namespace {

std::optional<CustomText> liveEntry(const CustomTextStore& store, const QString& id)
{
    std::optional<CustomText> text = store.entryIncludingDeleted(id);
    return text && !text->isDeleted() ? text : std::nullopt;
}

// The words before and after, for the store to carry the reading position
// from the one to the other; only while a position is kept (splitting a big
// text costs) and `replaced` is known.
std::optional<CustomTextStore::WordsChange> wordsChange(bool positionKept, const std::optional<QString>& replaced,
                                                        const QString& now)
{
    if (!positionKept || !replaced)
        return std::nullopt;
    return CustomTextStore::WordsChange{CustomTextCleaner::tokenize(*replaced), CustomTextCleaner::tokenize(now)};
}

// The words of the text as the worker found them, when the store still holds
// those.
std::optional<CustomTextStore::WordsChange> currentChange(std::optional<CustomTextStore::WordsChange>& change,
                                                          const Read& words)
{
    // If the store's words have changed since the job was set up, the list of words before no
    // longer fits the stored position and is dropped. Otherwise the change is moved out, as its
    // two lists can be long.
    if (!words.isCurrent())
        return std::nullopt;
    return std::exchange(change, std::nullopt);
}

}  // namespace

CustomTextSaving::CustomTextSaving(CustomTextStore& store) : QObject(&store), store_(store) {}

CustomTextSaving::~CustomTextSaving() = default;

CustomTextSaving& CustomTextSaving::of(CustomTextStore& store)
{
    if (auto* saving = store.findChild<CustomTextSaving*>(QString(), Qt::FindDirectChildrenOnly))
        return *saving;
    // The constructor makes the store its parent, which deletes it in the end and lets the next
    // call find it.
    return *new CustomTextSaving(store);
}

// Only sets the flag; the job looks at it before cleaning and again before writing, and done is
// still called. Past the second look the write goes through. A name that already ended, or one
// from reclean, is not in stops_ and is ignored.
void CustomTextSaving::cancel(const QString& save)
{
    if (const auto stop = stops_.constFind(save); stop != stops_.cend())
        stop->request();
}

void CustomTextSaving::ended(const QString& save)
{
    stops_.remove(save);
}

void CustomTextSaving::releaseLockWhenSaved(const QString& id)
{
    const Source file = writes(id);
    if (file.isSettled()) {
        store_.releaseEditingLock(id);
        return;
    }
    // Even once the editor shows another text.
    store_.holdUntilSaved(id);
    jobs_.whenSettled(QStringLiteral("lock ") + id, {file}, [this, id] {
        // The editor may have moved on to another text meanwhile.
        if (store_.editingLockId() == id)
            store_.releaseEditingLock(id);
        else
            store_.applyHeldBackContent(id);
    });
}

// Calls off a release still waiting for the text's writes, so they can settle without the lock
// being dropped. It finds the wait by the slot name, which must match the one in
// releaseLockWhenSaved.
void CustomTextSaving::holdLock(const QString& id)
{
    jobs_.cancel(QStringLiteral("lock ") + id);
}

QString CustomTextSaving::saveDraft(const QString& id, const DraftText& draft, WordRule rule, const JobRunner& runner,
                                    SaveDone done)
{
    // A name of its own per save, so a second save of the text queues behind the first on its
    // Source instead of taking its slot.
    const QString save = jobs_.uniqueSlot(QStringLiteral("save ") + id);
    const JobStop stop;
    stops_.insert(save, stop);
    const Source file = writes(id);
    // Once the text's earlier writes are in: what it replaces is the store's
    // text of then.
    jobs_.whenSettled(save, {file}, [this, save, id, draft, rule, runner, done, stop, file] {
        const std::optional<CustomText> entry = liveEntry(store_, id);
        const std::optional<QString> path = store_.textFilePath(id, CustomTextStore::TextFile::cleaned);
        if (!entry || !path || stop.requested()) {
            // A missing text reports gone even if the save was also cancelled; superseded is left
            // for a cancelled save of a text that is still there.
            ended(save);
            if (done)
                done({entry && path ? Outcome::superseded : Outcome::gone, 0});
            return;
        }
        struct Work {
            Outcome outcome = Outcome::failed;
            QString cleaned;
            qint64 words = 0;
            std::optional<QString> language;
            std::optional<CustomTextStore::WordsChange> change;
            QString error;
        };
        // The draft and the cache as they are now (without it the worker
        // reads the file), held so the worker can let go of them: what it
        // lets go of is freed there, not on the GUI thread.
        struct Input {
            DraftText draft;
            std::optional<QString> stored;
        };
        // The job's lambda is not mutable, so its captures are const; through the pointer it can
        // still empty the fields.
        const auto input = std::make_shared<Input>(Input{draft, store_.cachedCleanedText(id)});
        const CustomTextCleanupOptions options = entry->cleanup;
        const bool guessLanguage = !entry->languageCode;
        const bool positionKept = entry->cursorIndex > 0;
        // Taken together with the cached text, before the job, so it tells later whether the store
        // still holds the words being replaced.
        const Read words = store_.textWords(id).read();
        const QString target = *path;
        // What the user typed: stored whatever the pool is doing, by the quit
        // itself when no worker took it.
        jobs_.start(
            save, {.writes = {file}, .runner = runner, .runsToEnd = true},
            [input, options, target, rule, guessLanguage, positionKept, stop] {
                Work work;
                if (stop.requested()) {
                    work.outcome = Outcome::superseded;
                    return work;
                }
                work.cleaned = CustomTextCleaner::clean(std::exchange(input->draft, DraftText()).toString(), options);
                const std::optional<QString> stored = std::exchange(input->stored, std::nullopt);
                // When neither cache nor file gives a text, current is none: it equals no cleaned
                // draft, so the file is written and no change of words is passed on.
                const std::optional<QString> current = stored ? stored : CustomTextStore::readTextFile(target);
                // A result the GUI thread won't take is freed here too.
                if (current == work.cleaned) {
                    work.outcome = Outcome::unchanged;
                    work.cleaned = QString();
                    return work;
                }
                work.words = rule == WordRule::spaces ? spaceWordCount(work.cleaned)
                                                      : qint64(CustomTextCleaner::tokenize(work.cleaned).size());
                // An entry that had a language when the job was set up gets no guess, nor does a
                // text below the minimum word count.
                if (guessLanguage && work.words >= CustomTextStore::kMinimumWords)
                    work.language = CustomTextCleaner::detectLanguage(work.cleaned);
                // Last chance to stop: after this the file is replaced and the store has to follow
                // it.
                if (stop.requested()) {
                    work.outcome = Outcome::superseded;
                    work.cleaned = QString();
                    return work;
                }
                if (!Files::writeAtomically(target, work.cleaned.toUtf8(), &work.error)) {
                    work.outcome = Outcome::failed;
                    work.cleaned = QString();
                    return work;
                }
                work.outcome = Outcome::written;
                // Split into words here, on the worker, because that is costly. A cursorIndex of 0
                // gives no change; at 40 both texts are split, so the store can carry that place
                // over.
                work.change = wordsChange(positionKept, current, work.cleaned);
                return work;
            },
            [this, save, id, options, target, done, words](Work work) {
                SaveResult result{work.outcome, work.words};
                if (work.outcome == Outcome::written) {
                    const std::optional<CustomText> now = liveEntry(store_, id);
                    if (!now) {
                        // Deleted meanwhile: its files went with it.
                        QFile::remove(target);
                        result.outcome = Outcome::gone;
                    } else if (now->cleanup != options) {
                        // Rebuilt from its raw file meanwhile.
                        result.outcome = Outcome::superseded;
                    } else {
                        store_.adoptCleanedText(id, work.cleaned, work.words, work.language,
                                                currentChange(work.change, words));
                    }
                } else if (work.outcome == Outcome::failed) {
                    qCCritical(lcCustomTextEditor) << "saving the edited text failed:" << privatePayload(work.error);
                }
                // Removed before done runs, so a cancel from within it no longer finds this save.
                ended(save);
                if (done)
                    done(result);
            });
    });
    return save;
}

// Cleans with the options passed in, not the entry's, and writes even when the text comes out the
// same, because the store has to take over the options too. It has no stop flag.
QString CustomTextSaving::reclean(const QString& id, const CustomTextCleanupOptions& options, const JobRunner& runner,
                                  RecleanDone done)
{
    const QString save = jobs_.uniqueSlot(QStringLiteral("reclean ") + id);
    const Source file = writes(id);
    jobs_.whenSettled(save, {file}, [this, save, id, options, runner, done, file] {
        const std::optional<CustomText> entry = liveEntry(store_, id);
        const std::optional<QString> rawPath = store_.textFilePath(id, CustomTextStore::TextFile::raw);
        const std::optional<QString> path = store_.textFilePath(id, CustomTextStore::TextFile::cleaned);
        // Nothing is written, and a missing text is reported with the same error as an unreadable
        // raw file.
        if (!entry || !rawPath || !path) {
            if (done)
                done(CustomTextStore::ImportError::unreadableEncoding());
            return;
        }
        struct Work {
            std::optional<CustomTextStore::ImportResult> failure;
            QString cleaned;
            qint64 words = 0;
            bool written = false;
            std::optional<CustomTextStore::WordsChange> change;
        };
        const bool positionKept = entry->cursorIndex > 0;
        const std::optional<QString> stored = store_.cachedCleanedText(id);
        const Read words = store_.textWords(id).read();
        const QString target = *path;
        jobs_.start(
            save, {.writes = {file}, .runner = runner, .runsToEnd = true},
            [raw = *rawPath, target, options, positionKept, stored] {
                Work work;
                const std::optional<QString> text = CustomTextStore::readTextFile(raw);
                if (!text) {
                    work.failure = CustomTextStore::ImportError::unreadableEncoding();
                    return work;
                }
                work.cleaned = CustomTextCleaner::clean(*text, options);
                work.words = CustomTextCleaner::tokenize(work.cleaned).size();
                // Tested before the write, so a cleaning that leaves too few words keeps the
                // stored file as it was.
                if (work.words < CustomTextStore::kMinimumWords) {
                    work.failure = CustomTextStore::ImportError::emptyAfterCleaning();
                    return work;
                }
                // Read before the write below, or the file would already hold the new text.
                // Skipped when there is no position to carry.
                const std::optional<QString> replaced =
                    positionKept ? (stored ? stored : CustomTextStore::readTextFile(target)) : std::nullopt;
                QString error;
                if (!Files::writeAtomically(target, work.cleaned.toUtf8(), &error)) {
                    work.failure = CustomTextStore::FileError{error};
                    return work;
                }
                work.written = true;
                work.change = wordsChange(positionKept, replaced, work.cleaned);
                return work;
            },
            [this, id, options, target, done, words](Work work) {
                if (work.written) {
                    // Deleted while the job ran: the file it wrote goes, and done gets no failure.
                    if (!liveEntry(store_, id))
                        QFile::remove(target);
                    else
                        store_.adoptRecleanedText(id, work.cleaned, options, work.words,
                                                  currentChange(work.change, words));
                }
                if (done)
                    done(work.failure);
            });
    });
    return save;
}

}  // namespace tavlo
