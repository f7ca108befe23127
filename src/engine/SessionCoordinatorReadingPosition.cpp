// The reading position of a custom text: where the running session got to,
// written back to the library and mirrored by the text sync, and where it
// lies once the text's words change.
#include "engine/SessionCoordinator.h"

#include "appmodel/AppViewModel.h"
#include "customtext/CustomTextReader.h"
#include "customtext/CustomTextStore.h"
#include "db/SessionStore.h"
#include "sync/CustomTextSyncService.h"

namespace tavlo {

void SessionCoordinator::storeReadingPosition()
{
    const std::shared_ptr<CustomTextReader> reader = activeCustomTextReader_;
    if (!reader)
        return;
    const QString textId = reader->textId();
    const std::optional<CustomText> entry = customTexts_->entry(textId);
    if (!entry)
        return;
    // After a restore, until the relaunch, no session is kept: neither is
    // where it got to.
    if (sessionStore_ && sessionStore_->writesSuspended())
        return;
    const CustomTextReader::Typed typed{.words = sessionViewModel_->wordsTyped(),
                                        .characters = sessionViewModel_->currentIndex(),
                                        .correctCharacters = sessionViewModel_->correctCharCount()};
    CustomTextReader::Start start = reader->start();
    if (readerOfOldWords_.lock() == reader) {
        if (const std::optional<QStringList> words = customTexts_->tokens(textId)) {
            const qint64 reached =
                CustomTextReader::followedPosition(reader->tokens(), start.cursor + typed.words, *words);
            start.cursor = std::max<qint64>(0, reached - typed.words);
        }
    }
    const std::optional<qint64> position =
        CustomTextReader::nextStoredPosition(start, typed, entry->cursorIndex, entry->wordCount);
    if (!position)
        return;
    customTexts_->setCursor(textId, *position, /*touch=*/false, /*userChange=*/true);
    // The caller does not wait for the sync. Bound to this coordinator: gone
    // by then, it asks nothing (nor of the service it was given).
    QMetaObject::invokeMethod(
        this, [this, textId] { customTextSync_->queuePositionUpload(textId); }, Qt::QueuedConnection);
}

void SessionCoordinator::followCustomTextWords(const QString& textId)
{
    const AppViewModel& app = *appViewModel_;
    if (app.mode() != AppMode::practice || app.effectiveWordSetId() != textId)
        return;
    const std::shared_ptr<CustomTextReader> reader =
        activeCustomTextReader_ && activeCustomTextReader_->textId() == textId ? activeCustomTextReader_ : nullptr;
    const std::optional<CustomText> entry = customTexts_->entry(textId);
    const std::optional<QStringList> words = reader ? customTexts_->tokens(textId) : std::nullopt;
    // Changed before in this session: the stored position is in the words
    // of then.
    const bool changedBefore = reader && readerOfOldWords_.lock() == reader;
    // The stored position is in the reader's words: where it started, or
    // where its session has got to. Not one moved back since (a reset in
    // the library), nor that of a finished text started over.
    const bool resumes =
        reader && entry && words && reader->isResuming() && !reader->restartsFinishedText()
        && entry->startMode() == CustomTextStartMode::resume
        && (changedBefore || entry->cursorIndex >= std::min(reader->sessionStartCursor(), entry->wordCount));
    if (resumes) {
        const qint64 position = CustomTextReader::followedPosition(
            changedBefore ? wordsSinceChanged_ : reader->tokens(), entry->cursorIndex, *words);
        if (position != entry->cursorIndex) {
            customTexts_->setCursor(textId, position, /*touch=*/false, /*userChange=*/true);
            QMetaObject::invokeMethod(
                this, [this, textId] { customTextSync_->queuePositionUpload(textId); }, Qt::QueuedConnection);
        }
    }
    if (app.isSessionActive()) {
        if (reader && words) {
            readerOfOldWords_ = reader;
            wordsSinceChanged_ = *words;
        }
        return;
    }
    prepareFreshText();
}

}  // namespace tavlo
