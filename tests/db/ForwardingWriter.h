#pragma once

#include "db/DatabaseWriter.h"
#include "support/WorkClock.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace tavlo::test {

// Forwards everything to a real pool, so a test can wrap one step.
class ForwardingWriter : public DatabaseWriter {
public:
    explicit ForwardingWriter(std::shared_ptr<DatabaseWriter> inner) : inner_(std::move(inner)) {}
    bool isFileBacked() const override { return inner_->isFileBacked(); }
    QString path() const override { return inner_->path(); }
    void backup(Connection& destination) override { inner_->backup(destination); }
    // A restore suspends the pool behind the forwarder.
    bool writesSuspended() const override { return DatabaseWriter::writesSuspended() || inner_->writesSuspended(); }

protected:
    void runWrite(const Body& body, bool inTransaction) override
    {
        if (inTransaction)
            inner_->write(body);
        else
            inner_->writeWithoutTransaction(body);
    }
    void runRead(const Body& body) override { inner_->read(body); }

    std::shared_ptr<DatabaseWriter> inner_;
};

// Runs a test's steps before and after each write and each read, on the
// thread doing it; set them while nothing uses the database.
class SteppedWriter final : public ForwardingWriter {
public:
    using ForwardingWriter::ForwardingWriter;
    std::function<void()> beforeWrite;
    std::function<void()> afterWrite;
    std::function<void()> beforeRead;
    std::function<void()> afterRead;

protected:
    void runWrite(const Body& body, bool inTransaction) override
    {
        if (beforeWrite)
            beforeWrite();
        ForwardingWriter::runWrite(body, inTransaction);
        if (afterWrite)
            afterWrite();
    }
    void runRead(const Body& body) override
    {
        if (beforeRead)
            beforeRead();
        ForwardingWriter::runRead(body);
        if (afterRead)
            afterRead();
    }
};

// Opened once, from any thread. A wait gives up after ten seconds, so a test
// whose order went wrong fails instead of hanging.
class TestGate {
public:
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool isOpen() const
    {
        std::lock_guard lock(mutex_);
        return open_;
    }
    bool wait() const
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(busyBoundMs(std::chrono::seconds(10))),
                                 [this] { return open_; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool open_ = false;
};

// Holds the first read a SteppedWriter finishes after install(), on the
// thread that read, until the test releases it: a stale answer on its way.
struct HeldRead {
    TestGate held;
    TestGate released;
    std::atomic<bool> armed{true};
    void install(SteppedWriter& writer)
    {
        writer.afterRead = [this] {
            if (!armed.exchange(false))
                return;
            held.open();
            released.wait();
        };
    }
};

}  // namespace tavlo::test
