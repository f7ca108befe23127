// The reading position of a custom text: where the running session got to,
// written back to the library and mirrored by the text sync.
#include "engine/SessionCoordinator.h"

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
    const std::optional<qint64> position =
        CustomTextReader::nextStoredPosition(reader->start(), typed, entry->cursorIndex, entry->wordCount);
    if (!position)
        return;
    customTexts_->setCursor(textId, *position, /*touch=*/false, /*userChange=*/true);
    // The caller does not wait for the sync. Bound to this coordinator: gone
    // by then, it asks nothing (nor of the service it was given).
    QMetaObject::invokeMethod(
        this, [this, textId] { customTextSync_->queuePositionUpload(textId); }, Qt::QueuedConnection);
}

}  // namespace tavlo
