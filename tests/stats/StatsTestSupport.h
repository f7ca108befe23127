#pragma once

// What the statistics tests share: the suite's calendars (it runs with
// TZ=Europe/Berlin), a task runner whose jobs the test runs, and a session
// store whose database refuses reads on the GUI thread once its history is
// written.

#include "db/DbTestSupport.h"
#include "support/ChangeLog.h"
#include "support/HeldTasks.h"

#include "db/DatabaseError.h"
#include "db/DatabasePool.h"
#include "db/SessionStore.h"
#include "diagnostics/DiagnosticLogger.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "platform/Background.h"
#include "platform/Calendar.h"
#include "platform/JobRunner.h"
#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSignalSpy>
#include <QTimeZone>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tavlo::test {

inline QTimeZone berlin()
{
    return QTimeZone(QByteArrayLiteral("Europe/Berlin"));
}

inline Calendar mondayFirst()
{
    return Calendar(berlin(), Qt::Monday);
}

inline Calendar sundayFirst()
{
    return Calendar(berlin(), Qt::Sunday);
}

// A Berlin wall time.
inline QDateTime berlinTime(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), berlin());
}

// Runs `fn` on a thread of its own and returns what it returned.
template <typename F>
auto onWorker(F fn)
{
    using R = decltype(fn());
    std::optional<R> result;
    std::thread([&] { result.emplace(fn()); }).join();
    return std::move(*result);
}

// A session store for "default" over `db`, whose provider fails the test
// (and throws) when asked on the GUI thread after `seal()`: the history is
// written on the GUI thread, every read must come from elsewhere.
struct GuardedStore {
    ManualClock clock{1'700'000'000.0};
    UserDefaults defaults;
    DatabaseHealth health{defaults};
    RecordingCloudSync cloud;
    std::shared_ptr<DatabaseWriter> db;
    std::atomic<bool> sealed{false};
    // Database handles asked for after `seal()`; the one numbered
    // `failingRead` (from 1) throws a database error, and every one while
    // `failEveryRead` is set.
    std::atomic<int> reads{0};
    std::atomic<int> failingRead{0};
    std::atomic<bool> failEveryRead{false};
    std::shared_ptr<SessionStore> store;

    // A migrated in-memory database unless one is given; `statsRowLimit`
    // below 1 is the store's own.
    // `adjust` changes the store's dependencies last (a chunk runner).
    explicit GuardedStore(std::shared_ptr<DatabaseWriter> database = nullptr, qint64 statsRowLimit = 0,
                          const std::function<void(SessionStore::Dependencies&)>& adjust = {})
        : db(database ? std::move(database) : migratedMemoryDatabase(clock))
    {
        SessionStore::Dependencies d;
        d.dbProvider = [this]() -> std::shared_ptr<DatabaseWriter> {
            if (!sealed.load())
                return db;
            if (isGuiThread()) {
                ADD_FAILURE() << "a database read on the GUI thread";
                throw std::logic_error("database read on the GUI thread");
            }
            if (++reads == failingRead.load() || failEveryRead.load())
                throw DatabaseError(10, 10, QStringLiteral("disk I/O error"));
            return db;
        };
        d.clock = &clock;
        d.health = &health;
        d.cloudSync = &cloud;
        d.statsRowLimit = statsRowLimit;
        if (adjust)
            adjust(d);
        store = std::make_shared<SessionStore>(std::move(d));
    }

    void save(const SessionResult& result) { EXPECT_TRUE(store->saveSession(result)); }
    void seal() { sealed.store(true); }
};

// A store whose every read fails: its database has no tables.
inline std::shared_ptr<DatabaseWriter> unmigratedDatabase()
{
    return std::make_shared<InMemoryDatabase>(DatabaseManager::configuration());
}

// A diagnostic logger of the test's own (no file, no window), over a journal
// of its own; off until `start`.
struct LiveLog {
    ManualClock clock{1'700'000'000.0};
    SerialQueue queue{QStringLiteral("test.stats.journal")};
    DiagnosticRecorder recorder{recorderDependencies()};
    DiagnosticLogger logger{loggerDependencies()};

    ~LiveLog() { queue.drain(); }

    void start() { logger.startLiveLog(); }
    // The lines logged since the start, without their time stamps.
    QStringList lines() const
    {
        QStringList all = logger.logLines();
        QStringList live = all.mid(all.indexOf(DiagnosticLogger::liveMarker()) + 1);
        for (QString& line : live)
            line = line.section(QLatin1Char(' '), 1);
        return live;
    }

private:
    DiagnosticRecorder::Dependencies recorderDependencies()
    {
        DiagnosticRecorder::Dependencies d;
        d.folder = [] { return QString(); };
        d.clock = &clock;
        d.queue = &queue;
        d.logger = &logger;
        return d;
    }
    DiagnosticLogger::Dependencies loggerDependencies()
    {
        DiagnosticLogger::Dependencies d;
        d.folder = [] { return QString(); };
        d.clock = &clock;
        d.recorder = &recorder;
        d.systemHeader = [] { return QStringLiteral("header"); };
        return d;
    }
};

// The ids of a list of sessions, in list order.
template <typename List>
QList<QUuid> idsOf(const List& list)
{
    QList<QUuid> ids;
    for (const auto& item : list)
        ids << item.id;
    return ids;
}

// A summary with the figures the trends read.
inline SessionSummary summaryAt(const QDateTime& date, qint64 wpm, double accuracy = 100, double duration = 60)
{
    SessionSummary s;
    s.id = QUuid::createUuid();
    s.date = date;
    s.wpm = wpm;
    s.accuracy = accuracy;
    s.duration = duration;
    return s;
}

}  // namespace tavlo::test
