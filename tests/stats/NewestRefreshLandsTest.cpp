// The statistics window over a real history: a refresh asked while the one
// before still reads its rows (a second session ended, a deletion, a
// profile switch) must land, so the newest session shows in the Practice tab
// and All History without opening the window again.
#include "WindowFixture.h"

#include <atomic>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace tavlo;
using namespace tavlo::test;

namespace {

const QString kSecondProfile = QStringLiteral("second");

// The window with one refresh's reads held inside the database: the read
// waits, on its worker, until the test lets it return.
struct WindowWithAHeldRead {
    std::atomic<bool> holdNextRead{false};
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    WindowFixture f{nullptr, 0, [this](SessionStore::Dependencies& d) {
                        auto inner = d.dbProvider;
                        d.dbProvider = [this, inner] {
                            if (holdNextRead.exchange(false)) {
                                entered.set_value();
                                released.wait();
                            }
                            return inner();
                        };
                    }};
    std::thread reading;
    QList<QUuid> older;

    WindowWithAHeldRead()
    {
        f.s.db->write([&](Connection& c) { f.s.store->ensureProfileRow(c, kSecondProfile); });
        for (int day = 1; day <= 3; ++day)
            older.append(f.save(practiceAt(berlinTime(2025, 5, day, 9), 40 + day)));
        f.s.seal();
        f.load();
    }
    ~WindowWithAHeldRead()
    {
        if (reading.joinable()) {
            release.set_value();
            reading.join();
        }
    }

    // Runs the refresh's job `job` on a worker until it is inside its reads.
    void holdWhileReading(size_t job)
    {
        holdNextRead = true;
        reading = f.tasks.startOnWorker(job);
        entered.get_future().wait();
    }
    // Its reads return, and what it sends to the GUI thread arrives.
    void letTheReadReturn()
    {
        release.set_value();
        reading.join();
        HeldTasks::deliver();
    }

    // Where the window shows a session: "list" (All History) and "practice".
    QString whereShown(const QUuid& id) const
    {
        QStringList where;
        if (idsOf(f.list().sessions()).contains(id))
            where << QStringLiteral("list");
        if (idsOf(f.model->practice().practiceSessions()).contains(id))
            where << QStringLiteral("practice");
        return where.join(u',');
    }
};

}  // namespace

TEST(NewestRefreshLands, ARefreshAskedWhileTheOneBeforeStillReadsLands)
{
    struct Case {
        const char* name;
        // While the first refresh reads: what the user does. Returns the
        // session the newest refresh must show.
        std::function<QUuid(WindowWithAHeldRead&)> meanwhile;
        // Shown once all is in: the sessions of the window's profile, and
        // those that must be gone.
        qint64 total;
        std::function<QList<QUuid>(WindowWithAHeldRead&)> gone;
    };
    const Case cases[] = {
        {"a second session ends and its refresh is asked",
         [](WindowWithAHeldRead& w) {
             const QUuid second = w.f.save(practiceAt(berlinTime(2025, 5, 31, 10), 70));
             w.f.refresh();
             return second;
         },
         5, [](WindowWithAHeldRead&) { return QList<QUuid>{}; }},
        {"the user deletes an older session",
         [](WindowWithAHeldRead& w) {
             w.f.model->deleteSession(w.older.at(0), *w.f.s.store);
             // The deletion is in; the refresh it asked for reads after it.
             w.f.tasks.complete(w.f.tasks.size() - 1);
             return QUuid();
         },
         3, [](WindowWithAHeldRead& w) { return QList<QUuid>{w.older.at(0)}; }},
        {"the user switches profile, the window loads it, and a session ends there",
         [](WindowWithAHeldRead& w) {
             w.f.s.store->setProfileId(kSecondProfile);
             w.f.model->setIsLoaded(false);
             w.f.load();
             const QUuid there = w.f.save(practiceAt(berlinTime(2025, 5, 31, 10), 70));
             w.f.refresh();
             return there;
         },
         1, [](WindowWithAHeldRead& w) { return w.older; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowWithAHeldRead w;
        // A session ends; the window's refresh starts reading.
        const QUuid first = w.f.save(practiceAt(berlinTime(2025, 5, 31, 9), 60));
        const std::optional<size_t> refresh = w.f.refresh();
        ASSERT_TRUE(refresh);
        w.holdWhileReading(*refresh);

        const QUuid newest = c.meanwhile(w);
        w.letTheReadReturn();
        w.f.tasks.completeAll();

        const bool switched = w.f.s.store->profileId() == kSecondProfile;
        EXPECT_EQ(w.whereShown(first), switched ? QString() : QStringLiteral("list,practice"))
            << "the first new session";
        if (!newest.isNull()) {
            EXPECT_EQ(w.whereShown(newest), QStringLiteral("list,practice")) << "the newest session";
        }
        for (const QUuid& id : c.gone(w))
            EXPECT_EQ(w.whereShown(id), QString()) << "a session that is not the shown profile's, or deleted";
        EXPECT_EQ(w.f.model->allHistory().totalSessionCount(), c.total);
        EXPECT_EQ(w.f.model->practice().practiceSessions().size(), c.total);
        EXPECT_TRUE(w.f.list().listSource().isSettled()) << "nothing writes the list any more";
    }
}

// The window's load read the history just before a session ended; the
// refresh asked for that session must land after the load, not be overtaken
// by it.
TEST(NewestRefreshLands, ARefreshAskedWhileTheWindowsLoadIsOnItsWayLands)
{
    WindowWithAHeldRead w;
    w.f.model->setIsLoaded(false);
    const size_t load = w.f.tasks.size();
    w.f.startLoad();
    ASSERT_EQ(w.f.tasks.size(), load + 1);
    w.f.tasks.runOnWorker(load);

    const QUuid typed = w.f.save(practiceAt(berlinTime(2025, 5, 31, 9), 60));
    w.f.refresh();
    HeldTasks::deliver();
    w.f.tasks.completeAll();

    EXPECT_EQ(w.whereShown(typed), QStringLiteral("list,practice"));
    EXPECT_EQ(w.f.model->allHistory().totalSessionCount(), 4);
    EXPECT_TRUE(w.f.model->isLoaded());
}
