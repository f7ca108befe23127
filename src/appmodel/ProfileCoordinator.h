#pragma once

#include "model/LearnProgress.h"
#include "platform/Source.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace tavlo {

// What the profile service asks of the owners of per-profile state outside
// the settings: the history store, the running session, the learn course,
// the custom texts, the sounds, the statistics, the review prompt and cloud
// sync. The session coordinator implements it and owns the service; it must
// destroy the service before anything the members below reach.
//
// Every member runs on the GUI thread, except loadLearnProgress,
// deleteProfileData and removeReviewPromptProfileKeys.
class ProfileCoordinator {
public:
    virtual ~ProfileCoordinator() = default;

    // The history store's profile: the profile the service treats as active.
    virtual QString historyProfileId() const = 0;
    virtual void setHistoryProfileId(const QString& id) = 0;

    // Cancels the running session, if any, by the lifecycle's cancel rules.
    virtual void cancelSession() = 0;
    // The review prompt forgets its pending peak and treats the previous
    // session as infinitely long ago.
    virtual void resetReviewPromptPeak() = 0;
    // Drops the past session shown on the results screen and a waiting
    // unlock celebration.
    virtual void clearHistoricalResultAndPendingUnlock() = 0;
    virtual void setCustomTextProfileId(const QString& id) = 0;
    // While set, the coordinator ignores changes of typing language.
    virtual void setSwitchingProfile(bool switching) = 0;
    virtual void reloadTypingSoundForActiveProfile() = 0;
    virtual void reloadTimerSoundFromProfile() = 0;

    // Under the learn engine's generator lock: moves every track's pending
    // practice statistics into its progress and queues a save of a copy of
    // that progress (still the outgoing profile's) on the learn save queue.
    virtual void saveOutgoingLearnProgress() = 0;
    // Reads a profile's learn progress file. Runs on the profile-load queue,
    // or on the GUI thread when a switch asks for a synchronous load.
    virtual LearnProgress loadLearnProgress(const QString& id) = 0;
    virtual void applyLearnProfile(const LearnProgress& progress, const QString& language, const QString& layoutId) = 0;
    // Whether the learn engine's current track has per-letter statistics.
    virtual bool currentTrackHasLetterStats() const = 0;
    // Queues the learn synchronisation on the database queue and returns.
    virtual void syncLearnFromDatabase(bool rebuildTrack, const QString& language, const QString& layoutId) = 0;

    // The keyboard and the key input take the settings' layout.
    virtual void applySelectedLayout() = 0;
    virtual void ensureSampleText(const QString& language) = 0;
    virtual void pruneBuiltInTexts(const QString& language) = 0;
    virtual void seedBuiltInTexts(const QString& language) = 0;
    virtual void resetTypingArea() = 0;
    // The history views reload; the statistics are marked stale.
    virtual void bumpHistoryReloadToken() = 0;
    virtual void setStatisticsLoaded(bool loaded) = 0;
    // Starts the background check whether the profile has any session.
    virtual void refreshHasAnySessions() = 0;
    virtual void handleProfileOpen(bool resetTab) = 0;

    // The outcome of deleting a profile's sessions and daily aggregates.
    struct ProfileDataDeletion {
        QList<QUuid> sessionIds;
        bool failed = false;  // the transaction failed: nothing was deleted
    };
    // In one transaction: tombstones and pending cloud deletions for the
    // profile's sessions, then its sessions, daily aggregates and row. Runs
    // on the database queue (seconds for a long history), never on the GUI
    // thread; the profile is not the active one.
    virtual ProfileDataDeletion deleteProfileData(const QString& id) = 0;
    // The history's revision as its writers state it: a profile's deletion
    // waits for the sessions still being saved, so none outlives it.
    virtual Source historyWrites() const = 0;
    virtual void queueCloudSessionDelete(const QUuid& sessionId) = 0;
    // The review prompt's three per-profile counters (user defaults only),
    // after the profile's deletion on the database queue.
    virtual void removeReviewPromptProfileKeys(const QString& id) = 0;
};

}  // namespace tavlo
