// The reading position of a custom text: where a session got to, counted in
// the words the library holds now and written back to it (the text sync
// mirrors it), and the text shown once the library moves the position or
// changes the words.
#include "engine/SessionCoordinator.h"

#include "appmodel/AppViewModel.h"
#include "customtext/CustomTextReader.h"
#include "customtext/CustomTextStore.h"
#include "db/SessionStore.h"
#include "sync/CustomTextSyncService.h"

namespace tavlo {

std::optional<SessionCoordinator::ReadingPlace> SessionCoordinator::readingPlace(const CustomTextReader& reader,
                                                                                 qint64 wordsTyped) const
{
    const std::optional<CustomText> entry = customTexts_->entry(reader.textId());
    if (!entry)
        return std::nullopt;
    qint64 place = reader.sessionStartCursor() + wordsTyped;
    // The session types the words it began with; the library may hold
    // others by now (it kept its own position on its word already).
    if (reader.isResuming() && reader.wordsChanged()) {
        if (const std::optional<QStringList> words = customTexts_->tokens(reader.textId()))
            place = CustomTextReader::followedPosition(reader.tokens(), place, *words);
    }
    return ReadingPlace{std::min(place, entry->wordCount), entry->wordCount};
}

void SessionCoordinator::storeReadingPosition(const std::shared_ptr<CustomTextReader>& reader)
{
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
    if (reader->wordsChanged()) {
        if (const std::optional<ReadingPlace> place = readingPlace(*reader, typed.words))
            start.cursor = std::max<qint64>(0, place->place - typed.words);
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

void SessionCoordinator::followCustomTextChange(const QString& textId)
{
    const AppViewModel& app = *appViewModel_;
    if (app.mode() != AppMode::practice || app.effectiveWordSetId() != textId || app.isSessionActive())
        return;
    prepareFreshText();
}

}  // namespace tavlo
