#pragma once

#include "db/DatabaseManager.h"
#include "db/SessionStore.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "sync/CloudSyncService.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tavlo::test {

// A map's entries in key order, as the entry readers give them.
template <typename Value>
QList<std::pair<QString, Value>> entriesOf(const QMap<QString, Value>& map)
{
    QList<std::pair<QString, Value>> entries;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        entries.append({it.key(), it.value()});
    return entries;
}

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

// The cloud requests of the write path, in the order they arrived.
class RecordingCloudSync final : public CloudSyncService {
public:
    enum class Kind { save, remove };
    struct Request {
        Kind kind;
        QUuid id;
        bool onGuiThread;
        friend bool operator==(const Request&, const Request&) = default;
    };

    void queueSessionSave(const QUuid& id) override { requests.push_back({Kind::save, id, isGuiThread()}); }
    void queueSessionDelete(const QUuid& id) override { requests.push_back({Kind::remove, id, isGuiThread()}); }

    std::vector<Request> requests;
};

// A migrated in-memory database as the app configures its connections, with
// `prepare` run on the connection after the app's own step (a lowered limit,
// a hook) and the migrations applied up to `upTo` (all when empty).
inline std::shared_ptr<InMemoryDatabase>
migratedMemoryDatabase(const Clock& clock, std::function<void(Connection&)> prepare = {}, const QString& upTo = {})
{
    ConnectionConfiguration configuration = DatabaseManager::configuration();
    if (prepare) {
        configuration.prepare = [base = configuration.prepare, prepare](Connection& c) {
            base(c);
            prepare(c);
        };
    }
    auto db = std::make_shared<InMemoryDatabase>(configuration);
    const Migrator migrator = DatabaseManager::makeMigrator(clock);
    if (upTo.isEmpty())
        migrator.migrate(*db);
    else
        migrator.migrate(*db, upTo);
    return db;
}

// A session store for "default" on a migrated in-memory database, with a
// manual clock (2023-11-14 22:13:20 UTC), its own health object and a
// recording cloud service.
struct StoreOnMemory {
    ManualClock clock{1'700'000'000.0};
    UserDefaults defaults;
    DatabaseHealth health{defaults};
    RecordingCloudSync cloud;
    std::shared_ptr<InMemoryDatabase> db;
    std::shared_ptr<SessionStore> store;

    explicit StoreOnMemory(std::function<void(Connection&)> prepare = {}, const QString& upTo = {})
        : db(migratedMemoryDatabase(clock, std::move(prepare), upTo))
    {
        SessionStore::Dependencies d;
        d.dbProvider = [database = db]() -> std::shared_ptr<DatabaseWriter> { return database; };
        d.clock = &clock;
        d.health = &health;
        d.cloudSync = &cloud;
        store = std::make_shared<SessionStore>(std::move(d));
    }

    qint64 count(const QString& sql, const StatementArguments& arguments = {})
    {
        return db->read([&](Connection& c) { return c.fetchValue(sql, arguments)->toInteger(); });
    }

    // Another store over the same rows, reached through `database` (a
    // wrapper of `db` that steps in on its reads and writes).
    std::shared_ptr<SessionStore> storeOver(std::shared_ptr<DatabaseWriter> database)
    {
        SessionStore::Dependencies d;
        d.dbProvider = [database = std::move(database)]() -> std::shared_ptr<DatabaseWriter> { return database; };
        d.clock = &clock;
        d.health = &health;
        return std::make_shared<SessionStore>(std::move(d));
    }

    // Another store over the same rows, with its own row limit and chunk
    // size (0: the store's defaults).
    std::shared_ptr<SessionStore> storeWith(qint64 rowLimit, qint64 chunkRows = 0)
    {
        SessionStore::Dependencies d;
        d.dbProvider = [database = db]() -> std::shared_ptr<DatabaseWriter> { return database; };
        d.clock = &clock;
        d.health = &health;
        d.statsRowLimit = rowLimit;
        d.statsReadChunkRows = chunkRows;
        return std::make_shared<SessionStore>(std::move(d));
    }
};

// The rows' ids newest first, those of one instant in id order: no read
// promises an order among them.
template <typename Rows>
QStringList idsByDateThenId(Rows rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.date != b.date ? a.date > b.date : a.id.toString() < b.id.toString();
    });
    QStringList ids;
    for (const auto& row : rows)
        ids << row.id.toString();
    return ids;
}

// The history's session ids, read straight from the database.
inline QSet<QUuid> storedSessionIds(DatabaseWriter& db)
{
    QSet<QUuid> ids;
    db.read([&](Connection& c) {
        for (const Row& row : c.fetchAll(QStringLiteral("SELECT id FROM sessions")))
            ids.insert(row.uuid(QStringLiteral("id")));
    });
    return ids;
}

// Sessions linked to their own record in the cloud.
inline qint64 linkedSessionCount(DatabaseWriter& db)
{
    return db.read([&](Connection& c) {
        return c.fetchValue(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE cloudkit_record_id = id"))->toInteger();
    });
}

// A stored-looking result: the shared sample with a new id, at `date`
// (milliseconds only, as stored), with the given speed and word set.
inline SessionResult resultAt(const QDateTime& date, qint64 wpm = 60,
                              const QString& wordSetId = QStringLiteral("en_1k"), double accuracy = 95.0)
{
    SessionResult r = SessionResult::sample();
    r.id = QUuid::createUuid();
    r.date = date;
    r.wpm = wpm;
    r.wordSetId = wordSetId;
    r.accuracy = accuracy;
    return r;
}

}  // namespace tavlo::test
