#pragma once

#include "db/SessionStore.h"
#include "platform/Background.h"

#include <QList>
#include <atomic>
#include <exception>
#include <functional>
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

}  // namespace tavlo::statsReads
