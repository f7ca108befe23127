#include "RouterFixture.h"

#include "db/ForwardingWriter.h"
#include "db/SessionStore.h"

#include <gtest/gtest.h>
#include <atomic>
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
        std::atomic<bool> holdNextRead{true};
        TestGate readHeld, readReleased;
        held->afterRead = [&] {
            if (!holdNextRead.exchange(false))
                return;
            readHeld.open();
            readReleased.wait();
        };
        const size_t slow = tasks.size();
        coordinator->refreshHasAnySessions();
        std::thread worker([&] { tasks.runOnWorker(slow); });
        EXPECT_TRUE(readHeld.wait());

        store().setProfileId(c.second);
        const size_t quick = tasks.size();
        coordinator->refreshHasAnySessions();
        tasks.complete(quick);
        EXPECT_EQ(app().hasAnySessions(), c.secondHasSessions) << "the newer read landed";

        readReleased.open();
        worker.join();
        held->afterRead = {};
        tasks.deliver();
        EXPECT_EQ(app().hasAnySessions(), c.secondHasSessions) << "the first profile's answer landed last";
    }
}

}  // namespace
