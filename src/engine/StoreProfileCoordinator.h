/*
 * Carries out the profile steps on a single SessionStore. The history profile is read from and
 * written to the store directly, so no second copy of the id can drift from it. The remaining
 * steps are empty bodies or fixed answers, which lets a profile command run through its whole
 * sequence with no session, sound or layout behind it.
 */
#pragma once

#include "appmodel/ProfileCoordinator.h"
#include "db/SessionStore.h"
#include "model/LearnProgress.h"

namespace tavlo {

// A profile coordinator for places without a session coordinator (tools,
// tests of the profile commands): the history store follows the active
// profile and deletes a profile's history, and every other step does
// nothing. GUI thread, like the store, but for deleteProfileData.
class StoreProfileCoordinator final : public ProfileCoordinator {
public:
    explicit StoreProfileCoordinator(SessionStore& store) : store_(store) {}
    QString historyProfileId() const override { return store_.profileId(); }
    void setHistoryProfileId(const QString& id) override { store_.setProfileId(id); }
    void cancelSession() override {}
    void resetReviewPromptPeak() override {}
    void clearHistoricalResultAndPendingUnlock() override {}
    void setCustomTextProfileId(const QString&) override {}
    void setSwitchingProfile(bool) override {}
    void reloadTypingSoundForActiveProfile() override {}
    void reloadTimerSoundFromProfile() override {}
    void saveOutgoingLearnProgress() override {}
    // The store is not asked: the answer is built from the id alone.
    LearnProgress loadLearnProgress(const QString& id) override { return LearnProgress::defaultProgress(id); }
    void applyLearnProfile(const LearnProgress&, const QString&, const QString&) override {}
    bool currentTrackHasLetterStats() const override { return true; }
    void syncLearnFromDatabase(bool, const QString&, const QString&) override {}
    void applySelectedLayout() override {}
    void ensureSampleText(const QString&) override {}
    void pruneBuiltInTexts(const QString&) override {}
    void seedBuiltInTexts(const QString&) override {}
    void resetTypingArea() override {}
    void bumpHistoryReloadToken() override {}
    void setStatisticsLoaded(bool) override {}
    void refreshHasAnySessions() override {}
    void handleProfileOpen(bool) override {}
    Source historyWrites() const override { return store_.history(); }
    ProfileDataDeletion deleteProfileData(const QString& id) override
    {
        // A std::exception from the store does not reach the caller; it becomes failed = true with
        // no ids. An empty list with failed = false is therefore a success.
        try {
            return {.sessionIds = store_.deleteProfileData(id), .failed = false};
        } catch (const std::exception&) {
            return {.sessionIds = {}, .failed = true};
        }
    }
    void queueCloudSessionDelete(const QUuid&) override {}
    void removeReviewPromptProfileKeys(const QString&) override {}

private:
    // Held by reference and not owned: the store must outlive this object.
    SessionStore& store_;
};

}  // namespace tavlo
