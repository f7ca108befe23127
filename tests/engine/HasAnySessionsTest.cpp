#include "RouterFixture.h"

#include "db/ForwardingWriter.h"
#include "db/SessionStore.h"

#include <gtest/gtest.h>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Holds the first read after `arm()` once it has read, until `release()`.
class HeldReadDatabase final : public ForwardingWriter {
public:
    using ForwardingWriter::ForwardingWriter;
    void arm()
    {
        std::lock_guard lock(mutex_);
        armed_ = true;
        holding_ = false;
        released_ = false;
    }
    void waitUntilHolding()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return holding_; });
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

protected:
    void runRead(const Body& body) override
    {
        ForwardingWriter::runRead(body);
        std::unique_lock lock(mutex_);
        if (!armed_)
            return;
        armed_ = false;
        holding_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    bool holding_ = false;
    bool released_ = false;
};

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

    std::shared_ptr<HeldReadDatabase> held = std::make_shared<HeldReadDatabase>(database);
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

        held->arm();
        const size_t slow = tasks.size();
        coordinator->refreshHasAnySessions();
        std::thread worker([&] { tasks.runOnWorker(slow); });
        held->waitUntilHolding();  // the first profile's answer is read

        store().setProfileId(c.second);
        const size_t quick = tasks.size();
        coordinator->refreshHasAnySessions();
        tasks.complete(quick);
        EXPECT_EQ(app().hasAnySessions(), c.secondHasSessions) << "the newer read landed";

        held->release();
        worker.join();
        tasks.deliver();
        EXPECT_EQ(app().hasAnySessions(), c.secondHasSessions) << "the first profile's answer landed last";
    }
}

}  // namespace
