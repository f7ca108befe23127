// Saving a finished session: encoding its payloads, the row and its day in
// one transaction, on a file database opened as the app opens it (WAL, the
// app's connection set-up) that already holds 10,000 sessions. Times are
// wall-clock: the commit waits for the disk.
//
// The folder is a temporary one unless TAVLO_BENCH_DIR names another (a
// tmpfs folder would hide the cost of the sync).
#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"
#include "db/SessionStore.h"
#include "model/SessionResult.h"
#include "platform/Clock.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tavlo;

namespace {

constexpr int kStoredSessions = 10'000;

struct StoreOnFile {
    QTemporaryDir dir;
    std::shared_ptr<DatabaseWriter> pool;
    std::shared_ptr<SessionStore> store;

    StoreOnFile()
        : dir(qEnvironmentVariableIsEmpty("TAVLO_BENCH_DIR")
                  ? QDir::tempPath() + QStringLiteral("/tavlo-bench-XXXXXX")
                  : qEnvironmentVariable("TAVLO_BENCH_DIR") + QStringLiteral("/tavlo-bench-XXXXXX"))
    {
        pool =
            std::make_shared<DatabasePool>(dir.filePath(QStringLiteral("tavlo.db")), DatabaseManager::configuration());
        DatabaseManager::makeMigrator(Clock::system()).migrate(*pool);
        SessionStore::Dependencies d;
        d.dbProvider = [p = pool] { return p; };
        store = std::make_shared<SessionStore>(std::move(d));

        // A year of history, a few sessions a day.
        QList<SessionResult> history;
        history.reserve(kStoredSessions);
        const QDateTime start = Clock::system().nowDate().addDays(-365);
        for (int i = 0; i < kStoredSessions; ++i)
            history.append(session(start.addSecs(i * 3000)));
        store->batchInsertSessions(history, 500);
    }

    // A 60-second session with the sample's histories and maps, a new id.
    static SessionResult session(const QDateTime& date)
    {
        SessionResult r = SessionResult::sample();
        r.id = QUuid::createUuid();
        r.date = date;
        return r;
    }
};

void BM_SaveSession(benchmark::State& state)
{
    StoreOnFile s;
    const QDateTime now = Clock::system().nowDate();
    for (auto _ : state) {
        if (!s.store->saveSession(StoreOnFile::session(now))) {
            state.SkipWithError("save failed");
            break;
        }
    }
}
BENCHMARK(BM_SaveSession)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor under a save: one tiny row committed on the same database.
void BM_CommitOnly(benchmark::State& state)
{
    StoreOnFile s;
    for (auto _ : state) {
        s.pool->write(
            [](Connection& c) { SessionStore::recordTombstone(QUuid::createUuid(), Clock::system().now(), c); });
    }
}
BENCHMARK(BM_CommitOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
