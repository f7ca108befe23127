#pragma once

#include "db/Connection.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <type_traits>
#include <utility>

namespace tavlo {

// The outcome of an asynchronous read: the value, or the error it threw.
template <typename T>
struct ReadResult {
    std::optional<T> value;
    std::exception_ptr error;

    bool ok() const { return !error; }
    // The value, or rethrows the error.
    T get() &&
    {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
};

// The database handle the stores use: a pool on a file, or a single
// in-memory connection. Always owned by a shared_ptr.
//
// write(fn): fn(Connection&) on the writer inside BEGIN IMMEDIATE; commits
//   when fn returns, rolls back and rethrows when it throws.
// writeWithoutTransaction(fn): the writer, no transaction (VACUUM).
// read(fn): fn(Connection&) inside BEGIN DEFERRED on a reader: a consistent
//   view that later commits do not change.
// asyncRead(fn, done): read on the database queue; done(ReadResult) runs on
//   that queue's thread.
//
// Never call read or write from inside write on the same thread: the reader
// does not see the open transaction (and may deadlock when no reader is
// free), and the writer is not reentrant.
class DatabaseWriter : public std::enable_shared_from_this<DatabaseWriter> {
public:
    using Body = std::function<void(Connection&)>;

    virtual ~DatabaseWriter() = default;
    virtual bool isFileBacked() const = 0;
    // The file path, or ":memory:".
    virtual QString path() const = 0;
    // True for the stand-in the manager opens when the database file cannot
    // be opened (a temporary file, or memory): what is written into it is
    // gone at the next launch, so one-time work must wait for the real file.
    bool isFallback() const { return fallback_; }
    void markAsFallback() { fallback_ = true; }

    template <typename F>
    auto write(F&& fn)
    {
        return run(std::forward<F>(fn), [this](const Body& b) { gatedWrite(b, true); });
    }

    template <typename F>
    auto writeWithoutTransaction(F&& fn)
    {
        return run(std::forward<F>(fn), [this](const Body& b) { gatedWrite(b, false); });
    }

    template <typename F>
    auto read(F&& fn)
    {
        return run(std::forward<F>(fn), [this](const Body& b) { runRead(b); });
    }

    template <typename F, typename Done>
    void asyncRead(F fn, Done done)
    {
        using R = std::invoke_result_t<F&, Connection&>;
        static_assert(!std::is_void_v<R>, "asyncRead needs a value to hand back");
        auto self = shared_from_this();
        startAsync([self, fn = std::move(fn), done = std::move(done)]() mutable {
            ReadResult<R> result;
            try {
                result.value.emplace(self->read(fn));
            } catch (...) {
                result.error = std::current_exception();
            }
            done(std::move(result));
        });
    }

    // Copies the whole database, all pages in one step, into `destination`
    // (the online backup). Refused while writes are suspended: the file
    // behind the handle is no longer the user's current history.
    virtual void backup(Connection& destination) = 0;

    // After a restore moved the file away underneath: waits for a running
    // write, then every write, writeWithoutTransaction and backup throws
    // DatabaseError (read-only) with `reason` until resumeWrites. Reads go
    // on. Any thread.
    void suspendWrites(const QString& reason);
    void resumeWrites();
    // Virtual: a writer that hands its work to another is suspended with it.
    virtual bool writesSuspended() const;

protected:
    virtual void runWrite(const Body& body, bool inTransaction) = 0;
    virtual void runRead(const Body& body) = 0;

    // Throws the suspension's error when writes are suspended.
    void throwIfWritesSuspended() const;
    // Called when writes are suspended, before the files may be moved: a
    // pool opens every reader it may ever use on the current file now, so
    // later reads still find the data they were opened on.
    virtual void holdReaders() {}

    // Transaction helpers for the implementations.
    static void inTransaction(Connection& connection, const QString& begin, const Body& body);
    static void copyInto(Connection& source, Connection& destination);

private:
    static void startAsync(std::function<void()> work);
    void gatedWrite(const Body& body, bool inTransaction);

    // Writes hold it shared; suspending takes it whole, so it waits for the
    // write under way.
    mutable std::shared_mutex writeGate_;
    bool writesSuspended_ = false;
    QString suspensionReason_;

    // Set once by the manager before any store sees the handle.
    bool fallback_ = false;

    template <typename F, typename Runner>
    static auto run(F&& fn, Runner runner)
    {
        using R = std::invoke_result_t<F&, Connection&>;
        if constexpr (std::is_void_v<R>) {
            runner([&fn](Connection& c) { fn(c); });
        } else {
            std::optional<R> result;
            runner([&fn, &result](Connection& c) { result.emplace(fn(c)); });
            return std::move(*result);
        }
    }
};

using DatabaseProvider = std::function<std::shared_ptr<DatabaseWriter>()>;

}  // namespace tavlo
