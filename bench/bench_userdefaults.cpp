// The settings store's hot paths: a typed read, and a write that only marks
// the store dirty and queues one coalesced background save.
#include "platform/UserDefaults.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using tavlo::UserDefaults;

static void BM_UserDefaultsRead(benchmark::State& state)
{
    UserDefaults d;
    d.setInteger(QStringLiteral("profile.default.selectedDuration"), 30);
    const QString key = QStringLiteral("profile.default.selectedDuration");
    for (auto _ : state)
        benchmark::DoNotOptimize(d.integer(key));
}
BENCHMARK(BM_UserDefaultsRead);

static void BM_UserDefaultsWriteFileBacked(benchmark::State& state)
{
    QTemporaryDir dir;
    UserDefaults d(dir.filePath(QStringLiteral("defaults.json")));
    for (int i = 0; i < 200; ++i)
        d.setInteger(QStringLiteral("filler.%1").arg(i), i);
    const QString key = QStringLiteral("profile.default.selectedDuration");
    qint64 i = 0;
    for (auto _ : state)
        d.setInteger(key, ++i);
    d.flush();
}
BENCHMARK(BM_UserDefaultsWriteFileBacked);

BENCHMARK_MAIN();
