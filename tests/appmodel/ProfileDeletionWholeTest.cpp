// A profile's deletion is one unit: after the quit and the next launch the
// profile is either gone with its history, its learn progress and its
// settings, or still listed with all of them; never listed with its history
// gone. The history store, the profile list and the service are the real
// ones, over one database that outlives the "process".
#include "ProfileTestSupport.h"

#include "appmodel/AppViewModel.h"
#include "appmodel/ProfileService.h"
#include "db/DatabaseHealth.h"
#include "db/DbTestSupport.h"
#include "engine/StoreProfileCoordinator.h"
#include "platform/Jobs.h"
#include "platform/Scheduler.h"
#include "settings/ThemeManager.h"

#include <QCoreApplication>
#include <QFile>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace tavlo::test {
namespace {

// The settings key "profile.b.mode" in the test spells out this same id, so the two must change
// together.
const QString kGoing = QStringLiteral("b");

// What outlives one launch: the database, the user defaults and the files.
struct Computer {
    ManualClock clock{1'700'000'000.0};
    // Built from the clock, which therefore has to be declared before it.
    std::shared_ptr<InMemoryDatabase> database = migratedDatabase(clock);
    UserDefaults defaults;
    DatabaseHealth health{defaults};
    // The next database handle asked for off the GUI thread waits inside
    // its worker until released.
    std::atomic<bool> holdNextWrite{false};
    std::promise<void> entered;
    std::promise<void> release;
    // Taken from the promise above, so it must come after it in the declaration order.
    std::shared_future<void> released = release.get_future().share();

    qint64 count(const QString& sql, const StatementArguments& arguments = {})
    {
        // COUNT(*) returns a row even when nothing matches, so there is a value to dereference for
        // the queries used here.
        return database->read([&](Connection& c) { return c.fetchValue(sql, arguments)->toInteger(); });
    }
};

// One launch of the app on the computer.
struct Launch {
    // Builds the chain from the bottom up: history store, the coordinator over it, the service
    // over both. Loading the profiles comes last, as at a real start.
    explicit Launch(Computer& computer) : computer(computer)
    {
        SessionStore::Dependencies d;
        d.dbProvider = [&computer]() -> std::shared_ptr<DatabaseWriter> {
            // exchange(false) lets a single request through to the wait; a second set_value() on
            // the same promise would throw. The GUI thread is never held, since it is the one that
            // has to release the worker.
            if (!isGuiThread() && computer.holdNextWrite.exchange(false)) {
                computer.entered.set_value();
                computer.released.wait();
            }
            return computer.database;
        };
        d.clock = &computer.clock;
        d.health = &computer.health;
        history = std::make_shared<SessionStore>(std::move(d));
        coordinator = std::make_unique<StoreProfileCoordinator>(*history);
        service = std::make_unique<ProfileService>(
            *coordinator, ProfileStore([&computer] { return computer.database; }, computer.clock), settings, themes,
            scheduler);
        service->loadProfiles();
    }

    bool lists(const QString& id) const
    {
        return std::any_of(service->profiles().cbegin(), service->profiles().cend(),
                           [&id](const Profile& p) { return p.id == id; });
    }

    // Declared first because the scheduler, settings and themes below are initialised from it.
    // Destruction runs in reverse, so the service goes before the coordinator and the history it
    // uses.
    Computer& computer;
    ManualScheduler scheduler{computer.clock};
    AppViewModel settings{computer.defaults};
    ThemeManager themes{computer.defaults};
    std::shared_ptr<SessionStore> history;
    std::unique_ptr<StoreProfileCoordinator> coordinator;
    std::unique_ptr<ProfileService> service;
};

}  // namespace

// Each row runs one launch, interrupts or refuses its deletion in a different way, then opens a
// second launch on the same Computer and looks at every place where the profile had left
// something.
TEST(ProfileDeletionWhole, AfterTheQuitAndTheNextLaunchTheProfileIsGoneWholeOrKeptWhole)
{
    enum class Way { workerPastTheBound, noWorkerBeforeTheQuit, rowRefused };
    struct Case {
        const char* name;
        Way way;
        bool gone;
    };
    const Case cases[] = {
        {"a worker still deletes the history when the quit's bound passes", Way::workerPastTheBound, true},
        {"no worker took the deletion before the quit", Way::noWorkerBeforeTheQuit, true},
        {"the database refuses to delete the profile's row", Way::rowRefused, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Computer computer;
        std::thread worker;
        // Work that was handed over but not started in the first launch.
        std::vector<std::function<void()>> untaken;
        {
            Launch first(computer);
            // Goes straight into the database after the service has loaded its list.
            ProfileStore([&computer] { return computer.database; }, computer.clock)
                .insert(makeProfile(kGoing, 9, computer.clock.nowDate(), QStringLiteral("Ben")));
            // Three sessions, at 0, 600 and 1200 seconds before now. The one saved below without a
            // profile id lands under "default" and has to survive each row.
            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE(first.history->saveSession(resultAt(computer.clock.nowDate().addSecs(-600 * i)), kGoing));
            ASSERT_TRUE(first.history->saveSession(resultAt(computer.clock.nowDate())));
            computer.defaults.setString(QStringLiteral("profile.b.mode"), QStringLiteral("learn"));
            LearnProgress::saveNow(LearnProgress::defaultProgress(kGoing));
            ASSERT_TRUE(QFile::exists(*LearnProgress::filePath(kGoing)));
            if (c.way == Way::rowRefused) {
                // The trigger aborts the delete of a profile's row. That error undoes the
                // transaction it happens in, which is how the three sessions come to be kept.
                computer.database->write([](Connection& conn) {
                    conn.execute(QStringLiteral("CREATE TRIGGER keepProfiles BEFORE DELETE ON profiles "
                                                "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
                });
            }
            // Replaces the place where the service runs a deletion, so the row decides whether the
            // work is shelved or given to a thread.
            first.service->setDeletionRunner([&](std::function<void()> work) {
                if (c.way == Way::noWorkerBeforeTheQuit) {
                    untaken.push_back(std::move(work));
                    return;
                }
                // Set before the thread starts, so that the worker's first request for the
                // database already meets it.
                computer.holdNextWrite = c.way == Way::workerPastTheBound;
                worker = std::thread(std::move(work));
            });
            ASSERT_TRUE(first.service->deleteProfile(kGoing));
            // Goes on only when the worker is inside its request, so the quit below really
            // overlaps a running deletion.
            if (c.way == Way::workerPastTheBound)
                computer.entered.get_future().wait();
            // Here the refusal is to be known before the quit: the worker ends first, then its
            // posted result is delivered.
            if (c.way == Way::rowRefused) {
                worker.join();
                QCoreApplication::sendPostedEvents();
            }

            // A bound of 0 gives the held worker no time to finish.
            Jobs::finishAllForQuit(0);
            // The process waits for the database's work before it ends.
            if (worker.joinable()) {
                // Reached only with the held worker: the refused one was joined above and the
                // shelved one has no thread.
                computer.release.set_value();
                worker.join();
            }
            // Delivers what the worker posted while the first launch still exists.
            QCoreApplication::sendPostedEvents();
        }
        // Runs the shelved work after its launch is gone. It must not disturb the outcome: there
        // are still three tombstones, not six.
        for (const std::function<void()>& work : untaken)
            work();

        // Knows nothing but the database, the defaults and the files, so what it lists is what
        // outlived the quit.
        Launch next(computer);
        const QString sessions = QStringLiteral("SELECT COUNT(*) FROM sessions WHERE profileId = ?");
        EXPECT_EQ(next.lists(kGoing), !c.gone) << "listed after the next launch";
        EXPECT_EQ(computer.count(sessions, {kGoing}), c.gone ? 0 : 3) << "its history";
        EXPECT_EQ(computer.count(QStringLiteral("SELECT COUNT(*) FROM session_tombstones")), c.gone ? 3 : 0)
            << "the tombstones that tell the other computers";
        EXPECT_EQ(computer.count(sessions, {QStringLiteral("default")}), 1) << "another profile's history";
        EXPECT_EQ(QFile::exists(*LearnProgress::filePath(kGoing)), !c.gone) << "its learn progress";
        EXPECT_EQ(computer.defaults.contains(QStringLiteral("profile.b.mode")), !c.gone) << "its settings";
        // No mark of an unfinished deletion may be left over, whichever way it ended.
        EXPECT_TRUE(next.service->profilesBeingDeleted().isEmpty());
    }
}

}  // namespace tavlo::test
