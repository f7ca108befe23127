// A change the user asked for (a finished session, its deletion) is made
// whatever comes right after it: the window's coordinator going, a profile
// switch, the quit. The save and the deletion are held on the fixture's
// runner; nothing runs them until the step says.
#include "RouterFixture.h"
#include "SetupFixture.h"

#include "appmodel/ProfileService.h"
#include "db/StatisticsStore.h"
#include "platform/Jobs.h"
#include "settings/SettingDeclarations.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

class UserWritesRunToEnd : public RouterFixture {
protected:
    UserWritesRunToEnd() { app().setMode(AppMode::practice); }

    qint64 rows(const QUuid& id) { return count(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE id = ?"), {id}); }
    qint64 tombstones(const QUuid& id)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM session_tombstones WHERE id = ?"), {id});
    }
    // The log's lines that say this session was saved.
    qsizetype savedLines(const QUuid& id) const
    {
        return linesStartingWith(QStringLiteral("[DB] Session saved id=")
                                 + id.toString(QUuid::WithoutBraces).toUpper().left(8))
            .size();
    }
};

enum class Then {
    coordinatorGoes,
    quit,
    profileSwitchThenQuit,
    profileSwitchThenCoordinatorGoes,
    savedThenCoordinatorGoes
};

TEST_F(UserWritesRunToEnd, AFinishedSessionIsStoredWhateverComesRightAfter)
{
    struct Case {
        const char* what;
        Then then;
    };
    const Case cases[] = {
        {"the window's coordinator goes before a worker took the save", Then::coordinatorGoes},
        {"the app quits before a worker took the save", Then::quit},
        {"a profile switch, then the quit", Then::profileSwitchThenQuit},
        {"a profile switch, then the coordinator goes", Then::profileSwitchThenCoordinatorGoes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!coordinator)
            makeLifecycle();
        app().setMode(AppMode::practice);
        finishPractice(30, 100);
        const SessionResult result = results().result();
        const QString sessionsFolder = coordinator->statisticsStore().sessionsURL();
        ASSERT_EQ(lifecycle().pendingSaves(), QSet<QUuid>{result.id});

        if (c.then == Then::profileSwitchThenQuit || c.then == Then::profileSwitchThenCoordinatorGoes)
            coordinator->sessionStore().setProfileId(QStringLiteral("second"));
        if (c.then == Then::quit || c.then == Then::profileSwitchThenQuit) {
            Jobs::finishAllForQuit(0);
            EXPECT_EQ(rows(result.id), 1) << "the quit made the save no worker had taken";
        } else {
            coordinator.reset();
            deliverQueued();
        }
        // What the runner still holds runs now; nothing is saved twice.
        tasks.completeAll();
        deliverQueued();

        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE id = ? AND profileId = 'default' "
                                       "AND wpm = 40"),
                        {result.id}),
                  1)
            << "the finished session was lost";
        EXPECT_EQ(savedLines(result.id), 1);
        EXPECT_TRUE(
            QDir(sessionsFolder).exists(result.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".tvl")));
        coordinator.reset();
        deliverQueued();
    }
}

// Deleted from the results screen right after the finish, then the quit or
// the window's coordinator going (before the save, or once it is in and the
// deletion is handed over): the row is written and deleted, with the
// tombstone that tells the other computers, never left behind.
TEST_F(UserWritesRunToEnd, AResultDeletedRightAfterTheFinishStaysDeleted)
{
    defaults.setBool(QStringLiteral("skipDeleteResultConfirmation"), true);
    struct Case {
        const char* what;
        Then then;
    };
    const Case cases[] = {
        {"the quit", Then::quit},
        {"the coordinator goes before the save", Then::coordinatorGoes},
        {"the coordinator goes once the save is in", Then::savedThenCoordinatorGoes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!coordinator)
            makeLifecycle();
        app().setMode(AppMode::practice);
        finishPractice(15, 12);
        const QUuid id = results().result().id;
        ASSERT_TRUE(router().handleDeleteOnResults());

        if (c.then == Then::quit) {
            Jobs::finishAllForQuit(0);
        } else {
            if (c.then == Then::savedThenCoordinatorGoes) {
                // The work handed over so far (the save among it) runs; the
                // statistics' deletion it lets start is held.
                const size_t handed = tasks.size();
                tasks.completeFirst(handed);
                deliverQueued();
                ASSERT_EQ(rows(id), 1) << "the save is in";
                ASSERT_GT(tasks.size(), handed) << "the deletion is handed over";
            }
            coordinator.reset();
            deliverQueued();
        }
        tasks.completeAll();
        deliverQueued();
        tasks.completeAll();
        deliverQueued();
        EXPECT_EQ(rows(id), 0) << "the deleted result is back";
        EXPECT_EQ(tombstones(id), 1) << "the deletion was not made";
        coordinator.reset();
        deliverQueued();
    }
}

// A session finished under a profile, then at once a switch to another and
// the first one's deletion: the deletion waits for the session's save, so
// the session goes with its profile, with the tombstone that tells the
// other computers, and its save neither fails nor outlives the profile.
class UserWritesRunToEndAcrossProfiles : public SetupFixture {};

TEST_F(UserWritesRunToEndAcrossProfiles, AProfileDeletedWhileItsLastSessionIsSavedTakesTheSessionAlong)
{
    makeSettled(AppMode::practice);
    ProfileService& profiles = *coordinator->profileService();
    std::vector<std::function<void()>> deletions;
    profiles.setDeletionRunner([&deletions](std::function<void()> work) { deletions.push_back(std::move(work)); });
    const Profile second = profiles.createProfile(QStringLiteral("Second"));
    Setting::set(Setting::hasAppliedFirstLaunchDefaults, true, defaults, second.id);
    profiles.switchProfile(second.id, true);
    runLearnReads();
    tasks.completeAll();
    deliverQueued();

    app().setMode(AppMode::practice);
    useText(QStringLiteral("hello world "));
    finishPractice(30, 100);
    const QUuid id = results().result().id;
    ASSERT_EQ(lifecycle().pendingSaves(), QSet<QUuid>{id});
    profiles.switchProfile(QStringLiteral("default"), true);
    std::optional<QString> deletionError = QStringLiteral("not finished");
    ASSERT_TRUE(profiles.deleteProfile(second.id, [&](const std::optional<QString>& error) { deletionError = error; }));

    // Whatever is handed over first runs first.
    for (int round = 0; round < 10 && (!deletions.empty() || !lifecycle().pendingSaves().isEmpty()); ++round) {
        std::vector<std::function<void()>> now;
        now.swap(deletions);
        for (const std::function<void()>& work : now)
            work();
        deliverQueued();
        tasks.completeAll();
        deliverQueued();
    }
    runLearnReads();

    EXPECT_EQ(deletionError, std::nullopt);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE id = ?"), {id}), 0)
        << "the session outlived its profile";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM session_tombstones WHERE id = ?"), {id}), 1)
        << "the session went without the tombstone that tells the other computers";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM profiles WHERE id = ?"), {second.id}), 0);
    EXPECT_TRUE(linesStartingWith(QStringLiteral("[DB] Session save FAILED")).isEmpty());
}

}  // namespace
