#pragma once

#include "app/DiagnosticRecorder.h"
#include "db/DatabaseManager.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace tavlo::test {

// Background work collected instead of run, so a test decides what runs.
struct DeferredExecutor {
    std::vector<std::function<void()>> tasks;
    DatabaseManager::Executor executor()
    {
        return [this](std::function<void()> work) { tasks.push_back(std::move(work)); };
    }
    void runAll()
    {
        auto pending = std::move(tasks);
        tasks.clear();
        for (auto& task : pending)
            task();
    }
};

// A manager's surroundings: its own folder, in-memory defaults, a manual
// clock (2023-11-14 22:13:20 UTC), a health object and inline background
// work unless a test says otherwise.
struct DbFixture {
    QTemporaryDir root;
    QString folder = root.filePath(QStringLiteral("Tavlo"));
    QString temporary = root.filePath(QStringLiteral("tmp"));
    UserDefaults defaults;
    ManualClock clock{1'700'000'000.0};
    DatabaseHealth health{defaults};
    RecordingDiagnosticSink diagnostics;

    DbFixture() { QDir().mkpath(folder); }

    QString path(const QString& name) const { return folder + QLatin1Char('/') + name; }
    QString dbPath() const { return path(QStringLiteral("tavlo.db")); }

    DatabaseManager::Dependencies dependencies(DatabaseManager::Executor executor = {})
    {
        DatabaseManager::Dependencies d;
        d.folder = folder;
        d.temporaryFolder = temporary;
        d.defaults = &defaults;
        d.clock = &clock;
        d.health = &health;
        d.executor = executor ? std::move(executor) : [](std::function<void()> work) { work(); };
        return d;
    }

    // The local stamp of the clock's time (the suite runs in Asia/Tokyo).
    QString stamp() const { return QStringLiteral("2023-11-15-071320"); }

    // Diagnostics events of category db with this code.
    int dbEvents(const QString& code) const
    {
        int n = 0;
        for (const auto& e : diagnostics.events(QStringLiteral("db")))
            n += e.code == code;
        return n;
    }
};

inline void writeFile(const QString& path, const QByteArray& bytes, qint64 size = -1)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(bytes);
    if (size >= 0)
        file.resize(size);  // sparse beyond the bytes written
}

inline void setModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(when, QFileDevice::FileModificationTime))
        throw std::runtime_error("cannot set time of " + path.toStdString());
}

// Runs the column-type probe and checks its outcome: ok, or failed with
// exactly `failure`.
inline void expectProbeResult(DatabaseWriter& db, const std::optional<QString>& failure)
{
    const auto result = db.read([](Connection& c) { return DatabaseManager::probeColumnTypes(c); });
    if (failure) {
        EXPECT_EQ(result.kind, DatabaseManager::QuickCheckResult::Kind::failed);
        EXPECT_EQ(result.message, *failure);
    } else {
        EXPECT_EQ(result.kind, DatabaseManager::QuickCheckResult::Kind::ok) << result.message.toStdString();
    }
}

inline QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace tavlo::test
