#include "customtext/CustomTextEditorModel.h"

#include "customtext/CustomTextActions.h"
#include "customtext/CustomTextCleaner.h"
#include "platform/Log.h"
#include "platform/Observable.h"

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

CustomTextEditorModel::CustomTextEditorModel(CustomTextStore& store, Scheduler& scheduler, const TaskRunner& runner,
                                             QObject* parent)
    : QObject(parent), store_(store), runner_(runner), saveDelay_(scheduler)
{
    connect(&store_, &CustomTextStore::entriesChanged, this, &CustomTextEditorModel::followEntries);
    // After the switch the text is no longer visible, and its name and
    // edits could not be stored as the old profile's.
    connect(&store_, &CustomTextStore::activeProfileIdAboutToChange, this,
            &CustomTextEditorModel::settleBeforeProfileChange);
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

void CustomTextEditorModel::setDraft(const QString& draft)
{
    setIfChanged(this, draft_, draft, &CustomTextEditorModel::draftChanged);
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
    setLoadedId(textId_);
    store_.setEditingLockId(textId_);
    const quint64 generation = ++loadGeneration_;
    Q_EMIT loadGenerationChanged();
    const std::optional<CustomText> text = store_.entry(textId_);
    loadedCleanup_ = text ? std::optional(text->cleanup) : std::nullopt;
    showName(text ? text->name : QString());
    setDirty(false);
    setLoading(true);
    setUnreadable(false);
    setDraft(QString());
    bumpDocGeneration();

    const std::optional<QString> cached = store_.cachedCleanedText(textId_);
    const std::optional<QString> path = store_.textFilePath(textId_, CustomTextStore::TextFile::cleaned);
    const QString id = textId_;
    loadTask_ = runner_.start(
        this, TaskPriority::userInitiated,
        [cached, path] {
            // No path (an id that names no file) reads as a failure.
            const std::optional<QString> cleaned =
                cached ? cached : (path ? CustomTextStore::readTextFile(*path) : std::nullopt);
            return LoadResult{cleaned, cleaned ? displayForm(*cleaned) : QString()};
        },
        [this, generation, id](const LoadResult& result) {
            if (generation != loadGeneration_)
                return;
            // A failed read caches nothing: every other reader would take
            // the empty text for the text.
            if (result.cleaned && !store_.cachedCleanedText(id) && store_.entry(id))
                store_.cacheCleanedText(id, *result.cleaned);
            setUnreadable(!result.cleaned);
            setDraft(result.display);
            bumpDocGeneration();
            setLoading(false);
        });
}

void CustomTextEditorModel::settle()
{
    commitName(loadedId_.value_or(textId_));
    flushSave(loadedId_);
    if (loadedId_)
        store_.releaseEditingLock(*loadedId_);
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

void CustomTextEditorModel::cancelSave()
{
    saveDelay_.cancel();
    saveTask_.cancel();
    saveTask_ = TaskHandle();
}

void CustomTextEditorModel::userEdited(const QString& text)
{
    setDraft(text);
    // An unreadable text is never written from what the view holds.
    if (isUnreadable_ || isLoading_)
        return;
    setDirty(true);
    cancelSave();
    const QString id = textId_;
    saveDelay_.schedule(kSaveDelaySeconds, [this, id] { runDelayedSave(id); });
}

void CustomTextEditorModel::runDelayedSave(const QString& id)
{
    const std::optional<CustomText> text = store_.entry(id);
    if (!text) {
        setDirty(false);
        return;
    }
    const CustomTextCleanupOptions options = text->cleanup;
    const QString draft = draft_;
    saveTask_ = runner_.start(
        this, TaskPriority::userInitiated,
        [draft, options] {
            const QString cleaned = CustomTextCleaner::clean(draft, options);
            return CleanResult{cleaned, spaceWordCount(cleaned)};
        },
        [this, id, options](const CleanResult& result) {
            const std::optional<CustomText> current = store_.entry(id);
            // Options changed meanwhile (a rebuild): this cleaning is stale.
            if (!current || current->cleanup != options)
                return;
            if (store_.cleanedText(id) == result.cleaned) {
                setDirty(false);
                return;
            }
            try {
                store_.saveCleanedText(id, result.cleaned, result.words);
            } catch (const CustomTextStore::FileError& error) {
                qCCritical(lcCustomTextEditor) << "saving the edited text failed:" << privatePayload(error.description);
                return;
            }
            finishWrite(id);
        });
}

void CustomTextEditorModel::finishWrite(const QString& id)
{
    setDirty(false);
    const std::optional<CustomText> text = store_.entry(id);
    if (!text || text->wordCount < CustomTextStore::kMinimumWords)
        CustomTextActions::textDeleted(id);
}

void CustomTextEditorModel::flushSave(const std::optional<QString>& id)
{
    cancelSave();
    if (!id || !isDirty_)
        return;
    saveNow(draft_, *id);
}

void CustomTextEditorModel::saveNow(const QString& text, const QString& id)
{
    const std::optional<CustomText> entry = store_.entry(id);
    if (!entry) {
        setDirty(false);
        return;
    }
    const QString cleaned = CustomTextCleaner::clean(text, entry->cleanup);
    if (store_.cleanedText(id) == cleaned) {
        setDirty(false);
        return;
    }
    try {
        // No count given: the store counts its own way.
        store_.saveCleanedText(id, cleaned);
    } catch (const CustomTextStore::FileError& error) {
        qCCritical(lcCustomTextEditor) << "saving the edited text failed:" << privatePayload(error.description);
        return;
    }
    finishWrite(id);
}

std::optional<CustomTextStore::ImportResult> CustomTextEditorModel::revertToOriginal()
{
    const std::optional<CustomText> text = store_.entry(textId_);
    if (!text)
        return std::nullopt;
    cancelSave();
    std::optional<CustomTextStore::ImportResult> failure;
    try {
        store_.reclean(textId_, text->cleanup);
    } catch (const CustomTextStore::ImportError& error) {
        failure = error;
    } catch (const CustomTextStore::FileError& error) {
        qCCritical(lcCustomTextEditor) << "rebuilding the text failed:" << privatePayload(error.description);
        failure = error;
    }
    load();
    return failure;
}

CustomTextEditorModel::StartOutcome CustomTextEditorModel::saveAndStartTyping()
{
    commitName(textId_);
    flushSave(textId_);
    // Handing over the stored version would leave the edits behind in an
    // editor about to close.
    if (isDirty_)
        return {StartOutcome::saveFailed, 0};
    const std::optional<CustomText> text = store_.entry(textId_);
    if (!text)
        return {StartOutcome::tooShort, 0};
    if (text->wordCount < CustomTextStore::kMinimumWords)
        return {StartOutcome::tooShort, text->wordCount};
    CustomTextActions::selectText(textId_);
    return {StartOutcome::started, text->wordCount};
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
        cancelSave();
        load();
    }
}

}  // namespace tavlo
