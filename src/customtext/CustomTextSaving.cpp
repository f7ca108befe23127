#include "customtext/CustomTextSaving.h"

#include "customtext/CustomTextCleaner.h"
#include "customtext/CustomTextEditorModel.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

namespace tavlo {

TAVLO_DECLARE_LOGGING_CATEGORY(lcCustomTextEditor)

// Shared with the workers, which may outlive the object.
struct CustomTextSaving::Order {
    std::mutex mutex;
    // The latest write landed per text.
    QHash<QString, quint64> written;
};

namespace {

enum class WriteState { written, skipped, failed };

// Writes unless stopped or a later write of the text landed already. Writes
// of every text wait for each other: they are rare and short beside the
// cleaning.
WriteState writeInOrder(std::mutex& mutex, QHash<QString, quint64>& written, const QString& id, quint64 ticket,
                        const QString& path, const QString& text, const std::atomic<bool>* stop, QString* error)
{
    const QByteArray bytes = text.toUtf8();
    std::lock_guard lock(mutex);
    if ((stop && stop->load()) || written.value(id) > ticket)
        return WriteState::skipped;
    if (!Files::writeAtomically(path, bytes, error))
        return WriteState::failed;
    written.insert(id, ticket);
    return WriteState::written;
}

std::optional<CustomText> liveEntry(const CustomTextStore& store, const QString& id)
{
    std::optional<CustomText> text = store.entryIncludingDeleted(id);
    return text && !text->isDeleted() ? text : std::nullopt;
}

// One per store; GUI thread. Never destroyed: a store may outlive the
// statics.
QList<CustomTextSaving*>& livingSavings()
{
    static auto* savings = new QList<CustomTextSaving*>;
    return *savings;
}

}  // namespace

CustomTextSaving::CustomTextSaving(CustomTextStore& store)
    : QObject(&store), store_(store), order_(std::make_shared<Order>())
{
    livingSavings().append(this);
}

CustomTextSaving::~CustomTextSaving()
{
    livingSavings().removeOne(this);
}

void CustomTextSaving::settleEditorsForQuit()
{
    const QList<CustomTextSaving*> savings = livingSavings();
    for (CustomTextSaving* saving : savings) {
        if (livingSavings().contains(saving))
            Q_EMIT saving->settleRequested();
    }
}

void CustomTextSaving::takeInEndedWritesForQuit()
{
    const QList<CustomTextSaving*> savings = livingSavings();
    for (CustomTextSaving* saving : savings) {
        if (livingSavings().contains(saving))
            saving->takeInEndedWrites();
    }
}

void CustomTextSaving::takeInEndedWrites()
{
    // In the order asked; each hand-back drops its own entry.
    QList<quint64> tickets = tasks_.keys();
    std::sort(tickets.begin(), tickets.end());
    for (const quint64 ticket : std::as_const(tickets)) {
        const TaskHandle task = tasks_.value(ticket);
        if (!task.deliverIfEnded() && tasks_.contains(ticket))
            qCWarning(lcCustomTextEditor) << "a text's write still runs at quit; the index keeps what it had";
    }
}

CustomTextSaving& CustomTextSaving::of(CustomTextStore& store)
{
    if (auto* saving = store.findChild<CustomTextSaving*>(QString(), Qt::FindDirectChildrenOnly))
        return *saving;
    return *new CustomTextSaving(store);
}

quint64 CustomTextSaving::begin(const QString& id)
{
    ++inFlight_[id];
    return ++nextTicket_;
}

void CustomTextSaving::end(const QString& id, quint64 ticket)
{
    tasks_.remove(ticket);
    stops_.remove(ticket);
    auto it = inFlight_.find(id);
    if (it != inFlight_.end() && --*it > 0)
        return;
    if (it != inFlight_.end())
        inFlight_.erase(it);
    if (lockReleases_.remove(id)) {
        // The editor may have moved on to another text meanwhile.
        if (store_.editingLockId() == id)
            store_.releaseEditingLock(id);
        else
            store_.applyHeldBackContent(id);
    }
    for (const std::function<void()>& then : afterSaves_.take(id))
        then();
}

bool CustomTextSaving::takeIn(const QString& id, quint64 ticket)
{
    if (applied_.value(id) > ticket)
        return false;
    applied_.insert(id, ticket);
    return true;
}

void CustomTextSaving::cancel(quint64 ticket)
{
    if (const auto stop = stops_.value(ticket))
        stop->store(true);
}

void CustomTextSaving::releaseLockWhenSaved(const QString& id)
{
    if (inFlight_.value(id) > 0) {
        lockReleases_.insert(id);
        // Even once the editor shows another text.
        store_.holdUntilSaved(id);
    } else {
        store_.releaseEditingLock(id);
    }
}

void CustomTextSaving::whenSaved(const QString& id, std::function<void()> then)
{
    if (inFlight_.value(id) > 0)
        afterSaves_[id].append(std::move(then));
    else
        then();
}

quint64 CustomTextSaving::saveDraft(const QString& id, const DraftText& draft, WordRule rule, const TaskRunner& runner,
                                    SaveDone done)
{
    const quint64 ticket = begin(id);
    const std::optional<CustomText> entry = liveEntry(store_, id);
    const std::optional<QString> path = store_.textFilePath(id, CustomTextStore::TextFile::cleaned);
    if (!entry || !path) {
        end(id, ticket);
        if (done)
            done({Outcome::gone, 0});
        return ticket;
    }
    struct Work {
        Outcome outcome = Outcome::failed;
        QString cleaned;
        qint64 words = 0;
        std::optional<QString> language;
        QString error;
    };
    auto stop = std::make_shared<std::atomic<bool>>(false);
    stops_.insert(ticket, stop);
    const CustomTextCleanupOptions options = entry->cleanup;
    const bool guessLanguage = !entry->languageCode;
    // The draft and the cache as they are now (without it the worker reads
    // the file), held so the worker can let go of them: what it lets go of is
    // freed there, not on the GUI thread.
    struct Input {
        DraftText draft;
        std::optional<QString> stored;
    };
    const auto input = std::make_shared<Input>(Input{draft, store_.cachedCleanedText(id)});
    const std::shared_ptr<Order> order = order_;
    const QString file = *path;
    tasks_.insert(
        ticket,
        runner.start(
            this, TaskPriority::userInitiated,
            [input, options, file, rule, guessLanguage, order, stop, id, ticket] {
                Work work;
                if (stop->load()) {
                    work.outcome = Outcome::superseded;
                    return work;
                }
                work.cleaned = CustomTextCleaner::clean(std::exchange(input->draft, DraftText()).toString(), options);
                const std::optional<QString> stored = std::exchange(input->stored, std::nullopt);
                const std::optional<QString> current = stored ? stored : CustomTextStore::readTextFile(file);
                // A result the GUI thread won't take is freed here too.
                if (current == work.cleaned) {
                    work.outcome = Outcome::unchanged;
                    work.cleaned = QString();
                    return work;
                }
                work.words = rule == WordRule::spaces ? spaceWordCount(work.cleaned)
                                                      : qint64(CustomTextCleaner::tokenize(work.cleaned).size());
                if (guessLanguage && work.words >= CustomTextStore::kMinimumWords)
                    work.language = CustomTextCleaner::detectLanguage(work.cleaned);
                switch (writeInOrder(order->mutex, order->written, id, ticket, file, work.cleaned, stop.get(),
                                     &work.error)) {
                case WriteState::written:
                    work.outcome = Outcome::written;
                    break;
                case WriteState::skipped:
                    work.outcome = Outcome::superseded;
                    break;
                case WriteState::failed:
                    work.outcome = Outcome::failed;
                    break;
                }
                if (work.outcome != Outcome::written)
                    work.cleaned = QString();
                return work;
            },
            [this, id, ticket, options, file, done](Work work) {
                SaveResult result{work.outcome, work.words};
                if (work.outcome == Outcome::written) {
                    const std::optional<CustomText> now = liveEntry(store_, id);
                    if (!now) {
                        // Deleted meanwhile: its files went with it.
                        QFile::remove(file);
                        result.outcome = Outcome::gone;
                    } else if (now->cleanup != options || !takeIn(id, ticket)) {
                        // Rebuilt meanwhile, or a later write was taken in.
                        result.outcome = Outcome::superseded;
                    } else {
                        store_.adoptCleanedText(id, work.cleaned, work.words, work.language);
                    }
                } else if (work.outcome == Outcome::failed) {
                    qCCritical(lcCustomTextEditor)
                        << "saving the edited text failed:" << privatePayload(work.error);
                }
                end(id, ticket);
                if (done)
                    done(result);
            }));
    return ticket;
}

quint64 CustomTextSaving::reclean(const QString& id, const CustomTextCleanupOptions& options,
                                  const TaskRunner& runner, RecleanDone done)
{
    const quint64 ticket = begin(id);
    const std::optional<QString> rawPath = store_.textFilePath(id, CustomTextStore::TextFile::raw);
    const std::optional<QString> path = store_.textFilePath(id, CustomTextStore::TextFile::cleaned);
    if (!liveEntry(store_, id) || !rawPath || !path) {
        end(id, ticket);
        if (done)
            done(CustomTextStore::ImportError::unreadableEncoding());
        return ticket;
    }
    struct Work {
        std::optional<CustomTextStore::ImportResult> failure;
        QString cleaned;
        qint64 words = 0;
        bool written = false;
    };
    const std::shared_ptr<Order> order = order_;
    const QString file = *path;
    tasks_.insert(
        ticket,
        runner.start(
            this, TaskPriority::userInitiated,
            [raw = *rawPath, file, options, order, id, ticket] {
                Work work;
                const std::optional<QString> text = CustomTextStore::readTextFile(raw);
                if (!text) {
                    work.failure = CustomTextStore::ImportError::unreadableEncoding();
                    return work;
                }
                work.cleaned = CustomTextCleaner::clean(*text, options);
                work.words = CustomTextCleaner::tokenize(work.cleaned).size();
                if (work.words < CustomTextStore::kMinimumWords) {
                    work.failure = CustomTextStore::ImportError::emptyAfterCleaning();
                    return work;
                }
                QString error;
                switch (writeInOrder(order->mutex, order->written, id, ticket, file, work.cleaned, nullptr, &error)) {
                case WriteState::written:
                    work.written = true;
                    break;
                case WriteState::skipped:
                    break;
                case WriteState::failed:
                    work.failure = CustomTextStore::FileError{error};
                    break;
                }
                return work;
            },
            [this, id, ticket, options, file, done](Work work) {
                if (work.written) {
                    if (!liveEntry(store_, id))
                        QFile::remove(file);
                    else if (takeIn(id, ticket))
                        store_.adoptRecleanedText(id, work.cleaned, options, work.words);
                }
                end(id, ticket);
                if (done)
                    done(work.failure);
            }));
    return ticket;
}

}  // namespace tavlo
