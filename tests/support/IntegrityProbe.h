#pragma once

// A database whose integrity check calls back into the test once per row:
// its table has an index on a function of ours, which the check evaluates
// for every row to find the row's index entry (a CHECK constraint would
// not do: a read-only connection's check skips those). So a test sees how far a check has read and can
// act (quit, stop) at a given row, on the thread that runs the check.

#include "db/Connection.h"
#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"

#include <SQLiteCpp/Database.h>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sqlite3.h>

namespace tavlo::test {

class IntegrityProbe {
public:
    // Rows evaluated since the last reset.
    int calls() const { return calls_.load(); }
    // `action` runs once, on the check's thread, at row `atCall` (1-based).
    void arm(int atCall, std::function<void()> action)
    {
        calls_ = 0;
        atCall_ = atCall;
        action_ = std::move(action);
    }
    void disarm() { arm(0, {}); }

    // Blocks until the check has evaluated at least `count` rows.
    void waitForCalls(int count)
    {
        std::unique_lock lock(mutex_);
        reached_.wait(lock, [&] { return calls_.load() >= count; });
    }

    // Every connection the manager opens knows the function.
    ConnectionConfiguration configuration()
    {
        ConnectionConfiguration configuration = DatabaseManager::configuration();
        auto prepare = configuration.prepare;
        configuration.prepare = [this, prepare](Connection& c) {
            install(c);
            if (prepare)
                prepare(c);
        };
        return configuration;
    }
    DatabaseManager::Opener opener()
    {
        return {.openPool = [this](const QString& path) -> std::shared_ptr<DatabaseWriter> {
                    return std::make_shared<DatabasePool>(path, configuration());
                },
                .openInMemory = {}};
    }

    // A table of `rows` rows indexed through the probe at `path`.
    void fill(const QString& path, int rows)
    {
        Connection c(path, Connection::Mode::readWrite, configuration());
        c.execute(QStringLiteral("CREATE TABLE probed(a INTEGER); CREATE INDEX probedByProbe ON probed(probe(a))"));
        c.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                 "INSERT INTO probed SELECT i FROM n"),
                  {qint64(rows)});
    }

private:
    void install(Connection& c)
    {
        sqlite3_create_function_v2(c.database().getHandle(), "probe", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, this,
                                   &IntegrityProbe::call, nullptr, nullptr, nullptr);
    }

    static void call(sqlite3_context* context, int, sqlite3_value** arguments)
    {
        auto* self = static_cast<IntegrityProbe*>(sqlite3_user_data(context));
        const int n = ++self->calls_;
        {
            std::lock_guard lock(self->mutex_);
        }
        self->reached_.notify_all();
        if (n == self->atCall_ && self->action_)
            self->action_();
        sqlite3_result_value(context, arguments[0]);
    }

    std::atomic<int> calls_{0};
    int atCall_ = 0;
    std::function<void()> action_;
    std::mutex mutex_;
    std::condition_variable reached_;
};

}  // namespace tavlo::test
