/*
 * Runs ProfileService against a coordinator that logs its calls in one list, so the order of
 * effects across all owners can be compared. A switch re-points the owners at once, loads the
 * learn progress through a serial queue, then runs its finishing steps on the GUI thread and arms
 * a lift of the switching flag 0.3 s later. A deletion runs on the database queue and cleans up
 * the rest when its result comes back. Tests therefore drain the queue first and deliver events
 * second, through settle() and finishDeletions(), and move time by hand.
 */
#include "appmodel/ProfileService.h"
#include "ProfileTestSupport.h"
#include "appmodel/AppViewModel.h"
#include "appmodel/ProfileCoordinator.h"
#include "db/DatabaseError.h"
#include "db/DatabaseQueue.h"
#include "platform/Background.h"
#include "platform/Jobs.h"
#include "platform/Scheduler.h"
#include "platform/SerialQueue.h"
#include "platform/SystemLocale.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"
#include "settings/ThemeManager.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <future>
#include <gtest/gtest.h>
#include <mutex>

using namespace tavlo;
using test::makeProfile;

namespace {

// The log category that messages() filters by.
const QString kCategory = QStringLiteral("com.tavlo.ProfileService");
// Language and layout joined as the key of one track; trackProgress("en", "qwerty_en") reads the
// entry written under it.
const QString kTrack = QStringLiteral("en|qwerty_en");

// Found by name, so a task added here stands in the same line as the queued saves of learn
// progress. Blocking it delays those saves, and draining it waits for them.
SerialQueue& saveQueue()
{
    return SerialQueue::named(QStringLiteral("com.tavlo.learn.saveDebounce"));
}

// Records every call in one list (the service's own signals are added to it
// by the fixture) and stands in for the owners it names: the history
// store's profile, the custom texts' profile and the learn engine's
// progress, saved and loaded through the real learn-progress files.
class RecordingCoordinator : public ProfileCoordinator {
public:
    explicit RecordingCoordinator(UserDefaults& defaults) : defaults_(defaults) {}

    // Returns a copy taken under the lock, because deleteProfileData() records from a database
    // worker while the test reads on the GUI thread.
    QStringList calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void clearCalls()
    {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }
    void record(const QString& call)
    {
        std::lock_guard lock(mutex_);
        calls_ << call;
    }

    // The service takes the active profile from here, so a test that sets this field makes another
    // profile active without a switch.
    QString history = QStringLiteral("default");
    QString customTextProfile = QStringLiteral("default");
    // Stands for the progress held in memory: saved under its own profile id when a switch leaves
    // it, replaced when the loaded one is applied.
    LearnProgress learn = LearnProgress::defaultProgress(QStringLiteral("default"));
    // The answer of currentTrackHasLetterStats(). With false, a switch asks
    // syncLearnFromDatabase() to rebuild the track.
    bool letterStats = true;
    // What deleteProfileData() answers; a test fills in session ids or sets failed beforehand.
    ProfileDataDeletion deletion;
    Source historySource;
    // Called on the thread that runs the deletion. The fixture points it at its own database.
    std::function<void(const QString& id)> deleteRow;

    QString historyProfileId() const override { return history; }
    Source historyWrites() const override { return historySource; }
    void setHistoryProfileId(const QString& id) override
    {
        record("setHistoryProfileId(" + id + ")");
        history = id;
    }
    void cancelSession() override { record("cancelSession"); }
    void resetReviewPromptPeak() override { record("resetReviewPromptPeak"); }
    void clearHistoricalResultAndPendingUnlock() override { record("clearHistoricalResultAndPendingUnlock"); }
    void setCustomTextProfileId(const QString& id) override
    {
        // The settings were re-pointed one step earlier.
        record("setCustomTextProfileId(" + id + ") settings=" + AppSettings::activeProfileId(defaults_));
        customTextProfile = id;
    }
    void setSwitchingProfile(bool switching) override
    {
        record(QStringLiteral("setSwitchingProfile(%1)").arg(switching));
    }
    void reloadTypingSoundForActiveProfile() override { record("reloadTypingSoundForActiveProfile"); }
    void reloadTimerSoundFromProfile() override { record("reloadTimerSoundFromProfile"); }
    // Logs the id inside the progress, not the history's: by this step the history already names
    // the incoming profile. save() goes through the save queue, unlike the saveNow() that tests
    // use to have a file at once.
    void saveOutgoingLearnProgress() override
    {
        record("saveOutgoingLearnProgress(" + learn.activeProfileId + ")");
        LearnProgress::save(learn);
    }
    LearnProgress loadLearnProgress(const QString& id) override
    {
        record("loadLearnProgress(" + id + ")");
        return LearnProgress::load(id);
    }
    // From here on the next outgoing save writes under the incoming profile's id.
    void applyLearnProfile(const LearnProgress& progress, const QString& language, const QString& layoutId) override
    {
        record("applyLearnProfile(" + progress.activeProfileId + "," + language + "," + layoutId + ")");
        learn = progress;
    }
    bool currentTrackHasLetterStats() const override { return letterStats; }
    void syncLearnFromDatabase(bool rebuildTrack, const QString& language, const QString& layoutId) override
    {
        record(QStringLiteral("syncLearnFromDatabase(%1,%2,%3)").arg(rebuildTrack).arg(language, layoutId));
    }
    void applySelectedLayout() override { record("applySelectedLayout"); }
    void ensureSampleText(const QString& language) override { record("ensureSampleText(" + language + ")"); }
    void pruneBuiltInTexts(const QString& language) override { record("pruneBuiltInTexts(" + language + ")"); }
    void seedBuiltInTexts(const QString& language) override { record("seedBuiltInTexts(" + language + ")"); }
    void resetTypingArea() override { record("resetTypingArea"); }
    void bumpHistoryReloadToken() override { record("bumpHistoryReloadToken"); }
    void setStatisticsLoaded(bool loaded) override { record(QStringLiteral("setStatisticsLoaded(%1)").arg(loaded)); }
    void refreshHasAnySessions() override { record("refreshHasAnySessions"); }
    void handleProfileOpen(bool resetTab) override { record(QStringLiteral("handleProfileOpen(%1)").arg(resetTab)); }
    // Notes in the log when it runs off the GUI thread, which the deletion tests expect. A failure
    // set in advance skips the row, and an error from deleting the row turns into a failed result
    // without session ids, so the service sees history and row succeed or fail as one.
    ProfileDataDeletion deleteProfileData(const QString& id) override
    {
        record("deleteProfileData(" + id + ")" + (isGuiThread() ? "" : " off the GUI thread"));
        // The row goes in the history's transaction: it fails with it.
        if (!deletion.failed && deleteRow) {
            try {
                deleteRow(id);
            } catch (const std::exception&) {
                return {.sessionIds = {}, .failed = true};
            }
        }
        return deletion;
    }
    void queueCloudSessionDelete(const QUuid& sessionId) override
    {
        record("queueCloudSessionDelete(" + sessionId.toString(QUuid::WithoutBraces) + ")");
    }
    void removeReviewPromptProfileKeys(const QString& id) override
    {
        record("removeReviewPromptProfileKeys(" + id + ")");
    }

private:
    UserDefaults& defaults_;
    mutable std::mutex mutex_;
    QStringList calls_;
};

// Profiles without stored settings are expected to come out as "en" with "qwerty_en"; a fixed
// locale keeps the machine's own from changing that.
const SystemLocale::Values kProfileServiceEnglishUS{{QStringLiteral("en-US")}, QStringLiteral("US")};

// A service over a migrated in-memory database holding "default", "a" and
// "b", with "default" active.
struct ServiceFixture {
    // The order of the members matters. The locale is pinned before the settings are built, the
    // clock comes before the scheduler and the database that use it, and the defaults come before
    // the settings, themes and coordinator that refer to them.
    ScopedSystemLocale system{kProfileServiceEnglishUS};
    ManualClock clock{1'700'000'000.0};
    ManualScheduler scheduler{clock};
    std::shared_ptr<DatabaseWriter> database = test::migratedDatabase(clock);
    UserDefaults defaults;
    AppViewModel settings{defaults};
    ThemeManager themes{defaults};
    RecordingCoordinator coordinator{defaults};
    // Held by pointer so that a test can destroy the service in the middle of a switch or a
    // deletion.
    std::unique_ptr<ProfileService> service;

    ServiceFixture()
    {
        // Only "a" and "b" are inserted; "default" is already there after the migrations. Their
        // sort orders 1 and 2 are what makes the next created profile the third.
        ProfileStore store = this->store();
        store.insert(makeProfile(QStringLiteral("a"), 1, clock.nowDate(), QStringLiteral("Anna")));
        store.insert(makeProfile(QStringLiteral("b"), 2, clock.nowDate(), QStringLiteral("Ben")));
        // Looks up the database when it is called, so it follows a test that has put another one
        // in its place.
        coordinator.deleteRow = [this](const QString& id) {
            database->write(
                [&id](Connection& c) { c.execute(QStringLiteral("DELETE FROM profiles WHERE id = ?"), {id}); });
        };
        service = std::make_unique<ProfileService>(coordinator, std::move(store), settings, themes, scheduler);
        // Puts the list's announcements into the same log as the coordinator's calls, so their
        // place among the steps can be checked.
        QObject::connect(service.get(), &ProfileService::profilesChanged, [this] { coordinator.record("[profiles]"); });
    }
    ~ServiceFixture()
    {
        // The service goes first, then the queued saves are waited for, so that none of them runs
        // on into the next test and its files.
        service.reset();
        saveQueue().drain();
    }

    ProfileStore store()
    {
        // The provider reads the member anew at each request. A test can thus swap the fixture's
        // database, and the running service works on the new one from its next request.
        return ProfileStore([this] { return database; }, clock);
    }
    // Lets profile deletions on the database queue finish and hands their
    // results back.
    void finishDeletions()
    {
        // Waiting comes first: a worker posts its result when it ends, so events sent before that
        // would miss it.
        DatabaseQueue::pool().waitForDone();
        QCoreApplication::sendPostedEvents();
    }
    // Lets queued loads finish and hands their results back.
    void settle()
    {
        // Same order as for deletions: once the queue is empty the loaded progress has been
        // posted, and the event loop then delivers it. The lift is not part of this; it needs the
        // scheduler to advance.
        SerialQueue::named(QStringLiteral("com.tavlo.profile.load")).drain();
        QCoreApplication::processEvents();
    }
    QStringList messages(const test::LogCapture& log) const
    {
        QStringList out;
        // Other categories are left out, so a test can demand an exact list, or an empty one,
        // without tripping over what other code logs.
        for (const auto& line : log.lines(kCategory))
            out << line.message;
        return out;
    }
    QStringList profileIds() const
    {
        QStringList out;
        for (const Profile& p : service->profiles())
            out << p.id;
        return out;
    }
    // Default progress with a number of the test's choice in one track, so that it can be
    // recognised after a trip through the file.
    static LearnProgress marked(const QString& profile, qint64 stage)
    {
        LearnProgress p = LearnProgress::defaultProgress(profile);
        p.languageProgress[kTrack].currentGroupIndex = stage;
        return p;
    }
};

// The steps that follow a finished load, in their required order. Flags appear as 1 or 0 because
// arg() formats a bool as a number.
QStringList finishingSteps(const QString& id, const QString& language, const QString& layout, bool rebuild)
{
    return {"applyLearnProfile(" + id + "," + language + "," + layout + ")",
            "applySelectedLayout",
            "ensureSampleText(" + language + ")",
            "pruneBuiltInTexts(" + language + ")",
            "seedBuiltInTexts(" + language + ")",
            "resetTypingArea",
            QStringLiteral("syncLearnFromDatabase(%1,%2,%3)").arg(rebuild).arg(language, layout),
            "bumpHistoryReloadToken",
            "setStatisticsLoaded(0)",
            "refreshHasAnySessions",
            "handleProfileOpen(0)"};
}

}  // namespace

// None of the three ids may cause even the first step of a switch, so the log of calls has to stay
// empty.
TEST(ProfileService, SwitchToTheActiveAnUnknownOrAnInvalidProfileChangesNothing)
{
    ServiceFixture f;
    // Inserted directly, so the refusal below cannot come from a missing row.
    f.store().insert(makeProfile(QStringLiteral("Not Valid"), 3, f.clock.nowDate()));
    struct Case {
        const char* id;
        QStringList log;
    };
    // Switching to the profile that is already active is silent; the other two are reported.
    const Case cases[] = {
        {"default", {}},
        {"nobody", {"switchProfile: unknown profile nobody"}},
        // Its row exists, but the settings could never follow it there.
        {"Not Valid", {"switchProfile: unknown profile Not Valid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        test::LogCapture log;
        f.service->switchProfile(QString::fromUtf8(c.id));
        f.settle();
        // Well past the 0.3 s of a lift, so one armed by mistake would show in the calls.
        f.scheduler.advance(1);
        EXPECT_EQ(f.coordinator.calls(), QStringList());
        EXPECT_EQ(f.messages(log), c.log);
        EXPECT_EQ(f.coordinator.history, QStringLiteral("default"));
        EXPECT_EQ(AppSettings::activeProfileId(f.defaults), QStringLiteral("default"));
    }
}

// The log must match as a whole, so a step moved, doubled or left out fails the test.
TEST(ProfileService, SwitchRunsItsStepsInOrderAndRepointsEveryOwner)
{
    ServiceFixture f;
    // Values that differ from the ones now in use; otherwise the switch would raise no language or
    // theme signal and the log could not show when they change.
    f.defaults.setString(QStringLiteral("profile.a.language"), QStringLiteral("de"));
    f.defaults.setString(QStringLiteral("profile.a.selectedLogicalLayoutId"), QStringLiteral("qwertz_de"));
    f.defaults.setString(QStringLiteral("profile.a.selectedTheme"), QStringLiteral("Nord"));
    f.defaults.setBool(QStringLiteral("profile.a.hasAppliedFirstLaunchDefaults"), true);
    // Raised before the signal is connected, so the one "[showResults]" in the log is the switch
    // hiding the results.
    f.settings.setShowResults(true);
    // Makes the rebuild flag in the expected finishing steps true.
    f.coordinator.letterStats = false;
    QObject::connect(&f.settings, &AppViewModel::showResultsChanged, [&] { f.coordinator.record("[showResults]"); });
    QObject::connect(&f.settings, &AppViewModel::languageChanged, [&] { f.coordinator.record("[settings]"); });
    QObject::connect(&f.themes, &ThemeManager::committedThemeIdChanged, [&] { f.coordinator.record("[theme]"); });
    test::LogCapture log;
    // Sets the moment of the switch apart from the moment the fixture was built.
    f.clock.advance(100);
    const QDateTime switchedAt = f.clock.nowDate();

    f.service->switchProfile(QStringLiteral("a"));
    // Time passes between the switch and the end of its load. The profile must carry the earlier
    // moment, which the last check compares.
    f.clock.advance(5);
    f.settle();
    // Stops just short of 0.3 s, where the finishing steps are done but the switching flag is
    // still up; the 0.01 s below completes the wait.
    f.scheduler.advance(0.29);
    const QStringList beforeLift = f.coordinator.calls();
    f.scheduler.advance(0.01);

    // The history and the custom texts move before the flag goes up, and the settings and theme
    // signals fall after it, so listeners get the incoming values while the switch is marked as
    // running. The old progress is saved before the new one is loaded.
    const QStringList expected =
        QStringList{
            "cancelSession",
            "resetReviewPromptPeak",
            "[showResults]",
            "clearHistoricalResultAndPendingUnlock",
            "setHistoryProfileId(a)",
            "setCustomTextProfileId(a) settings=a",
            "setSwitchingProfile(1)",
            "[settings]",
            "[theme]",
            "reloadTypingSoundForActiveProfile",
            "reloadTimerSoundFromProfile",
            "saveOutgoingLearnProgress(default)",
            "[profiles]",
            "loadLearnProgress(a)",
        }
        + finishingSteps("a", "de", "qwertz_de", true);
    EXPECT_EQ(beforeLift, expected);
    EXPECT_EQ(f.coordinator.calls(), expected + QStringList{"setSwitchingProfile(0)"});
    EXPECT_EQ(f.messages(log), QStringList{"switched to profile a"});

    // Every holder of the active profile names the incoming one.
    EXPECT_EQ(f.coordinator.history, QStringLiteral("a"));
    EXPECT_EQ(AppSettings::activeProfileId(f.defaults), QStringLiteral("a"));
    EXPECT_EQ(f.coordinator.customTextProfile, QStringLiteral("a"));
    EXPECT_EQ(f.coordinator.learn.activeProfileId, QStringLiteral("a"));
    EXPECT_EQ(f.themes.committedThemeId(), ThemeId::nord);
    EXPECT_FALSE(f.settings.showResults());
    const auto a = std::find_if(f.service->profiles().begin(), f.service->profiles().end(),
                                [](const Profile& p) { return p.id == QLatin1String("a"); });
    // Stops here if the profile is not listed, since the next line dereferences the iterator.
    ASSERT_NE(a, f.service->profiles().end());
    EXPECT_EQ(a->lastActiveAt, switchedAt);
}

// Two switches follow each other before the first load is delivered. Only the last one may finish,
// even though the first had already re-pointed everything.
TEST(ProfileService, AnOvertakenSwitchDropsItsFinishingStepsAndArmsNoLift)
{
    ServiceFixture f;
    // The 4 shows that the progress in memory came from B's file.
    LearnProgress::saveNow(ServiceFixture::marked(QStringLiteral("b"), 4));
    f.service->switchProfile(QStringLiteral("a"));
    f.service->switchProfile(QStringLiteral("b"));
    f.clock.advance(10);
    f.settle();

    const QStringList calls = f.coordinator.calls();
    // One entry, for B: the load for A came back to a switch that no longer counts.
    EXPECT_EQ(calls.filter(QStringLiteral("applyLearnProfile")), QStringList{"applyLearnProfile(b,en,qwerty_en)"});
    EXPECT_EQ(calls.filter(QStringLiteral("handleProfileOpen")).size(), 1);
    EXPECT_EQ(f.coordinator.learn.trackProgress("en", "qwerty_en").currentGroupIndex, 4);
    // One timer and not two: the dropped load must not arm a lift of its own.
    EXPECT_EQ(f.scheduler.pendingCount(), 1u);

    // One lift, 0.3 s after B's finishing steps.
    f.coordinator.clearCalls();
    // 0.299 s is too early and the next 0.001 s reaches the delay. It is counted from B's
    // finishing steps, so the 10 s that went by before them do not shorten it.
    f.scheduler.advance(0.299);
    EXPECT_EQ(f.coordinator.calls(), QStringList());
    f.scheduler.advance(0.001);
    EXPECT_EQ(f.coordinator.calls(), QStringList{"setSwitchingProfile(0)"});
    // A second lift left over from A would show up here.
    f.scheduler.advance(5);
    EXPECT_EQ(f.coordinator.calls(), QStringList{"setSwitchingProfile(0)"});
}

// Without the cancelling, the first switch's timer would lower the flag while the second is still
// loading.
TEST(ProfileService, EverySwitchCancelsAPendingLift)
{
    ServiceFixture f;
    f.service->switchProfile(QStringLiteral("a"));
    f.settle();
    ASSERT_EQ(f.scheduler.pendingCount(), 1u);

    // The timer is gone as soon as the call returns, before B's own load has been delivered.
    f.service->switchProfile(QStringLiteral("b"));
    EXPECT_EQ(f.scheduler.pendingCount(), 0u);
    f.coordinator.clearCalls();
    // Goes past the moment at which the first lift was due.
    f.scheduler.advance(1);
    EXPECT_EQ(f.coordinator.calls(), QStringList());
    // Now B's load is delivered and arms a new lift, which fires after its own 0.3 s.
    f.settle();
    f.scheduler.advance(0.3);
    EXPECT_EQ(f.coordinator.calls().last(), QStringLiteral("setSwitchingProfile(0)"));
}

TEST(ProfileService, SwitchingBackReadsTheProfilesFileOnlyAfterItsQueuedSave)
{
    ServiceFixture f;
    f.service->switchProfile(QStringLiteral("a"));
    f.settle();
    // Progress made in A, not yet on disk.
    f.coordinator.learn.languageProgress[kTrack].currentGroupIndex = 7;

    // Hold the save queue so A's save is still pending when A loads again.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    // Everything queued for saving after this waits behind the gate, including the save of A's
    // progress that the switch to B asks for.
    saveQueue().async([opened] { opened.wait(); });
    f.service->switchProfile(QStringLiteral("b"));
    // A load that read the file straight away would find it without the 7, because the save is
    // still held back. The load has to take its place behind that save.
    f.service->switchProfile(QStringLiteral("a"));
    // Must come before settle(): the load waits for the save behind the gate and settle() waits
    // for the load, so a closed gate would block for good.
    gate.set_value();
    f.settle();

    EXPECT_EQ(f.coordinator.learn.activeProfileId, QStringLiteral("a"));
    EXPECT_EQ(f.coordinator.learn.trackProgress("en", "qwerty_en").currentGroupIndex, 7);
}

TEST(ProfileService, SynchronousLoadFinishesBeforeReturning)
{
    ServiceFixture f;
    LearnProgress::saveNow(ServiceFixture::marked(QStringLiteral("a"), 2));
    // The second argument asks for the load within the call. Nothing is drained and no events are
    // delivered here, so the checks below see what was done on return; the lift alone still waits
    // for its timer.
    f.service->switchProfile(QStringLiteral("a"), true);
    EXPECT_EQ(f.coordinator.calls().filter(QStringLiteral("handleProfileOpen")).size(), 1);
    EXPECT_EQ(f.coordinator.learn.trackProgress("en", "qwerty_en").currentGroupIndex, 2);
    EXPECT_EQ(f.scheduler.pendingCount(), 1u);
}

TEST(ProfileService, ServiceGoneBeforeItsLoadReturnsDropsTheResult)
{
    ServiceFixture f;
    f.service->switchProfile(QStringLiteral("a"));
    // The load may be waiting, running or done at this point. Whatever it still posts is delivered
    // by the next line and must find no service to act on.
    f.service.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.coordinator.calls().filter(QStringLiteral("applyLearnProfile")).isEmpty());
    EXPECT_EQ(f.scheduler.pendingCount(), 0u);
}

// The user switches profile and quits at once: a load that ends within the
// quit's bound is taken in, so the switch's finishing steps run and the
// learn engine ends on the profile the user chose.
TEST(ProfileService, ASwitchWhoseLoadEndsAsTheAppQuitsFinishes)
{
    ServiceFixture f;
    LearnProgress::saveNow(ServiceFixture::marked(QStringLiteral("a"), 3));
    f.service->switchProfile(QStringLiteral("a"));
    // Ends the load without delivering its result, which is the state a quit would find.
    SerialQueue::named(QStringLiteral("com.tavlo.profile.load")).drain();
    // Takes the finished load in by itself: no events are processed in this test, yet the
    // finishing steps have run afterwards.
    EXPECT_TRUE(Jobs::finishAllForQuit(10'000));
    EXPECT_EQ(f.coordinator.calls().filter(QStringLiteral("applyLearnProfile")),
              QStringList{"applyLearnProfile(a,en,qwerty_en)"});
    EXPECT_EQ(f.coordinator.learn.activeProfileId, QStringLiteral("a"));
    EXPECT_EQ(f.coordinator.learn.trackProgress("en", "qwerty_en").currentGroupIndex, 3);
}

TEST(ProfileService, CreateAndRename)
{
    ServiceFixture f;
    // Fills the list first, so the new profiles are added behind the three existing ones.
    f.service->loadProfiles();
    QSignalSpy changed(f.service.get(), &ProfileService::profilesChanged);
    test::LogCapture log;
    // Removes the announcement that loadProfiles() made, leaving those of the creations.
    f.coordinator.clearCalls();

    // A name of nothing but spaces is empty once trimmed and is replaced by "Profile".
    const Profile blank = f.service->createProfile(QStringLiteral("   "));
    EXPECT_EQ(blank.displayName, QStringLiteral("Profile"));
    // One past the highest sort order in the table, which is the 2 of "b".
    EXPECT_EQ(blank.sortOrder, 3);
    EXPECT_EQ(blank.createdAt, f.clock.nowDate());
    // Creating a profile does not activate it, so there is no time of last use.
    EXPECT_EQ(blank.lastActiveAt, std::nullopt);
    // The text of a UUID without braces: 32 hex digits and 4 hyphens, here in lower case.
    EXPECT_EQ(blank.id.size(), 36);
    EXPECT_EQ(blank.id, blank.id.toLower());
    EXPECT_EQ(f.service->profiles().back(), blank);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.messages(log), QStringList{"created profile " + blank.id});

    const Profile first =
        f.service->createProfile(QStringLiteral("Sam"), QStringLiteral("star"), QStringLiteral("#FF9500"));
    // Trimmed to the same name as the one before. Names may repeat, since the id is what tells
    // profiles apart.
    const Profile second = f.service->createProfile(QStringLiteral(" Sam "));
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(second.displayName, QStringLiteral("Sam"));
    EXPECT_EQ(first.avatarSymbol, QStringLiteral("star"));
    EXPECT_EQ(f.profileIds(), (QStringList{"default", "a", "b", blank.id, first.id, second.id}));
    // Not active until switched to.
    EXPECT_EQ(f.coordinator.history, QStringLiteral("default"));
    EXPECT_EQ(AppSettings::activeProfileId(f.defaults), QStringLiteral("default"));
    // One announcement for each creation and no step of a switch among them.
    EXPECT_EQ(f.coordinator.calls(), QStringList({"[profiles]", "[profiles]", "[profiles]"}));

    changed.clear();
    f.service->renameProfile(QStringLiteral("a"), QStringLiteral("  Anna Lena \n"));
    EXPECT_EQ(f.service->profiles()[1].displayName, QStringLiteral("Anna Lena"));
    EXPECT_EQ(changed.count(), 1);
    // Equal to the name left by trimming above, so there is nothing to announce.
    f.service->renameProfile(QStringLiteral("a"), QStringLiteral("Anna Lena"));
    EXPECT_EQ(changed.count(), 1);

    // A database without the table refuses both; the list stays.
    const std::vector<Profile> before = f.service->profiles();
    // This database was never migrated. The service picks it up at its next request through the
    // fixture's provider.
    f.database = std::make_shared<InMemoryDatabase>(DatabaseManager::configuration());
    EXPECT_THROW(f.service->createProfile(QStringLiteral("Zoe")), DatabaseError);
    EXPECT_THROW(f.service->renameProfile(QStringLiteral("a"), QStringLiteral("Zoe")), DatabaseError);
    // The list still equals the copy, so a write that throws must not leave a change behind in
    // memory.
    EXPECT_EQ(f.service->profiles(), before);
}

// A refusal is told by the return value: no work is started, no coordinator call is made and the
// settings keys stay.
TEST(ProfileService, DeletionRefusals)
{
    struct Case {
        const char* id;
        const char* active;
        bool onlyDefaultLeft;
        QStringList log;
    };
    const Case cases[] = {
        {"default", "a", false, {"deleteProfile: refusing to delete the default profile"}},
        {"a", "a", false, {"deleteProfile: refusing to delete the ACTIVE profile — switch away first"}},
        {"a", "default", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ServiceFixture f;
        // Enough to make the profile active for the service, which asks the coordinator for it.
        f.coordinator.history = QString::fromUtf8(c.active);
        // Leaves "default" as the only row, so the id asked for no longer exists. That case is
        // refused without a message.
        if (c.onlyDefaultLeft)
            f.database->write(
                [](Connection& conn) { conn.execute(QStringLiteral("DELETE FROM profiles WHERE id != 'default'")); });
        f.defaults.setString(QStringLiteral("profile.a.mode"), QStringLiteral("learn"));
        test::LogCapture log;
        EXPECT_FALSE(f.service->deleteProfile(QString::fromUtf8(c.id)));
        EXPECT_EQ(f.messages(log), c.log);
        EXPECT_EQ(f.coordinator.calls(), QStringList());
        EXPECT_TRUE(f.defaults.contains(QStringLiteral("profile.a.mode")));
    }
}

TEST(ProfileService, DeletingAnInactiveProfileRemovesItsDataFileKeysAndRow)
{
    ServiceFixture f;
    // "b" is active: keys are composed with the deleted id, not the active one.
    f.coordinator.history = QStringLiteral("b");
    AppSettings::setActiveProfileId(QStringLiteral("b"), f.defaults);
    // Names of real settings under the deleted profile's prefix.
    const QStringList removed = {"profile.a.mode", "profile.a.selectedTheme", "profile.a.timerTickVolume"};
    // What must not be caught with them: another profile's key, an id that merely starts with the
    // same letter, and keys without a profile. "profile.a.custom" stays too, which shows that keys
    // are removed by the names of known settings and not by everything under the prefix.
    const QStringList kept = {
        "profile.b.mode",  "profile.ab.mode", "mode", "selectedTheme", "hasSeenFirstLaunchOnboarding",
        "profile.a.custom"};
    for (const QString& key : removed + kept)
        f.defaults.setString(key, QStringLiteral("x"));
    LearnProgress::saveNow(ServiceFixture::marked(QStringLiteral("a"), 3));
    const QString file = *LearnProgress::filePath(QStringLiteral("a"));
    ASSERT_TRUE(QFile::exists(file));
    const QUuid s1 = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));
    const QUuid s2 = QUuid::fromString(QStringLiteral("66666666-7777-8888-9999-aaaaaaaaaaaa"));
    // The answer the coordinator will give; each of these ids has to turn up again as a cloud
    // deletion, in this order.
    f.coordinator.deletion.sessionIds = {s1, s2};
    test::LogCapture log;

    // Two layers tell two things apart: the outer one is empty while the callback has not run, and
    // the inner one is empty when it ran without an error.
    std::optional<std::optional<QString>> outcome;
    EXPECT_TRUE(f.service->deleteProfile(QStringLiteral("a"), [&](const auto& error) { outcome = error; }));
    f.finishDeletions();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, std::nullopt) << "finished without an error";
    // The data goes first and on a worker. The leftovers follow only after it succeeded, and the
    // list is announced last.
    EXPECT_EQ(f.coordinator.calls(),
              (QStringList{"deleteProfileData(a) off the GUI thread", "removeReviewPromptProfileKeys(a)",
                           "queueCloudSessionDelete(11111111-2222-3333-4444-555555555555)",
                           "queueCloudSessionDelete(66666666-7777-8888-9999-aaaaaaaaaaaa)", "[profiles]"}));
    EXPECT_FALSE(QFile::exists(file));
    for (const QString& key : removed)
        EXPECT_FALSE(f.defaults.contains(key)) << key.toStdString();
    for (const QString& key : kept)
        EXPECT_TRUE(f.defaults.contains(key)) << key.toStdString();
    EXPECT_EQ(f.profileIds(), (QStringList{"default", "b"}));
    EXPECT_EQ(f.messages(log), QStringList{"deleted profile a (2 sessions)"});

    // An id without a row, with two profiles left: nothing to remove.
    f.coordinator.deletion = {};
    log.clear();
    // "default" and "b" remain, so the rule about the last profile does not apply and the deletion
    // of an unknown id simply ends with 0 sessions. The callback is optional.
    EXPECT_TRUE(f.service->deleteProfile(QStringLiteral("ghost")));
    f.finishDeletions();
    EXPECT_EQ(f.messages(log), QStringList{"deleted profile ghost (0 sessions)"});
}

TEST(ProfileService, DeletionFailures)
{
    // The history could not be deleted: nothing else goes, the row stays,
    // and the caller learns why.
    {
        ServiceFixture f;
        f.defaults.setString(QStringLiteral("profile.a.mode"), QStringLiteral("learn"));
        LearnProgress::saveNow(ServiceFixture::marked(QStringLiteral("a"), 3));
        // The coordinator then answers with a failure and does not touch the row.
        f.coordinator.deletion.failed = true;
        std::optional<QString> error;
        // True says only that the deletion was started; how it ended arrives through the callback.
        EXPECT_TRUE(f.service->deleteProfile(QStringLiteral("a"), [&](const auto& e) { error = e; }));
        f.finishDeletions();
        EXPECT_EQ(error, QStringLiteral("the profile's history could not be deleted"));
        // This single call shows that the clean-up, the cloud deletions and the announcement all
        // depend on the data having gone.
        EXPECT_EQ(f.coordinator.calls(), QStringList{"deleteProfileData(a) off the GUI thread"});
        EXPECT_TRUE(QFile::exists(*LearnProgress::filePath(QStringLiteral("a"))));
        EXPECT_TRUE(f.defaults.contains(QStringLiteral("profile.a.mode")));
        EXPECT_TRUE(f.store().exists(QStringLiteral("a")));
        EXPECT_TRUE(f.service->profilesBeingDeleted().isEmpty()) << "it can be tried again";
    }
    // The row could not be deleted: neither was the history, in the same
    // transaction, and nothing else goes either.
    {
        ServiceFixture f;
        f.defaults.setString(QStringLiteral("profile.a.mode"), QStringLiteral("learn"));
        // Makes the row's delete throw inside the coordinator, which reports it as a failed
        // history. That is why the same message is expected as above.
        f.database->write([](Connection& c) {
            c.execute(QStringLiteral("CREATE TRIGGER keepProfiles BEFORE DELETE ON profiles "
                                     "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
        });
        std::optional<QString> error;
        EXPECT_TRUE(f.service->deleteProfile(QStringLiteral("a"), [&](const auto& e) { error = e; }));
        f.finishDeletions();
        EXPECT_EQ(error, QStringLiteral("the profile's history could not be deleted"));
        EXPECT_TRUE(f.defaults.contains(QStringLiteral("profile.a.mode")));
        EXPECT_EQ(f.coordinator.calls(), QStringList{"deleteProfileData(a) off the GUI thread"});
        EXPECT_TRUE(f.store().exists(QStringLiteral("a")));
    }
}

// Loading marks the active profile as used now, without going through a switch.
TEST(ProfileService, LoadProfilesStampsTheActiveProfile)
{
    ServiceFixture f;
    f.coordinator.history = QStringLiteral("b");
    AppSettings::setActiveProfileId(QStringLiteral("b"), f.defaults);
    // Moves away from the time at which the fixture's profiles were made, so the stamp can only be
    // a new one.
    f.clock.advance(60);
    test::LogCapture log;
    f.service->loadProfiles();
    EXPECT_EQ(f.profileIds(), (QStringList{"default", "a", "b"}));
    EXPECT_EQ(f.service->profiles()[2].lastActiveAt, f.clock.nowDate());
    // The announcement alone: no owner is re-pointed when the active profile exists.
    EXPECT_EQ(f.coordinator.calls(), QStringList{"[profiles]"});
    EXPECT_TRUE(f.messages(log).isEmpty());
}

TEST(ProfileService, MissingActiveProfileAtStartUpSwitchesFullyToDefault)
{
    ServiceFixture f;
    // The history, the custom texts and the settings all name a profile that has no row, and all
    // three have to be brought back.
    f.coordinator.history = QStringLiteral("gone");
    f.coordinator.customTextProfile = QStringLiteral("gone");
    AppSettings::setActiveProfileId(QStringLiteral("gone"), f.defaults);
    test::LogCapture log;
    // Goes through the whole switch and not just a change of id, so the session is cancelled and
    // the default profile's progress is loaded and applied.
    f.service->loadProfiles();
    f.settle();

    const QStringList calls = f.coordinator.calls();
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.first(), QStringLiteral("cancelSession"));
    EXPECT_TRUE(calls.contains(QStringLiteral("setCustomTextProfileId(default) settings=default")));
    EXPECT_EQ(calls.filter(QStringLiteral("applyLearnProfile")),
              QStringList{"applyLearnProfile(default,en,qwerty_en)"});
    EXPECT_EQ(f.coordinator.history, QStringLiteral("default"));
    EXPECT_EQ(AppSettings::activeProfileId(f.defaults), QStringLiteral("default"));
    // The order shows that the missing profile is noticed first and the switch follows from it.
    EXPECT_EQ(f.messages(log),
              (QStringList{"active profile gone missing — reverting to default", "switched to profile default"}));
    EXPECT_EQ(f.service->profiles().front().lastActiveAt, f.clock.nowDate());
}

TEST(ProfileService, StartUpWithoutAnyProfilesTableFallsBackToDefaultInPlace)
{
    ServiceFixture f;
    // Has no profiles table, so not even "default" can be found and the switch itself is refused.
    f.database = std::make_shared<InMemoryDatabase>(DatabaseManager::configuration());
    f.coordinator.history = QStringLiteral("gone");
    AppSettings::setActiveProfileId(QStringLiteral("gone"), f.defaults);
    test::LogCapture log;
    f.service->loadProfiles();
    f.settle();
    // Only the history is re-pointed through the coordinator and the settings follow; no load is
    // started and no session is cancelled.
    EXPECT_EQ(f.coordinator.calls(), QStringList{"setHistoryProfileId(default)"});
    EXPECT_EQ(AppSettings::activeProfileId(f.defaults), QStringLiteral("default"));
    EXPECT_TRUE(f.service->profiles().empty());
    EXPECT_EQ(f.messages(log), (QStringList{"active profile gone missing — reverting to default",
                                            "switchProfile: unknown profile default"}));
}

// A profile with a long history takes seconds to delete: the window never
// waits for it, and nothing reaches the profile meanwhile.
TEST(ProfileDeleteOffGui, TheHistoryGoesOnTheDatabaseQueueAndTheProfileAfterIt)
{
    ServiceFixture f;
    f.service->loadProfiles();
    f.coordinator.clearCalls();
    const QUuid s1 = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));
    f.coordinator.deletion.sessionIds = {s1};
    f.defaults.setString(QStringLiteral("profile.a.mode"), QStringLiteral("learn"));

    // The result reaches the service only when events are delivered, so the checks up to
    // finishDeletions() hold however quickly the worker is done.
    EXPECT_TRUE(f.service->deleteProfile(QStringLiteral("a")));
    EXPECT_EQ(f.profileIds(), (QStringList{"default", "a", "b"})) << "listed until its history is gone";
    EXPECT_TRUE(f.defaults.contains(QStringLiteral("profile.a.mode")));
    // Asked to load within the call, so a switch that was wrongly accepted would show in the
    // history id at once.
    f.service->switchProfile(QStringLiteral("a"), true);
    EXPECT_EQ(f.coordinator.history, QStringLiteral("default")) << "a profile being deleted is never switched to";
    EXPECT_FALSE(f.service->deleteProfile(QStringLiteral("a"))) << "one deletion at a time";

    f.finishDeletions();
    // One deletion in the log confirms that the second request added no work, and no step of the
    // refused switch appears.
    EXPECT_EQ(f.coordinator.calls(),
              (QStringList{"deleteProfileData(a) off the GUI thread", "removeReviewPromptProfileKeys(a)",
                           "queueCloudSessionDelete(11111111-2222-3333-4444-555555555555)", "[profiles]"}));
    EXPECT_EQ(f.profileIds(), (QStringList{"default", "b"}));
    EXPECT_FALSE(f.defaults.contains(QStringLiteral("profile.a.mode")));
}

// The service goes (the app quits) while the history is being deleted: the
// deletion still ends with the profile removed, never half done.
TEST(ProfileDeleteOffGui, AServiceDestroyedMeanwhileFinishesTheDeletion)
{
    ServiceFixture f;
    EXPECT_TRUE(f.service->deleteProfile(QStringLiteral("a")));
    // The deletion may still be waiting or running. The coordinator, the settings and the database
    // belong to the fixture and outlive the service, so the rest of the work has something to act
    // on.
    f.service.reset();
    f.finishDeletions();
    EXPECT_FALSE(f.store().exists(QStringLiteral("a")));
    // This step belongs to the clean-up after the data is gone, so it shows that the deletion went
    // on to its second half without the service.
    EXPECT_TRUE(f.coordinator.calls().contains(QStringLiteral("removeReviewPromptProfileKeys(a)")));
}
