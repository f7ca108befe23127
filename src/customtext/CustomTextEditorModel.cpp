#include "customtext/CustomTextEditorModel.h"

#include "customtext/CustomTextActions.h"
#include "customtext/CustomTextCleaner.h"
#include "customtext/CustomTextSaving.h"
#include "platform/Log.h"
#include "platform/Observable.h"
#include "platform/ReleaseOffGui.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextDocument>
#include <QThread>

namespace tavlo {

TAVLO_LOGGING_CATEGORY(lcCustomTextEditor, "com.tavlo.CustomTextEditor")

QString displayForm(const QString& cleaned)
{
    QString display = cleaned;
    display.replace(CustomTextCleaner::paragraphSeparator, QStringLiteral("\n\n"));
    display.remove(QChar(CustomTextCleaner::paragraphMarker));
    return display;
}

qint64 spaceWordCount(const QString& text)
{
    return text.split(u' ', Qt::SkipEmptyParts).size();
}

struct CustomTextEditorModel::LoadResult {
    std::optional<QString> cleaned;  // none: the file could not be read
    DraftText draft;
    std::shared_ptr<QTextDocument> document;
};

namespace {

// A document made on a worker belongs to the GUI thread from then on; one
// dropped elsewhere is deleted there.
std::shared_ptr<QTextDocument> adoptDocument(QTextDocument* document)
{
    if (!document)
        return nullptr;
    if (auto* app = QCoreApplication::instance())
        document->moveToThread(app->thread());
    return std::shared_ptr<QTextDocument>(document, [](QTextDocument* doc) {
        // Without a thread (let go by the view), any thread may free it.
        if (!doc->thread() || doc->thread() == QThread::currentThread())
            delete doc;
        else
            doc->deleteLater();
    });
}

}  // namespace

CustomTextEditorModel::CustomTextEditorModel(CustomTextStore& store, Scheduler& scheduler, const JobRunner& runner,
                                             QObject* parent)
    : QObject(parent), store_(store), runner_(runner), saveDelay_(scheduler), jobs_(runner)
{
    connect(&store_, &CustomTextStore::entriesChanged, this, &CustomTextEditorModel::followEntries);
    // After the switch the text is no longer visible, and its name and
    // edits could not be stored as the old profile's.
    connect(&store_, &CustomTextStore::activeProfileIdAboutToChange, this,
            &CustomTextEditorModel::settleBeforeProfileChange);
    // What is typed is stored before the quit waits for the saves.
    jobs_.setQuitStep([this] { finishEditing(); });
}

CustomTextEditorModel::~CustomTextEditorModel()
{
    finishEditing();
}

void CustomTextEditorModel::setNameDraft(const QString& name)
{
    nameTyped_ = true;
    if (setIfChanged(this, nameDraft_, name, &CustomTextEditorModel::nameDraftChanged))
        Q_EMIT hasUnsavedChangesChanged();
}

void CustomTextEditorModel::showName(const QString& name)
{
    nameTyped_ = false;
    if (setIfChanged(this, nameDraft_, name, &CustomTextEditorModel::nameDraftChanged))
        Q_EMIT hasUnsavedChangesChanged();
}

void CustomTextEditorModel::setDirty(bool dirty)
{
    if (setIfChanged(this, isDirty_, dirty, &CustomTextEditorModel::isDirtyChanged))
        Q_EMIT hasUnsavedChangesChanged();
}

void CustomTextEditorModel::setLoading(bool loading)
{
    setIfChanged(this, isLoading_, loading, &CustomTextEditorModel::isLoadingChanged);
}

void CustomTextEditorModel::setUnreadable(bool unreadable)
{
    setIfChanged(this, isUnreadable_, unreadable, &CustomTextEditorModel::isUnreadableChanged);
}

void CustomTextEditorModel::setLoadedId(const std::optional<QString>& id)
{
    setIfChanged(this, loadedId_, id, &CustomTextEditorModel::loadedIdChanged);
}

void CustomTextEditorModel::bumpDocGeneration()
{
    ++docGeneration_;
    Q_EMIT docGenerationChanged();
}

std::shared_ptr<QTextDocument> CustomTextEditorModel::takeDocument()
{
    return std::exchange(document_, nullptr);
}

bool CustomTextEditorModel::hasUnsavedChanges() const
{
    if (isDirty_)
        return true;
    const QString name = nameDraft_.trimmed();
    if (name.isEmpty())
        return false;
    const std::optional<CustomText> text = store_.entry(textId_);
    return !text || name != text->name;
}

void CustomTextEditorModel::setTextId(const QString& id)
{
    if (!started_) {
        started_ = true;
        textId_ = id;
        Q_EMIT textIdChanged();
        load();
        return;
    }
    if (id == textId_)
        return;
    // The text left behind is saved under its own id before the next loads.
    settle();
    textId_ = id;
    Q_EMIT textIdChanged();
    load();
}

void CustomTextEditorModel::load()
{
    finished_ = false;
    cancelDelayedSave();
    // Saves of the text left behind go on without this model.
    savesInFlight_.clear();
    afterSaves_.clear();
    setLoadedId(textId_);
    store_.setEditingLockId(textId_);
    CustomTextSaving::of(store_).holdLock(textId_);
    const std::optional<CustomText> text = store_.entry(textId_);
    loadedCleanup_ = text ? std::optional(text->cleanup) : std::nullopt;
    showName(text ? text->name : QString());
    setDirty(false);
    setLoading(true);
    setUnreadable(false);
    if (!draft_.isEmpty()) {
        releaseOffGui(std::exchange(draft_, DraftText()));
        Q_EMIT draftChanged();
    }
    document_.reset();
    bumpDocGeneration();

    // A save of this text still under way (it was left a moment ago) is read
    // back once it is in the store, not the text from before it.
    jobs_.whenSettled(QStringLiteral("load"), {CustomTextSaving::of(store_).writes(textId_)}, [this] { startLoad(); });
}

void CustomTextEditorModel::startLoad()
{
    const std::optional<QString> cached = store_.cachedCleanedText(textId_);
    const std::optional<QString> path = store_.textFilePath(textId_, CustomTextStore::TextFile::cleaned);
    const QString id = textId_;
    jobs_.start(
        QStringLiteral("load"), {},
        [cached, path, maker = documentMaker_] {
            // No path (an id that names no file) reads as a failure.
            const std::optional<QString> cleaned =
                cached ? cached : (path ? CustomTextStore::readTextFile(*path) : std::nullopt);
            LoadResult result{cleaned, {}, nullptr};
            if (!cleaned)
                return result;
            // The joined form dies here, off the GUI thread.
            const QString display = displayForm(*cleaned);
            result.draft = DraftText(display);
            if (maker)
                result.document = adoptDocument(maker(display));
            return result;
        },
        [this, id](LoadResult result) {
            // A failed read caches nothing: every other reader would take
            // the empty text for the text.
            if (result.cleaned && !store_.cachedCleanedText(id) && store_.entry(id))
                store_.cacheCleanedText(id, *result.cleaned);
            setUnreadable(!result.cleaned);
            draft_ = std::move(result.draft);
            Q_EMIT draftChanged();
            document_ = std::move(result.document);
            bumpDocGeneration();
            setLoading(false);
        });
}

void CustomTextEditorModel::settle()
{
    if (!loadedId_) {
        commitName(textId_);
        cancelDelayedSave();
        return;
    }
    commitName(*loadedId_);
    flushSave(loadedId_);
    // Let go of only once what was typed is in the store.
    CustomTextSaving::of(store_).releaseLockWhenSaved(*loadedId_);
}

void CustomTextEditorModel::settleBeforeProfileChange()
{
    if (!started_ || finished_ || !loadedId_)
        return;
    // The lock stays until the editor lets go of the text.
    commitName(*loadedId_);
    flushSave(loadedId_);
}

void CustomTextEditorModel::finishEditing()
{
    if (finished_ || !started_)
        return;
    finished_ = true;
    settle();
}

void CustomTextEditorModel::commitName(const QString& id)
{
    const std::optional<CustomText> text = store_.entry(id);
    if (!text)
        return;
    const QString name = nameDraft_.trimmed();
    if (!nameTyped_ || name.isEmpty() || name == text->name) {
        showName(text->name);
        return;
    }
    store_.rename(id, name);
    const std::optional<CustomText> renamed = store_.entry(id);
    showName(renamed ? renamed->name : name);
}

void CustomTextEditorModel::cancelDelayedSave()
{
    saveDelay_.cancel();
    if (delayedSave_)
        CustomTextSaving::of(store_).cancel(*std::exchange(delayedSave_, std::nullopt));
}

void CustomTextEditorModel::discardDraft()
{
    cancelDelayedSave();
    for (auto it = savesInFlight_.cbegin(); it != savesInFlight_.cend(); ++it)
        CustomTextSaving::of(store_).cancel(it.key());
    // No settle, quit or save may store what was typed before, and a save of
    // it still under way clears nothing typed after.
    ++editVersion_;
    setDirty(false);
}

void CustomTextEditorModel::markEdited()
{
    Q_EMIT draftChanged();
    // An unreadable text is never written from what the view holds.
    if (isUnreadable_ || isLoading_)
        return;
    ++editVersion_;
    setDirty(true);
    cancelDelayedSave();
    const QString id = textId_;
    saveDelay_.schedule(kSaveDelaySeconds, [this, id] {
        if (!store_.entry(id)) {
            setDirty(false);
            return;
        }
        startSave(id, true);
    });
}

void CustomTextEditorModel::userEdited(const QString& text)
{
    draft_ = DraftText(text);
    markEdited();
}

bool CustomTextEditorModel::userReplaced(qsizetype position, qsizetype removed, const QString& added, qsizetype length)
{
    if (draft_.size() - removed + added.size() != length || !draft_.replace(position, removed, added))
        return false;
    markEdited();
    return true;
}

void CustomTextEditorModel::flushSave(const std::optional<QString>& id)
{
    saveDelay_.cancel();
    if (!id || !isDirty_)
        return;
    // The draft as it is now is on its way already: kept, even when it was
    // the delayed save, which the next edit no longer cancels.
    for (auto it = savesInFlight_.cbegin(); it != savesInFlight_.cend(); ++it) {
        if (it.value() == editVersion_) {
            if (delayedSave_ == it.key())
                delayedSave_.reset();
            return;
        }
    }
    cancelDelayedSave();
    startSave(*id, false);
}

void CustomTextEditorModel::startSave(const QString& id, bool delayed)
{
    struct Start {
        QString save;
        bool ended = false;
    };
    const auto start = std::make_shared<Start>();
    const quint64 version = editVersion_;
    // The store's saving outlives this model: the store takes the text in
    // whether or not the editor is still there.
    start->save = CustomTextSaving::of(store_).saveDraft(
        id, draft_, delayed ? CustomTextSaving::WordRule::spaces : CustomTextSaving::WordRule::tokens, runner_,
        [self = QPointer(this), id, version, start](const CustomTextSaving::SaveResult& result) {
            using Outcome = CustomTextSaving::Outcome;
            start->ended = true;
            if (result.outcome == Outcome::written && result.words < CustomTextStore::kMinimumWords)
                CustomTextActions::textDeleted(id);
            if (!self)
                return;
            const bool stored = result.outcome == Outcome::written || result.outcome == Outcome::unchanged
                                || result.outcome == Outcome::gone;
            self->saveEnded(start->save, version, stored);
        });
    if (start->ended)
        return;
    savesInFlight_.insert(start->save, version);
    if (delayed)
        delayedSave_ = start->save;
}

void CustomTextEditorModel::saveEnded(const QString& save, quint64 version, bool stored)
{
    // Ended before it was counted (at once: the text was gone), or a save of
    // a text this model has left behind.
    if (!save.isEmpty() && !savesInFlight_.remove(save))
        return;
    if (delayedSave_ == save)
        delayedSave_.reset();
    if (stored && version == editVersion_)
        setDirty(false);
    if (savesInFlight_.isEmpty()) {
        for (const auto& next : std::exchange(afterSaves_, {}))
            next();
    }
}

void CustomTextEditorModel::revertToOriginal(RevertDone done)
{
    const std::optional<CustomText> text = store_.entry(textId_);
    if (!text) {
        if (done)
            done(std::nullopt);
        return;
    }
    // The draft is thrown away now, not at the reload: letting go of the
    // text meanwhile (a close, another text, the quit) would save it over
    // the rebuilt one.
    discardDraft();
    setLoading(true);
    // The rebuild is the store's; the editor may be gone when it ends.
    CustomTextSaving::of(store_).reclean(
        textId_, text->cleanup, runner_,
        [self = QPointer(this), done](const std::optional<CustomTextStore::ImportResult>& failure) {
            if (!self)
                return;
            if (failure) {
                if (const auto* error = std::get_if<CustomTextStore::FileError>(&*failure))
                    qCCritical(lcCustomTextEditor)
                        << "rebuilding the text failed:" << privatePayload(error->description);
            }
            // A load the rebuild started (followEntries) is started again.
            self->load();
            if (done)
                done(failure);
        });
}

void CustomTextEditorModel::saveAndStartTyping(StartDone done)
{
    commitName(textId_);
    flushSave(textId_);
    if (savesInFlight_.isEmpty()) {
        finishStart(done);
        return;
    }
    afterSaves_.push_back([this, done] { finishStart(done); });
}

void CustomTextEditorModel::finishStart(const StartDone& done)
{
    StartOutcome outcome;
    const std::optional<CustomText> text = store_.entry(textId_);
    // Handing over the stored version would leave the edits behind in an
    // editor about to close.
    if (isDirty_) {
        outcome = {StartOutcome::saveFailed, 0};
    } else if (!text) {
        outcome = {StartOutcome::tooShort, 0};
    } else if (text->wordCount < CustomTextStore::kMinimumWords) {
        outcome = {StartOutcome::tooShort, text->wordCount};
    } else {
        CustomTextActions::selectText(textId_);
        outcome = {StartOutcome::started, text->wordCount};
    }
    if (done)
        done(outcome);
}

void CustomTextEditorModel::followEntries()
{
    Q_EMIT hasUnsavedChangesChanged();
    if (!loadedId_ || finished_)
        return;
    const std::optional<CustomText> text = store_.entry(*loadedId_);
    if (text && !nameTyped_)
        showName(text->name);
    // Rebuilt from its raw file elsewhere (the inspector): the draft is
    // stale, and saving it would write the old text over the new one.
    if (text && loadedCleanup_ && text->cleanup != *loadedCleanup_) {
        discardDraft();
        load();
    }
}

}  // namespace tavlo
