// The coordinator's side of a profile switch: what the profile service asks
// of the owners of per-profile state outside the settings.
#include "engine/SessionCoordinator.h"

#include "customtext/CustomTextStore.h"
#include "db/SessionStore.h"
#include "engine/ReviewPromptService.h"
#include "engine/SessionLifecycleController.h"
#include "learn/LearnEngine.h"
#include "sound/TimerSoundService.h"
#include "stats/models/ProfileViewModel.h"
#include "sync/CloudSyncService.h"

#include <mutex>

namespace tavlo {

QString SessionCoordinator::historyProfileId() const
{
    return sessionStore_->profileId();
}

void SessionCoordinator::setHistoryProfileId(const QString& id)
{
    sessionStore_->setProfileId(id);
}

void SessionCoordinator::cancelSession()
{
    // The incoming profile brings its own track: a selection left for the
    // session's end is not followed.
    learnTrackFollowsSession_ = false;
    if (appViewModel_->isSessionActive())
        lifecycle().cancelSession();
}

void SessionCoordinator::resetReviewPromptPeak()
{
    reviewPrompt().setPendingPeak(std::nullopt);
    reviewPrompt().resetHoursSincePreviousSession();
}

void SessionCoordinator::clearHistoricalResultAndPendingUnlock()
{
    setHistoricalResult(std::nullopt);
    setPendingUnlock(std::nullopt);
}

void SessionCoordinator::setCustomTextProfileId(const QString& id)
{
    customTexts_->setActiveProfileId(id);
}

void SessionCoordinator::setSwitchingProfile(bool switching)
{
    setIsSwitchingProfile(switching);
}

void SessionCoordinator::reloadTypingSoundForActiveProfile()
{
    typingSoundService_->reloadForActiveProfile();
}

void SessionCoordinator::reloadTimerSoundFromProfile()
{
    timerSoundService_->reloadFromProfile();
}

void SessionCoordinator::saveOutgoingLearnProgress()
{
    LearnEngine& learn = *learnEngine_;
    const std::lock_guard lock(learn.generatorLock());
    learn.flushPracticeEMAOverrides();
    LearnProgress::save(learn.progress());
}

LearnProgress SessionCoordinator::loadLearnProgress(const QString& id)
{
    return LearnProgress::load(id);
}

void SessionCoordinator::applyLearnProfile(const LearnProgress& progress, const QString& language,
                                           const QString& layoutId)
{
    learnEngine_->applyProfile(progress, language, layoutId);
}

bool SessionCoordinator::currentTrackHasLetterStats() const
{
    return !learnEngine_->currentLanguageProgress().letterStats.isEmpty();
}

void SessionCoordinator::syncLearnFromDatabase(bool rebuildTrack, const QString& language, const QString& layoutId)
{
    // As at the set-up: the bests resynced, none cleared.
    loadLearnTrackFromHistory(rebuildTrack, *sessionStore_, language, layoutId, true, false);
}

void SessionCoordinator::ensureSampleText(const QString& language)
{
    customTexts_->ensureSampleText(language);
}

void SessionCoordinator::pruneBuiltInTexts(const QString& language)
{
    customTexts_->pruneBuiltInTexts(language);
}

void SessionCoordinator::seedBuiltInTexts(const QString& language)
{
    customTexts_->seedBuiltInTexts(language);
}

void SessionCoordinator::bumpHistoryReloadToken()
{
    sessionStore_->bumpReloadToken();
}

void SessionCoordinator::setStatisticsLoaded(bool loaded)
{
    profileViewModel_->setIsLoaded(loaded);
}

ProfileCoordinator::ProfileDataDeletion SessionCoordinator::deleteProfileData(const QString& id)
{
    // On the database queue: the service that asks is destroyed before this
    // coordinator and waits for the deletion, so the store is still here.
    try {
        return ProfileDataDeletion{.sessionIds = sessionStore_->deleteProfileData(id), .failed = false};
    } catch (const std::exception&) {
        return ProfileDataDeletion{.sessionIds = {}, .failed = true};
    }
}

Source SessionCoordinator::historyWrites() const
{
    return sessionStore_->history();
}

void SessionCoordinator::queueCloudSessionDelete(const QUuid& sessionId)
{
    cloudSync().queueSessionDelete(sessionId);
}

void SessionCoordinator::removeReviewPromptProfileKeys(const QString& id)
{
    reviewPrompt().removeProfileKeys(id);
}

}  // namespace tavlo
