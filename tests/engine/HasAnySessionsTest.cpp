#include "RouterFixture.h"

#include "db/ForwardingWriter.h"
#include "db/SessionStore.h"

#include <gtest/gtest.h>
#include <thread>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// The coordinator's reads go through a database that can hold one of them.
class HasAnySessionsStaysCurrent : public LifecycleFixture {
protected:
    HasAnySessionsStaysCurrent()
    {
        make([this](SessionCoordinatorServices& s) {
            useDoubles(s);
            s.dbProvider = [db = held]() -> std::shared_ptr<DatabaseWriter> { return db; };
        });
    }
    SessionStore& store() { return coordinator->sessionStore(); }

    std::shared_ptr<SteppedWriter> held = std::make_shared<SteppedWriter>(database);
};

TEST_F(HasAnySessionsStaysCurrent, AnOlderProfilesAnswerLandingLastIsDropped)
{
    database->write([](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO profiles (id, displayName, sortOrder, createdAt) "
                                 "VALUES ('other', 'Other', 1, '2024-01-01 00:00:00.000')"));
    });
    storeLearnSession(store(), 1, 30, 95);  // the default profile's; the other has none
    struct Case {
        const char* name;
        QString first;
        QString second;
        bool secondHasSessions;
    };
    const Case cases[] = {
        {"to a profile without sessions", QStringLiteral("default"), QStringLiteral("other"), false},
        {"to a profile with sessions", QStringLiteral("other"), QStringLiteral("default"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store().setProfileId(c.first);
        app().setHasAnySessions(!c.secondHasSessions);

        // The first read is held once it has read the first profile's answer.
        HeldRead heldRead;
        heldRead.install(*held);
        const size_t slow = tasks.size();
        coordinator->refreshHasAnySessions();
        std::thread worker([&] { tasks.runOnWorker(slow); });
        EXPECT_TRUE(heldRead.held.wait());

        store().setProfileId(c.second);
        const size_t quick = tasks.size();
        coordinator->refreshHasAnySessions();
        tasks.complete(quick);
        EXPECT_EQ(app().hasAnySessions(), c.secondHasSessions) << "the newer read landed";

        heldRead.released.open();
        worker.join();
        held->afterRead = {};
        tasks.deliver();
        EXPECT_EQ(app().hasAnySessions(), c.secondHasSessions) << "the first profile's answer landed last";
    }
}

// The first session of a profile turns the Statistics button and menu item
// on; no read of the history asked for around it turns them off again.
class HasAnySessionsAfterFirst : public HasAnySessionsStaysCurrent {
protected:
    HasAnySessionsAfterFirst()
    {
        lifecycle().installCallbacks();
        useText(QStringLiteral("hello world "));
    }
};

TEST_F(HasAnySessionsAfterFirst, AReadBegunBeforeTheFirstSessionLandsAfterIt)
{
    app().setHasAnySessions(false);  // a new profile
    HeldRead heldRead;
    heldRead.install(*held);
    // The statistics closed: the read finds no session and is held there.
    const size_t early = tasks.size();
    coordinator->refreshHasAnySessions();
    std::thread worker([&] { tasks.runOnWorker(early); });
    EXPECT_TRUE(heldRead.held.wait());

    finishPractice(15, 50);
    EXPECT_TRUE(app().hasAnySessions()) << "on at the session's end";

    heldRead.released.open();
    worker.join();
    held->afterRead = {};
    tasks.deliver();
    EXPECT_TRUE(app().hasAnySessions()) << "the read from before the session landed last";
    tasks.completeAll();
    EXPECT_TRUE(app().hasAnySessions()) << "once the row is in";
}

TEST_F(HasAnySessionsAfterFirst, AReadBegunWhileTheFirstSessionIsStillBeingSaved)
{
    app().setHasAnySessions(false);
    finishPractice(15, 50);
    ASSERT_EQ(lifecycle().pendingSaves().size(), 1);
    ASSERT_TRUE(app().hasAnySessions());

    // The history changed meanwhile (a sync); whatever read that starts runs
    // ahead of the save.
    const size_t before = tasks.size();
    coordinator->refreshHasAnySessions();
    for (size_t i = before; i < tasks.size(); ++i)
        tasks.complete(i);
    EXPECT_TRUE(app().hasAnySessions()) << "a read that could not see the row yet";
    tasks.completeAll();
    EXPECT_TRUE(app().hasAnySessions());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE cancelled = 0")), 1);

    // After a relaunch the set-up's read finds it.
    coordinator.reset();
    deliverQueued();
    make([this](SessionCoordinatorServices& s) {
        useDoubles(s);
        s.dbProvider = [db = held]() -> std::shared_ptr<DatabaseWriter> { return db; };
    });
    app().setHasAnySessions(false);
    coordinator->refreshHasAnySessions();
    tasks.completeAll();
    EXPECT_TRUE(app().hasAnySessions()) << "after a relaunch";
}

}  // namespace
