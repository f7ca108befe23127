// The statistics computations over the largest history the store hands
// them: 50,000 completed sessions (its row limit), in memory, newest first.
//
//   bench_stats_models [Google Benchmark flags]
//
// Rows spread over ten years (weekly chart) or over 90 days (daily chart),
// a fifth of them learn sessions, each with per-letter counts for 26
// letters. The calendar is the process's (Calendar::current()).
#include "stats/models/AllHistoryTabViewModel.h"
#include "stats/models/ChartScopeFilter.h"
#include "stats/models/LearnProgressTabViewModel.h"
#include "stats/models/PracticeStatsTabViewModel.h"
#include "stats/models/ProfileLoader.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace tavlo;

namespace {

// Times the statistics functions and the two tabs' recomputations on synthetic rows, with no store
// and no task runner. One generator builds the rows for both time spans; function-local statics
// keep each list, plain and held, for the whole process, so the library can re-enter a benchmark
// with a new iteration count without rebuilding them. Each benchmark fetches its rows before its
// timed loop, which leaves generation out of the figures. Apart from the random ids, the row
// values follow from the row index, so runs compare like with like.
constexpr int kRows = 50'000;

QList<SessionStore::StatsSession> makeRows(int days)
{
    QList<SessionStore::StatsSession> rows;
    rows.reserve(kRows);
    const QDateTime newest(QDate(2025, 1, 3), QTime(20, 0));
    for (int i = 0; i < kRows; ++i) {
        SessionStore::StatsSession s;
        // The ids are the one random part of a row, so nothing measured here should depend on
        // their values or order.
        s.id = QUuid::createUuid();
        // Newest first, evenly over `days` days.
        s.date = newest.addSecs(-static_cast<qint64>(i) * days * 86'400 / kRows);
        s.wpm = 30 + i % 50;
        s.accuracy = 90 + i % 10;
        s.duration = 60;
        // Rows 0, 5, 10 and so on are learn sessions: 10,000 of the 50,000.
        s.wordSetId = i % 5 == 0 ? QStringLiteral("learn") : QStringLiteral("en_1k");
        for (char c = 'a'; c <= 'z'; ++c) {
            s.correctByCharacter.insert(QString(QLatin1Char(c)), 5 + (i + c) % 7);
            // A letter without errors still gets an entry, with count 0: in row 0, 'a' (97) has 1
            // error and 'c' (99) has 0.
            s.errorsByCharacter.insert(QString(QLatin1Char(c)), (i + c) % 3);
        }
        rows.append(s);
    }
    return rows;
}

const QList<SessionStore::StatsSession>& tenYears()
{
    static const auto rows = makeRows(3'650);
    return rows;
}

const QList<SessionStore::StatsSession>& ninetyDays()
{
    static const auto rows = makeRows(90);
    return rows;
}

// The same rows as the statistics window holds them.
const StatsSessionList& tenYearsHeld()
{
    static const StatsSessionList rows(tenYears());
    return rows;
}

const StatsSessionList& ninetyDaysHeld()
{
    static const StatsSessionList rows(ninetyDays());
    return rows;
}

LearnProgress progress()
{
    LearnProgress p;
    for (const char* key : {"en|qwerty_en", "de|qwertz_de"}) {
        LanguageLearnProgress track;
        track.highestUnlockedGroup = 6;
        track.bestWpm.insert(QStringLiteral("letter_g6"), 55);
        for (char c = 'a'; c <= 'z'; ++c)
            track.letterStats.insert(QString(QLatin1Char(c)), LetterMastery{90, 100, 210, 100, 0, 0});
        p.languageProgress.insert(QString::fromLatin1(key), track);
    }
    return p;
}

void BM_ComputeStatsWeekly(benchmark::State& state)
{
    const auto& rows = tenYearsHeld();
    const LearnProgress learn = progress();
    for (auto _ : state) {
        auto stats = ProfileLoader::computeStats(rows, learn);
        benchmark::DoNotOptimize(stats);
    }
}
BENCHMARK(BM_ComputeStatsWeekly)->Unit(benchmark::kMillisecond);

void BM_ComputeStatsDaily(benchmark::State& state)
{
    // No learn progress is passed here, so the gap to the weekly benchmark reflects that as well
    // as the shorter span.
    const auto& rows = ninetyDaysHeld();
    for (auto _ : state) {
        auto stats = ProfileLoader::computeStats(rows, std::nullopt);
        benchmark::DoNotOptimize(stats);
    }
}
BENCHMARK(BM_ComputeStatsDaily)->Unit(benchmark::kMillisecond);

void BM_ErrorFrequencyAndLetterStats(benchmark::State& state)
{
    const auto& rows = tenYearsHeld();
    for (auto _ : state) {
        auto frequency = ProfileLoader::errorFrequency(rows);
        auto letters = ProfileLoader::letterStats(rows);
        benchmark::DoNotOptimize(frequency);
        benchmark::DoNotOptimize(letters);
    }
}
BENCHMARK(BM_ErrorFrequencyAndLetterStats)->Unit(benchmark::kMillisecond);

void BM_FilterStatsSessionsMonth(benchmark::State& state)
{
    const auto& rows = tenYears();
    // An hour after the newest row, so no row lies in the future; being fixed, it keeps the
    // selection independent of the day of the run.
    const QDateTime now(QDate(2025, 1, 3), QTime(21, 0));
    for (auto _ : state) {
        auto kept = filterStatsSessions(rows, now, Calendar::current(), ChartScopePeriod::month);
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(BM_FilterStatsSessionsMonth)->Unit(benchmark::kMillisecond);

// The tabs' synchronous recomputations run on the GUI thread at every
// filter change.
void BM_RecomputePracticeStats(benchmark::State& state)
{
    PracticeStatsTabViewModel tab;
    // All rows go in, the learn fifth included.
    tab.setPracticeSessions(tenYearsHeld());
    for (auto _ : state)
        tab.recomputePracticeStats();
}
BENCHMARK(BM_RecomputePracticeStats)->Unit(benchmark::kMillisecond);

void BM_ApplyLearnFilters(benchmark::State& state)
{
    LearnProgressTabViewModel tab;
    tab.setLearnSessions(tenYearsHeld());
    tab.setLearnProgress(progress());
    for (auto _ : state)
        tab.applyLearnFilters();
}
BENCHMARK(BM_ApplyLearnFilters)->Unit(benchmark::kMillisecond);

// One year's figures over ten years of points (a pool thread's work).
void BM_ComputeYearAggregates(benchmark::State& state)
{
    SessionPointList points;
    SessionStore::DailyCounts days;
    const Calendar calendar = Calendar::current();
    for (const SessionStore::StatsSession& s : tenYears()) {
        points.append({s.date, s.wpm, s.accuracy, s.duration});
        // Days are keyed by their start in the same calendar that is passed to the computation
        // below. At 6,307.2 s per row, a 24-hour day counts 13 or 14 sessions.
        days[calendar.startOfDay(s.date)] += 1;
    }
    // The year is the benchmark's argument, 0 or 2024; the rows reach back to January 2015, so
    // 2024 is covered in full.
    const int year = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto figures = AllHistoryTabViewModel::computeYearAggregates(year, points, days, calendar, QDate(2025, 1, 3));
        benchmark::DoNotOptimize(figures);
    }
}
BENCHMARK(BM_ComputeYearAggregates)->Arg(0)->Arg(2024)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
