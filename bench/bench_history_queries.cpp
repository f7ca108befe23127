// The history, statistics and personal-best reads on a file database of
// 100,000 sessions in the queried profile (and 10,000 in another), opened
// as the app opens it. Every read runs on a warm cache: each benchmark
// reads once before it is timed.
//
//   bench_history_queries [--fixture DIR] [Google Benchmark flags]
//
// DIR holds a tavlo.db written by tavlo-history-fixture; without it the
// fixture of seed 1 is built once into a cache folder under the temporary
// folder. The 50,000-row lists also report the peak of the resident set
// during one call (peak_MiB, from /proc: VmHWM after resetting it, with
// freed memory returned to the system first).
#include "fixture/FixtureBenchMain.h"
#include "fixture/HistoryFixture.h"

#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"
#include "db/ParallelRows.h"
#include "db/Row.h"
#include "db/SessionStore.h"
#include "learn/LearnTrackFold.h"
#include "model/Curriculum.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <vector>

using namespace tavlo;

namespace {

constexpr qint64 kFixtureSessions = 100'000;

struct Bench : bench::FixtureStore {
    using FixtureStore::FixtureStore;
    QDateTime today = QDateTime(bench::fixtureLastDay(), QTime(20, 0));  // the fixture's last day, evening
};

QString g_fixtureFolder;

Bench& env()
{
    static Bench* b = new Bench(g_fixtureFolder);
    return *b;
}

// Resident-set figures of this process, in KiB, from /proc/self/status.
qint64 statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Runs `fn` once and returns how far the resident set rose above where it
// was, at its peak, in MiB. Freed memory is handed back first, so what the
// call allocates shows as growth rather than reuse.
template <typename F>
double peakRiseMiB(F&& fn)
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return -1;
    clear.close();
    const qint64 before = statusKiB("VmRSS:");
    fn();
    return static_cast<double>(statusKiB("VmHWM:") - before) / 1024.0;
}

// Times `fn`, after one untimed call that warms the cache.
template <typename F>
void timeRead(benchmark::State& state, F&& fn)
{
    benchmark::DoNotOptimize(fn());
    for (auto _ : state)
        benchmark::DoNotOptimize(fn());
}

// As timeRead, also reporting the CPU time of every thread of the process
// per call (cpu_all_ms), where the pool's share of the work shows.
template <typename F>
void timeReadWithAllThreads(benchmark::State& state, F&& fn)
{
    auto processCpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    benchmark::DoNotOptimize(fn());
    const double before = processCpuMs();
    for (auto _ : state)
        benchmark::DoNotOptimize(fn());
    state.counters["cpu_all_ms"] = benchmark::Counter((processCpuMs() - before) / double(state.iterations()));
}

template <typename F>
auto inRead(F&& fn)
{
    return env().pool->read(std::forward<F>(fn));
}

const SortColumn kColumns[] = {SortColumn::date, SortColumn::wpm, SortColumn::accuracy, SortColumn::consistency,
                               SortColumn::duration};

// Args: sort column, offset, practice filter (0 or 1).
void BM_FilteredPage(benchmark::State& state)
{
    const SortColumn column = kColumns[state.range(0)];
    const qint64 offset = state.range(1);
    const std::optional<SessionModeFilter> mode =
        state.range(2) ? std::optional<SessionModeFilter>(SessionModeFilter::practice) : std::nullopt;
    state.SetLabel(QStringLiteral("%1 desc, offset %2%3")
                       .arg(column.rawValue())
                       .arg(offset)
                       .arg(mode ? QStringLiteral(", practice") : QString())
                       .toStdString());
    timeRead(state, [&] {
        const auto page = inRead([&](Connection& c) {
            return env().store->fetchFilteredSessions(c, mode, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                      std::nullopt, false, column, 25, offset);
        });
        if (page.size() != 25)
            state.SkipWithError("short page");
        return page.size();
    });
}
BENCHMARK(BM_FilteredPage)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 10'000}, {0, 1}})->Unit(benchmark::kMillisecond);

// A learn stage's page: its rows are picked by the stage the course reads
// (index and phase id) in the learn track's index.
void BM_LearnStagePage(benchmark::State& state)
{
    const QString stage = QString::number(state.range(0));
    state.SetLabel(QStringLiteral("stage %1").arg(stage).toStdString());
    timeRead(state, [&] {
        return inRead([&](Connection& c) {
                   return env().store->fetchFilteredSessions(c, SessionModeFilter::learn, std::nullopt, std::nullopt,
                                                             stage, std::nullopt, std::nullopt, false, SortColumn::date,
                                                             25, 0);
               })
            .size();
    });
}
BENCHMARK(BM_LearnStagePage)->Arg(5)->Arg(16)->Unit(benchmark::kMillisecond);

// The sync service counts the sessions without a cloud record after every
// uploaded batch and lists them when an initial upload starts (about half the
// fixture is unlinked).
void BM_UnsyncedCount(benchmark::State& state)
{
    timeRead(state, [&] { return env().store->unsyncedCount(); });
}
BENCHMARK(BM_UnsyncedCount)->Unit(benchmark::kMillisecond);

void BM_UnsyncedSessionIds(benchmark::State& state)
{
    timeRead(state, [&] {
        const auto ids = env().store->unsyncedSessionIds();
        if (ids.isEmpty())
            state.SkipWithError("no unsynced sessions");
        return ids.size();
    });
}
BENCHMARK(BM_UnsyncedSessionIds)->Unit(benchmark::kMillisecond);

void BM_SummariesOneYear(benchmark::State& state)
{
    const QDateTime to = env().today;
    const QDateTime from = to.addYears(-1);
    qsizetype rows = 0;
    state.counters["peak_MiB"] = peakRiseMiB([&] { rows = env().store->fetchSummaries(from, to).size(); });
    state.counters["rows"] = static_cast<double>(rows);
    timeRead(state, [&] { return env().store->fetchSummaries(from, to).size(); });
}
BENCHMARK(BM_SummariesOneYear)->Unit(benchmark::kMillisecond);

void BM_StatsSessions(benchmark::State& state)
{
    qsizetype rows = 0;
    state.counters["peak_MiB"] = peakRiseMiB([&] { rows = env().store->fetchStatsSessions().size(); });
    state.counters["rows"] = static_cast<double>(rows);
    timeRead(state, [&] { return env().store->fetchStatsSessions().size(); });
}
BENCHMARK(BM_StatsSessions)->Unit(benchmark::kMillisecond);

// What decoding only the per-key maps a figure reads would save: the rows
// of fetchStatsSessions read and decoded in parallel the same way, with
// Arg 0 every map decoded (as the store does), 1 only the practice rows'
// letter counts (what the first figures read: the practice tab's sums) with
// the other maps kept as their stored bytes for a later decode, 2 no map
// (the lists, charts and tiles), 3 no map column read at all. peak_MiB is
// the rise while the list is held; after the store's read above, the heap
// it freed is reused, so these peaks compare only with each other.
struct MapSplitRow {
    SessionStore::StatsSession session;
    QByteArray heldErrors, heldCorrect, heldDrilled;
};

QList<MapSplitRow> statsRowsDecoding(int maps)
{
    // Arg 3 reads no map column at all: what a read that leaves the blobs
    // in the database for a later one would cost.
    const QString mapColumns = maps == 3 ? QStringLiteral("NULL AS errorsByCharacter, NULL AS correctByCharacter, "
                                                          "NULL AS drilledLetters")
                                         : QStringLiteral("errorsByCharacter, correctByCharacter, drilledLetters");
    std::vector<Row> rows = inRead([&](Connection& c) {
        return c.fetchAll(QStringLiteral("SELECT id, date, wpm, accuracy, consistency, duration, targetDuration,\n"
                                         "       wordSetId, language, layoutId, learnGroupIndex, incorrectChars,\n")
                              + mapColumns
                              + QStringLiteral("\nFROM sessions WHERE profileId = ? AND wpm > 0\n"
                                               "AND COALESCE(cancelled, 0) = 0\n"
                                               "ORDER BY date DESC\nLIMIT ?"),
                          {QString::fromLatin1(bench::kMainProfile), env().store->statsRowLimit()});
    });
    return ParallelRows::decode<MapSplitRow>(rows, [maps](const Row& row) {
        MapSplitRow r;
        SessionStore::StatsSession& s = r.session;
        s.id = QUuid::fromString(row.text(QStringLiteral("id")));
        s.date = row.optionalDate(QStringLiteral("date")).value_or(QDateTime());
        s.wpm = row.optionalInteger(QStringLiteral("wpm")).value_or(0);
        s.accuracy = row.optionalReal(QStringLiteral("accuracy")).value_or(0);
        s.consistency = row.optionalReal(QStringLiteral("consistency")).value_or(0);
        s.duration = row.optionalReal(QStringLiteral("duration")).value_or(0);
        s.targetDuration = row.optionalInteger(QStringLiteral("targetDuration")).value_or(0);
        s.wordSetId = row.text(QStringLiteral("wordSetId"));
        s.language = row.text(QStringLiteral("language"));
        s.layoutId = row.text(QStringLiteral("layoutId"));
        s.learnGroupIndex = row.optionalInteger(QStringLiteral("learnGroupIndex"));
        s.incorrectChars = row.optionalInteger(QStringLiteral("incorrectChars")).value_or(0);
        const bool practice = s.wordSetId != QLatin1String("learn");
        if (maps == 0 || (maps == 1 && practice)) {
            s.errorsByCharacter =
                SessionStore::decodePayloadColumn(row, QStringLiteral("errorsByCharacter"), CharacterCounts{});
            s.correctByCharacter =
                SessionStore::decodePayloadColumn(row, QStringLiteral("correctByCharacter"), CharacterCounts{});
        } else if (maps == 1) {
            r.heldErrors = row.optionalBlob(QStringLiteral("errorsByCharacter")).value_or(QByteArray());
            r.heldCorrect = row.optionalBlob(QStringLiteral("correctByCharacter")).value_or(QByteArray());
        }
        if (maps == 0)
            s.drilledLetters = SessionStore::decodePayloadColumn(row, QStringLiteral("drilledLetters"), QStringList{});
        else if (maps == 1)
            r.heldDrilled = row.optionalBlob(QStringLiteral("drilledLetters")).value_or(QByteArray());
        return std::optional<MapSplitRow>(std::move(r));
    });
}

void BM_StatsSessionsMaps(benchmark::State& state)
{
    const int maps = static_cast<int>(state.range(0));
    const char* const labels[] = {"every map", "practice letter counts", "no map", "no map column"};
    state.SetLabel(labels[maps]);
    qsizetype rows = 0;
    state.counters["peak_MiB"] = peakRiseMiB([&] { rows = statsRowsDecoding(maps).size(); });
    state.counters["rows"] = static_cast<double>(rows);
    timeRead(state, [&] { return statsRowsDecoding(maps).size(); });
}
BENCHMARK(BM_StatsSessionsMaps)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SessionPoints(benchmark::State& state)
{
    qsizetype rows = 0;
    state.counters["peak_MiB"] = peakRiseMiB([&] { rows = env().store->fetchSessionPoints().size(); });
    state.counters["rows"] = static_cast<double>(rows);
    timeRead(state, [&] { return env().store->fetchSessionPoints().size(); });
}
BENCHMARK(BM_SessionPoints)->Unit(benchmark::kMillisecond);

// The results screen's reads.
void BM_CurrentStreakDays(benchmark::State& state)
{
    timeRead(state, [&] { return env().store->currentStreakDays(env().today); });
}
BENCHMARK(BM_CurrentStreakDays)->Unit(benchmark::kMillisecond);

void BM_TotalTimeOnDay(benchmark::State& state)
{
    timeRead(state, [&] { return inRead([](Connection& c) { return env().store->totalTimeOnDay(c, env().today); }); });
}
BENCHMARK(BM_TotalTimeOnDay)->Unit(benchmark::kMillisecond);

void BM_SessionCountOnDay(benchmark::State& state)
{
    timeRead(state,
             [&] { return inRead([](Connection& c) { return env().store->sessionCountOnDay(c, env().today); }); });
}
BENCHMARK(BM_SessionCountOnDay)->Unit(benchmark::kMillisecond);

void BM_HasAnyCompletedSession(benchmark::State& state)
{
    timeRead(state, [&] { return inRead([](Connection& c) { return env().store->hasAnyCompletedSession(c); }); });
}
BENCHMARK(BM_HasAnyCompletedSession)->Unit(benchmark::kMillisecond);

// A practice result just saved: its configuration up to its date, itself
// excluded.
void BM_PracticeBest(benchmark::State& state)
{
    const QString excluded = QStringLiteral("00000000-0000-4000-8000-000000000000");
    timeRead(state, [&] {
        return inRead([&](Connection& c) {
                   return env().store->fetchPracticeBest(c, QStringLiteral("en"), 60, QStringLiteral("qwerty_en"),
                                                         QStringLiteral("en_1k"), excluded, env().today);
               })
            .wpm;
    });
}
BENCHMARK(BM_PracticeBest)->Unit(benchmark::kMillisecond);

void BM_LearnStageBest(benchmark::State& state)
{
    timeRead(state, [&] {
        return inRead([](Connection& c) {
                   return env().store->fetchLearnStageBest(c, QStringLiteral("en"), QStringLiteral("qwerty_en"), 5,
                                                           env().today);
               })
            .has_value();
    });
}
BENCHMARK(BM_LearnStageBest)->Unit(benchmark::kMillisecond);

// The statistics window's figures.
void BM_SummaryStats(benchmark::State& state)
{
    timeRead(state,
             [&] { return inRead([](Connection& c) { return env().store->fetchSummaryStats(c); }).totalSessions; });
}
BENCHMARK(BM_SummaryStats)->Unit(benchmark::kMillisecond);

// The same figures summed from the rows a refresh keeps: the load's read,
// then a refresh's update after the newest session was saved again.
void BM_SummaryRows(benchmark::State& state)
{
    timeRead(state, [&] {
        return inRead([](Connection& c) { return env().store->fetchSummaryRows(c); })->stats().totalSessions;
    });
}
BENCHMARK(BM_SummaryRows)->Unit(benchmark::kMillisecond);

void BM_SummaryRowsUpdate(benchmark::State& state)
{
    const auto rows = inRead([](Connection& c) { return env().store->fetchSummaryRows(c); });
    SessionStore::StatsChanges changes;
    changes.saved.append(rows->blocks.back()->back().id);
    timeRead(state, [&] {
        return inRead([&](Connection& c) { return env().store->updateSummaryRows(c, rows, changes); })
            ->stats()
            .totalSessions;
    });
}
BENCHMARK(BM_SummaryRowsUpdate)->Unit(benchmark::kMicrosecond);

void BM_DistinctLanguages(benchmark::State& state)
{
    timeRead(state, [&] {
        return inRead([](Connection& c) { return env().store->distinctLanguages(c, std::nullopt); }).size();
    });
}
BENCHMARK(BM_DistinctLanguages)->Unit(benchmark::kMillisecond);

void BM_DistinctLayoutIds(benchmark::State& state)
{
    timeRead(state, [&] {
        return inRead([](Connection& c) { return env().store->distinctLayoutIds(c, std::nullopt, std::nullopt); })
            .size();
    });
}
BENCHMARK(BM_DistinctLayoutIds)->Unit(benchmark::kMillisecond);

// Arg: 1 for learn stages, 0 for practice word sets.
void BM_DistinctContentIds(benchmark::State& state)
{
    const std::optional<SessionModeFilter> mode =
        state.range(0) ? std::optional<SessionModeFilter>(SessionModeFilter::learn) : std::nullopt;
    state.SetLabel(mode ? "learn" : "no mode");
    timeRead(state, [&] {
        return inRead([&](Connection& c) { return env().store->distinctContentIds(c, mode, std::nullopt); }).size();
    });
}
BENCHMARK(BM_DistinctContentIds)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The track's stage results in one read, as the rebuild reads them after
// its rows: how many there are.
qsizetype trackStageResultCount()
{
    qsizetype n = 0;
    for (const auto& stage : inRead([&](Connection& c) {
             return env().store->fetchTrackStageResults(c, QStringLiteral("en"), QStringLiteral("qwerty_en"));
         }))
        n += stage.size();
    return n;
}

// One learn rebuild's reads: the track's rows, folded into its letter and
// pair figures and stage bests as they decode (readLearnTrackFold), then
// every stage's results in one read. The fold is in the time: before it
// moved into the read, the rows came as entries and the GUI thread folded
// them after (BM_LearnRebuildRowsFold times that fold).
void BM_LearnRebuildReads(benchmark::State& state)
{
    timeReadWithAllThreads(state, [&] {
        const qsizetype n =
            readLearnTrackFold(*env().store, QStringLiteral("en"), QStringLiteral("qwerty_en")).sessions;
        return n + trackStageResultCount();
    });
}
BENCHMARK(BM_LearnRebuildReads)->Unit(benchmark::kMillisecond);

// The rows as entries and the stage results, as the rebuild read them
// before its read folded the rows.
void BM_LearnRebuildReadsAsEntries(benchmark::State& state)
{
    timeReadWithAllThreads(state, [&] {
        const qsizetype n =
            env().store->fetchLearnRebuildRows(QStringLiteral("en"), QStringLiteral("qwerty_en")).size();
        return n + trackStageResultCount();
    });
}
BENCHMARK(BM_LearnRebuildReadsAsEntries)->Unit(benchmark::kMillisecond);

// The fold of the rows read as entries, one after another: what the GUI
// thread ran after the read before the read folded them.
void BM_LearnRebuildRowsFold(benchmark::State& state)
{
    const auto rows = env().store->fetchLearnRebuildRows(QStringLiteral("en"), QStringLiteral("qwerty_en"));
    timeRead(state, [&] { return foldLearnTrack(rows).sessions; });
}
BENCHMARK(BM_LearnRebuildRowsFold)->Unit(benchmark::kMillisecond);

// The same rows with their maps decoded as maps (the deletion's stage read
// and the rebuild's read before the entries).
void BM_LearnRebuildSessionsAsMaps(benchmark::State& state)
{
    timeRead(state, [&] {
        return env().store->fetchLearnRebuildSessions(QStringLiteral("en"), QStringLiteral("qwerty_en")).size();
    });
}
BENCHMARK(BM_LearnRebuildSessionsAsMaps)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return bench::runFixtureBenchmarks(argc, argv, "bench_history_queries", kFixtureSessions,
                                       [](const QString& folder) { g_fixtureFolder = folder; });
}
