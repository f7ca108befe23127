// The chart section's scope: the cache key, and the scope of each period
// (filter, series, figures) over 50,000 entries, the cap of the statistics
// reads, spread over ten years, oldest first.
//
//   bench_chart_scope [Google Benchmark flags]
//
// `all` runs twice: with the owner's series (the practice and learn tabs
// hand theirs in, so only the figures are computed) and without (the All
// history tab, where the section builds the series). Each path is meant to
// fit a frame: 16 ms. The calendar is the process's (Calendar::current()).
#include "stats/ChartScopeStats.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace tavlo;

namespace {

constexpr int kScopeEntries = 50'000;

const QDateTime& scopeNow()
{
    // UTC, as the store hands its dates out.
    static const QDateTime now(QDate(2025, 1, 3), QTime(21, 0), Qt::UTC);
    return now;
}

const ChartEntryList& tenYearsOfEntries()
{
    static const ChartEntryList entries = [] {
        ChartEntryList list;
        list.reserve(kScopeEntries);
        const QDateTime newest = scopeNow().addSecs(-3'600);
        for (int i = kScopeEntries - 1; i >= 0; --i) {
            const QDateTime date = newest.addSecs(-static_cast<qint64>(i) * 3'650 * 86'400 / kScopeEntries);
            list.append({date, 30.0 + i % 50 + (i % 7) / 10.0, 90.0 + i % 10});
        }
        return list;
    }();
    return entries;
}

void BM_CacheKey(benchmark::State& state)
{
    const ChartEntryList& entries = tenYearsOfEntries();
    for (auto _ : state)
        benchmark::DoNotOptimize(ChartScopeCacheKey::of(entries, ChartScopePeriod::month));
}
BENCHMARK(BM_CacheKey);

void BM_ComputeChartScope(benchmark::State& state)
{
    const ChartEntryList& entries = tenYearsOfEntries();
    const Calendar calendar = Calendar::current();
    const auto period = static_cast<ChartScopePeriod::Case>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(computeChartScope(entries, scopeNow(), calendar, period));
    state.SetLabel(ChartScopePeriod(period).rawValue().toStdString());
}
BENCHMARK(BM_ComputeChartScope)
    ->Arg(ChartScopePeriod::today)
    ->Arg(ChartScopePeriod::week)
    ->Arg(ChartScopePeriod::month)
    ->Arg(ChartScopePeriod::all)
    ->Unit(benchmark::kMillisecond);

void BM_ComputeChartScopeAllWithOwnersSeries(benchmark::State& state)
{
    const ChartEntryList& entries = tenYearsOfEntries();
    const Calendar calendar = Calendar::current();
    const std::optional<ProfileChartData> series = ProfileChartData::build(entries, entries.size(), calendar);
    for (auto _ : state)
        benchmark::DoNotOptimize(computeChartScope(entries, scopeNow(), calendar, ChartScopePeriod::all, &series));
}
BENCHMARK(BM_ComputeChartScopeAllWithOwnersSeries)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
