#include "appmodel/ProfileService.h"

#include "appmodel/AppViewModel.h"
#include "appmodel/ProfileCoordinator.h"
#include "db/DatabaseQueue.h"
#include "model/ProfileId.h"
#include "platform/Log.h"
#include "platform/Observable.h"
#include "platform/SerialQueue.h"
#include "settings/AppSettings.h"
#include "settings/SettingDeclarations.h"
#include "settings/ThemeManager.h"

#include <QFile>
#include <QUuid>
#include <algorithm>

TAVLO_LOGGING_CATEGORY(lcProfileService, "com.tavlo.ProfileService")

namespace tavlo {
namespace {

constexpr double kSwitchSuppressionSeconds = 0.3;

SerialQueue& profileLoadQueue()
{
    return SerialQueue::named(QStringLiteral("com.tavlo.profile.load"));
}

// The incoming profile's file may still have a save of its own queued (a
// switch away and back before it landed); reading before it lands would
// bring back the older progress, which the next save would then write over
// the newer one.
LearnProgress loadAfterQueuedSaves(ProfileCoordinator& coordinator, const QString& id)
{
    SerialQueue::named(QStringLiteral("com.tavlo.learn.saveDebounce")).drain();
    return coordinator.loadLearnProgress(id);
}

}  // namespace

ProfileService::ProfileService(ProfileCoordinator& coordinator, ProfileStore store, AppViewModel& settings,
                               ThemeManager& themes, Scheduler& scheduler, QObject* parent)
    : QObject(parent),
      coordinator_(coordinator),
      store_(std::move(store)),
      settings_(settings),
      themes_(themes),
      scheduler_(scheduler),
      switchSuppressionLift_(scheduler)
{
}

ProfileService::~ProfileService()
{
    // A load still running reads through the coordinator, which outlives
    // this service only until its own destructor runs.
    profileLoadQueue().drain();
    // A switch's load lands nowhere now. A deletion works through the
    // coordinator and the defaults, which go after this: it ends here.
    jobs_.cancel(kSwitchSlot);
    for (const QString& slot : jobs_.runningSlots())
        jobs_.finish(slot);
}

void ProfileService::loadProfiles()
{
    store_.ensureDefaultProfile();
    const QString active = coordinator_.historyProfileId();
    if (!existsOrFalse(active)) {
        qCCritical(lcProfileService, "active profile %s missing — reverting to default", qUtf8Printable(active));
        // Every owner was created for the missing profile: re-point them all.
        if (!beginSwitch(kDefaultProfileId, false)) {
            jobs_.cancel(kSwitchSlot);
            coordinator_.setHistoryProfileId(kDefaultProfileId);
            AppSettings::setActiveProfileId(kDefaultProfileId, settings_.defaults());
        }
    }
    store_.setLastActive(scheduler_.clock().nowDate(), coordinator_.historyProfileId());
    reloadProfiles();
}

Profile ProfileService::createProfile(const QString& typedName, const std::optional<QString>& avatarSymbol,
                                      const std::optional<QString>& colorHex)
{
    Profile profile;
    profile.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    profile.displayName = normalizedProfileName(typedName);
    profile.avatarSymbol = avatarSymbol;
    profile.colorHex = colorHex;
    qint64 maxSortOrder = 0;
    try {
        maxSortOrder = store_.maxSortOrder();
    } catch (const std::exception&) {
        // Counts as an empty table.
    }
    profile.sortOrder = maxSortOrder + 1;
    profile.createdAt = scheduler_.clock().nowDate();
    store_.insert(profile);
    reloadProfiles();
    qCInfo(lcProfileService, "created profile %s", qUtf8Printable(profile.id));
    return profile;
}

void ProfileService::renameProfile(const QString& id, const QString& typedName)
{
    store_.rename(normalizedProfileName(typedName), id);
    reloadProfiles();
}

void ProfileService::switchProfile(const QString& id, bool loadOnCallingThread)
{
    beginSwitch(id, loadOnCallingThread);
}

bool ProfileService::beginSwitch(const QString& id, bool loadOnCallingThread)
{
    if (id == coordinator_.historyProfileId())
        return false;
    if (deleting_.contains(id)) {
        qCWarning(lcProfileService, "switchProfile: profile %s is being deleted", qUtf8Printable(id));
        return false;
    }
    // An id the settings would refuse would leave them writing the old
    // profile's keys while history and texts follow the new one.
    if (!isValidProfileId(id) || !existsOrFalse(id)) {
        qCCritical(lcProfileService, "switchProfile: unknown profile %s", qUtf8Printable(id));
        return false;
    }

    coordinator_.cancelSession();
    coordinator_.resetReviewPromptPeak();
    settings_.setShowResults(false);
    coordinator_.clearHistoricalResultAndPendingUnlock();
    coordinator_.setHistoryProfileId(id);
    AppSettings::setActiveProfileId(id, settings_.defaults());
    coordinator_.setCustomTextProfileId(id);
    store_.setLastActive(scheduler_.clock().nowDate(), id);
    switchSuppressionLift_.cancel();
    coordinator_.setSwitchingProfile(true);
    settings_.reloadForActiveProfile();
    themes_.reloadForActiveProfile();
    coordinator_.reloadTypingSoundForActiveProfile();
    coordinator_.reloadTimerSoundFromProfile();
    coordinator_.saveOutgoingLearnProgress();
    reloadProfiles();
    // Already the incoming profile's, reloaded above.
    const QString language = settings_.language().rawValue();
    const QString layoutId = settings_.selectedLogicalLayoutId();

    if (loadOnCallingThread) {
        // Overtakes a switch whose load is under way.
        jobs_.cancel(kSwitchSlot);
        finishSwitch(id, loadAfterQueuedSaves(coordinator_, id), language, layoutId);
        return true;
    }
    ProfileCoordinator* coordinator = &coordinator_;
    // On the load queue, after the saves queued before it; a later switch
    // starts the slot again, so only its own load lands.
    jobs_.start(
        kSwitchSlot,
        {.runner = JobRunner::of([](std::function<void()> work) { profileLoadQueue().async(std::move(work)); })},
        [coordinator, id] { return loadAfterQueuedSaves(*coordinator, id); },
        [this, id, language, layoutId](const LearnProgress& progress) {
            finishSwitch(id, progress, language, layoutId);
        });
    return true;
}

void ProfileService::finishSwitch(const QString& id, const LearnProgress& progress, const QString& language,
                                  const QString& layoutId)
{
    coordinator_.applyLearnProfile(progress, language, layoutId);
    coordinator_.applySelectedLayout();
    coordinator_.ensureSampleText(language);
    coordinator_.pruneBuiltInTexts(language);
    coordinator_.seedBuiltInTexts(language);
    coordinator_.resetTypingArea();
    const bool rebuildTrack = !coordinator_.currentTrackHasLetterStats() || progress.structuralChangeDetected;
    coordinator_.syncLearnFromDatabase(rebuildTrack, language, layoutId);
    coordinator_.bumpHistoryReloadToken();
    coordinator_.setStatisticsLoaded(false);
    coordinator_.refreshHasAnySessions();
    coordinator_.handleProfileOpen(false);
    ProfileCoordinator* coordinator = &coordinator_;
    // The item goes with this service, so the coordinator is still there
    // when it runs.
    switchSuppressionLift_.schedule(kSwitchSuppressionSeconds,
                                    [coordinator] { coordinator->setSwitchingProfile(false); });
    qCInfo(lcProfileService, "switched to profile %s", qUtf8Printable(id));
}

bool ProfileService::deleteProfile(const QString& id, DeletionFinished finished)
{
    if (id == kDefaultProfileId) {
        qCCritical(lcProfileService, "deleteProfile: refusing to delete the default profile");
        return false;
    }
    if (id == coordinator_.historyProfileId()) {
        qCCritical(lcProfileService, "deleteProfile: refusing to delete the ACTIVE profile — switch away first");
        return false;
    }
    if (deleting_.contains(id)) {
        qCWarning(lcProfileService, "deleteProfile: profile %s is being deleted already", qUtf8Printable(id));
        return false;
    }
    std::vector<Profile> all;
    try {
        all = store_.allProfiles();
    } catch (const std::exception&) {
        // Counts as no profiles.
    }
    const auto staying =
        std::count_if(all.begin(), all.end(), [this](const Profile& p) { return !deleting_.contains(p.id); });
    if (staying < 2)
        return false;

    setBeingDeleted(id, true);
    // A change the user asked for: it runs to its end, and the service's
    // going waits for it. It starts once the sessions still being saved are
    // in (the one just finished may be this profile's), so none is saved
    // into a profile already gone. Waited for, not read: a save of the
    // active profile while it runs must not drop its result.
    const QString slot = QStringLiteral("delete ") + id;
    jobs_.whenSettled(slot, {coordinator_.historyWrites()},
                      [this, slot, id, finished = std::move(finished)] { startDeletion(slot, id, finished); });
    return true;
}

void ProfileService::startDeletion(const QString& slot, const QString& id, const DeletionFinished& finished)
{
    ProfileCoordinator* coordinator = &coordinator_;
    UserDefaults* defaults = &settings_.defaults();
    // The whole deletion is the work's, so a quit that drops the result
    // leaves nothing half done: the history and the row go in one
    // transaction (the row would take the sessions without tombstones, ON
    // DELETE CASCADE, so it stays when they could not be deleted), then the
    // learn file and the keys.
    jobs_.start(
        slot,
        {.runner = deletionRunner_ ? *deletionRunner_ : JobRunner::onPool(DatabaseQueue::pool()), .runsToEnd = true},
        [coordinator, defaults, id] {
            ProfileCoordinator::ProfileDataDeletion data;
            try {
                data = coordinator->deleteProfileData(id);
            } catch (const std::exception&) {
                // Nothing is known to be deleted: the profile must stay.
                data = ProfileCoordinator::ProfileDataDeletion{.sessionIds = {}, .failed = true};
            }
            if (!data.failed)
                removeLeftovers(*coordinator, *defaults, id);
            return data;
        },
        [this, id, finished](ProfileCoordinator::ProfileDataDeletion data) {
            setBeingDeleted(id, false);
            if (data.failed) {
                qCWarning(lcProfileService, "deleteProfile: the profile %s could not be deleted", qUtf8Printable(id));
                if (finished)
                    finished(QString::fromUtf8(ProfileDataDeletionError().what()));
                return;
            }
            for (const QUuid& sessionId : std::as_const(data.sessionIds))
                coordinator_.queueCloudSessionDelete(sessionId);
            reloadProfiles();
            qCInfo(lcProfileService, "deleted profile %s (%lld sessions)", qUtf8Printable(id),
                   static_cast<long long>(data.sessionIds.size()));
            if (finished)
                finished(std::nullopt);
        });
}

void ProfileService::removeLeftovers(ProfileCoordinator& coordinator, UserDefaults& defaults, const QString& id)
{
    // A save of its progress queued when it was switched away from would
    // bring the file back.
    SerialQueue::named(QStringLiteral("com.tavlo.learn.saveDebounce")).drain();
    if (const std::optional<QString> file = LearnProgress::filePath(id))
        QFile::remove(*file);
    Setting::forgetProfile(id, defaults);
    coordinator.removeReviewPromptProfileKeys(id);
}

void ProfileService::setBeingDeleted(const QString& id, bool deleting)
{
    const bool changed = deleting ? !deleting_.contains(id) : deleting_.remove(id);
    if (deleting)
        deleting_.insert(id);
    if (changed)
        Q_EMIT profilesBeingDeletedChanged();
}

bool ProfileService::existsOrFalse(const QString& id) const
{
    try {
        return store_.exists(id);
    } catch (const std::exception&) {
        return false;
    }
}

void ProfileService::reloadProfiles()
{
    std::vector<Profile> fresh;
    try {
        fresh = store_.allProfiles();
    } catch (const std::exception&) {
        // A failed read shows no profiles.
    }
    setIfChanged(this, profiles_, std::move(fresh), &ProfileService::profilesChanged);
}

}  // namespace tavlo
