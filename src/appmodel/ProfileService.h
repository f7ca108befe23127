#pragma once

#include "appmodel/ProfileStore.h"
#include "model/Profile.h"
#include "platform/Jobs.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tavlo {

class AppViewModel;
struct LearnProgress;
class ProfileCoordinator;
class ThemeManager;
class UserDefaults;

// A profile's sessions and row could not be deleted; nothing of it was
// removed.
class ProfileDataDeletionError : public std::runtime_error {
public:
    ProfileDataDeletionError() : std::runtime_error("the profile's history could not be deleted") {}
};

// Keeps the list of profiles and creates, renames, switches and deletes
// them. A switch re-points every owner of per-profile state at the incoming
// profile in a fixed order: the settings (AppSettings, the settings model,
// the theme) directly, everything else through the coordinator. The
// incoming learn progress loads on the queue "com.tavlo.profile.load"; a
// later switch drops the finishing steps of an earlier one. A deletion runs
// on the database queue (seconds for a long history), whole: the history
// with the row in one transaction, then the learn file and the keys; back
// on the GUI thread only the list follows. GUI thread.
class ProfileService : public QObject {
    Q_OBJECT
public:
    // `settings` is the app's settings model; its defaults() hold the
    // application and per-profile keys. The scheduler times the lift of the
    // coordinator's switching flag, and its clock stamps the profiles.
    ProfileService(ProfileCoordinator& coordinator, ProfileStore store, AppViewModel& settings, ThemeManager& themes,
                   Scheduler& scheduler = Scheduler::gui(), QObject* parent = nullptr);
    // Waits for a learn-progress load it started, and for the deletions it
    // started.
    ~ProfileService() override;

    // By sort order, then creation time; empty until loaded and after a
    // failed read.
    const std::vector<Profile>& profiles() const { return profiles_; }

    // Makes sure "default" exists and that the history store names a profile
    // with a row (switching to "default" when it does not), stamps it active
    // and loads the list.
    void loadProfiles();
    // A new, inactive profile listed last. Throws the insert's error.
    Profile createProfile(const QString& typedName, const std::optional<QString>& avatarSymbol = std::nullopt,
                          const std::optional<QString>& colorHex = std::nullopt);
    // Throws the update's error.
    void renameProfile(const QString& id, const QString& typedName);
    // Nothing happens for the active profile; an unknown or invalid id is
    // logged and changes nothing. `loadOnCallingThread` loads the incoming
    // learn progress before returning instead of on the load queue.
    void switchProfile(const QString& id, bool loadOnCallingThread = false);
    // What a deletion came to, on the GUI thread: none when the profile is
    // gone, else ProfileDataDeletionError's text (nothing was removed).
    using DeletionFinished = std::function<void(const std::optional<QString>& error)>;
    // Starts deleting the profile and returns at once: its history and row,
    // then its learn file and keys, on the database queue. False when refused
    // ("default", the active profile, one being deleted already, fewer than
    // two profiles left that are not being deleted).
    bool deleteProfile(const QString& id, DeletionFinished finished = {});
    // Profiles whose deletion runs: listed until it ends, never switched to.
    const QSet<QString>& profilesBeingDeleted() const { return deleting_; }
    // Where the history deletions run (default: the database queue). A test
    // that holds them runs them before the service goes: its destructor
    // waits for them.
    void setDeletionRunner(WorkRunner runner) { deletionRunner_ = JobRunner::of(std::move(runner)); }

Q_SIGNALS:
    void profilesChanged();
    void profilesBeingDeletedChanged();

private:
    // False when the switch was refused (unknown or invalid id) or had
    // nothing to do.
    bool beginSwitch(const QString& id, bool loadOnCallingThread);
    void finishSwitch(const QString& id, const LearnProgress& progress, const QString& language,
                      const QString& layoutId);
    bool existsOrFalse(const QString& id) const;
    void reloadProfiles();
    // The deletion itself, once the sessions still being saved are in.
    void startDeletion(const QString& slot, const QString& id, const DeletionFinished& finished);
    // What is left of a profile once its history and row are gone: its learn
    // file and keys. Any thread.
    static void removeLeftovers(ProfileCoordinator& coordinator, UserDefaults& defaults, const QString& id);
    void setBeingDeleted(const QString& id, bool deleting);

    ProfileCoordinator& coordinator_;
    ProfileStore store_;
    AppViewModel& settings_;
    ThemeManager& themes_;
    Scheduler& scheduler_;
    std::vector<Profile> profiles_;
    ScheduledItem switchSuppressionLift_;
    QSet<QString> deleting_;
    std::optional<JobRunner> deletionRunner_;
    // The switch's load, and the history deletions under way (one slot per
    // profile).
    static inline const QString kSwitchSlot = QStringLiteral("switch");
    Jobs jobs_;
};

}  // namespace tavlo
