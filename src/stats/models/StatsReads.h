#pragma once

#include "db/DatabaseError.h"
#include "db/SessionStore.h"
#include "diagnostics/DiagnosticLogger.h"
#include "platform/Background.h"

#include <QList>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace tavlo::statsReads {

// What `fn()` returns, or `fallback` (and `failed` raised) when it throws: a
// statistic whose read fails is shown as its empty value.
template <typename T, typename F>
T orFallback(T fallback, bool& failed, F&& fn)
{
    try {
        return std::forward<F>(fn)();
    } catch (const std::exception&) {
        failed = true;
        return fallback;
    }
}

// `fn(connection)` inside one read of the database the store names now, or
// `fallback` (and `failed` raised) when anything in it throws.
template <typename T, typename F>
T readOr(const SessionStore& store, T fallback, bool& failed, F&& fn)
{
    return orFallback(std::move(fallback), failed, [&] { return store.dbProvider()()->read(std::forward<F>(fn)); });
}

// Runs the jobs side by side (each read takes a reader of its own) and
// returns when all are done. A job that throws raises `failed`; the others
// still run.
inline void sideBySide(const QList<std::function<void()>>& jobs, bool& failed)
{
    std::atomic<bool> threw{false};
    forEachInParallel(jobs, [&threw](const std::function<void()>& job) {
        try {
            job();
        } catch (...) {
            threw = true;
        }
    });
    if (threw)
        failed = true;
}

// The diagnostic counts as a job for sideBySide, logged as "[STATS] <step>
// start". The database is asked for here, before any job runs, so the reads
// ask for it in the same order at every run. A failure is logged and raises
// `failed`.
inline std::function<void()> diagnosticCountsJob(const SessionStore& store, DiagnosticLogger& logger,
                                                 const QString& step, const QString& profileId, bool& failed)
{
    std::shared_ptr<DatabaseWriter> db;
    std::exception_ptr unavailable;
    try {
        db = store.dbProvider()();
    } catch (...) {
        unavailable = std::current_exception();
    }
    // The lines are filled by one multi-argument arg(), so a "%1" inside a
    // value (an error text) is never taken for a marker.
    return [&store, &logger, &failed, step, profileId, db = std::move(db), unavailable] {
        try {
            if (unavailable)
                std::rethrow_exception(unavailable);
            const auto counts = db->read([&](Connection& c) { return store.fetchDiagnosticCounts(c); });
            logger.log(QStringLiteral("[STATS] %1 start: profileId=%2 rowsForProfile=%3 (wpm>0: %4) "
                                      "totalAllProfiles=%5")
                           .arg(step, counts.profileId, QString::number(counts.rowsForProfile),
                                QString::number(counts.rowsForProfileWithWpm),
                                QString::number(counts.rowsAllProfiles)));
        } catch (const std::exception& e) {
            failed = true;
            logger.log(QStringLiteral("[STATS] %1 start: profileId=%2 — diagCount FAILED: %3")
                           .arg(step, profileId, errorDescription(e)));
        }
    };
}

}  // namespace tavlo::statsReads
