// The statistics window over a history fixture of 100,000 sessions in the
// queried profile (10,000 in another, ten years), opened as the app opens
// it; "now" is the fixture's last day, 20:00.
//
//   bench_stats [--fixture DIR] [Google Benchmark flags]
//
// End to end (the app's task runner on the shared pool, results handed to
// this thread, which is the GUI thread): the first load's reads
// (ProfileLoader::load), a refresh from its call to its apply (with nothing
// written, and after one session saved or deleted on a private copy of the
// fixture), the All History list's first and next page from the request to
// the apply. On the
// GUI thread alone: the apply of a refresh whose reads already ran, the
// practice and learn tabs' recomputations over the 50,000 rows the store
// hands them (all of them, the worst case), and the GUI thread's part of a
// filter change and of a deletion whose figures a worker computes. Off it: computeStats with its
// chart series, the year figures of ten years, a year trends reload with
// 100 reads of its derived figures.
//
// Each benchmark reports peak_RSS_MiB, the process's peak resident set so
// far (getrusage): the benchmarks run in the order listed, so a figure
// includes those before it; --benchmark_filter=<name> gives one its own.
#include "fixture/FixtureBenchMain.h"
#include "fixture/HistoryFixture.h"

#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"
#include "db/SessionStore.h"
#include "keyboard/KeyboardLayoutDefinition.h"
#include "model/SessionResult.h"
#include "model/SessionSummary.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "stats/models/ProfileViewModel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace tavlo;

namespace {

constexpr qint64 kFixtureSessions = 100'000;

QString g_fixtureFolder;

struct Bench : bench::FixtureStore {
    explicit Bench(const QString& folder) : FixtureStore(folder)
    {
        progress = LearnProgress::defaultProgress(QString::fromLatin1(bench::kMainProfile));
        LanguageLearnProgress& track = progress.languageProgress[QStringLiteral("en|qwerty_en")];
        track.highestUnlockedGroup = 6;
        track.bestWpm.insert(QStringLiteral("letter_g6"), 55);
    }
    ManualClock clock{static_cast<double>(QDateTime(bench::fixtureLastDay(), QTime(20, 0)).toSecsSinceEpoch())};
    LearnProgress progress;
};

Bench& env()
{
    static Bench* b = new Bench(g_fixtureFolder);
    return *b;
}

// What the store hands the statistics, read when first asked (after the
// end-to-end benchmarks, so their peaks do not include it): the newest
// 50,000 rows, their points, every day.
const StatsSessionList& rows()
{
    static const StatsSessionList r = env().store->fetchStatsSessions();
    return r;
}

const SessionPointList& points()
{
    static const SessionPointList p = env().store->fetchSessionPoints();
    return p;
}

const SessionStore::DailyCounts& days()
{
    static const SessionStore::DailyCounts d =
        env().pool->read([](Connection& c) { return env().store->fetchDailyCounts(c, std::nullopt); });
    return d;
}

void reportPeak(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_RSS_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// Delivers results on this thread until `done()` holds.
template <typename F>
void waitUntil(F done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Lets everything a step started run and arrive: several rounds, since an
// apply starts tasks of its own.
void settle()
{
    for (int round = 0; round < 6; ++round) {
        sharedPool().waitForDone();
        QCoreApplication::sendPostedEvents();
    }
}

// A runner whose jobs wait until `runAll`, each on a thread of its own.
struct HeldRunner {
    std::mutex mutex;
    std::vector<std::function<void()>> jobs;
    const JobRunner runner{[this](TaskPriority, std::function<void()> job) {
        std::lock_guard lock(mutex);
        jobs.push_back(std::move(job));
    }};

    std::vector<std::function<void()>> take()
    {
        std::lock_guard lock(mutex);
        return std::exchange(jobs, {});
    }
    // Runs the jobs waiting now off this thread; returns how many.
    size_t runWaiting()
    {
        std::vector<std::function<void()>> waiting = take();
        for (auto& job : waiting)
            std::thread(job).join();
        return waiting.size();
    }
    // Runs and delivers until nothing waits.
    void drain()
    {
        while (runWaiting() > 0)
            QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
    }
};

// A runner that does the work at once, on the calling thread; the result
// arrives with the next delivery of posted events.
const JobRunner& inlineRunner()
{
    static const JobRunner runner([](TaskPriority, std::function<void()> job) { job(); });
    return runner;
}

ProfileViewModel::Dependencies windowDependencies(const JobRunner* runner)
{
    ProfileViewModel::Dependencies d;
    d.runner = runner;
    d.clock = &env().clock;
    return d;
}

void loadWindow(ProfileViewModel& model, SessionStore& store)
{
    const QFuture<void> loaded = model.load(store, env().progress, KeyboardLayoutDefinition::builtInDefault(),
                                            QStringLiteral("en"), QStringLiteral("qwerty_en"), 0);
    waitUntil([&] { return loaded.isFinished(); });
    settle();
}

void loadWindow(ProfileViewModel& model)
{
    loadWindow(model, *env().store);
}

void refresh(ProfileViewModel& model)
{
    model.refreshContext(env().progress, KeyboardLayoutDefinition::builtInDefault(), QStringLiteral("en"),
                         QStringLiteral("qwerty_en"), std::nullopt, 0);
}

// Times a refresh from its call to its apply (`applied` is raised by the
// caller's connection); what the apply starts runs untimed.
void timeRefresh(benchmark::State& state, ProfileViewModel& model, bool& applied)
{
    applied = false;
    refresh(model);
    waitUntil([&] { return applied; });
    state.PauseTiming();
    settle();
    state.ResumeTiming();
}

void BM_ProfileLoaderLoad(benchmark::State& state)
{
    ProfileLoadContext context;
    context.clock = &env().clock;
    qsizetype rows = 0;
    for (auto _ : state) {
        const ProfileLoader::Bundle bundle = ProfileLoader::load(*env().store, env().progress, 25, context);
        rows = bundle.allStats.size();
        benchmark::DoNotOptimize(bundle.summary.totalSessions);
    }
    state.counters["rows"] = static_cast<double>(rows);
    reportPeak(state);
}
BENCHMARK(BM_ProfileLoaderLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RefreshEndToEnd(benchmark::State& state)
{
    ProfileViewModel model(windowDependencies(nullptr));
    loadWindow(model);
    bool applied = false;
    QObject::connect(&model.allHistory(), &AllHistoryTabViewModel::allChartSourceChanged, [&] { applied = true; });
    for (auto _ : state) {
        timeRefresh(state, model, applied);
    }
    state.counters["rows"] = static_cast<double>(model.allHistory().allChartSource().size());
    reportPeak(state);
}
BENCHMARK(BM_RefreshEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

// A private copy of the fixture, for the benchmarks that write: the cached
// one is never changed.
struct PrivateFixture {
    QTemporaryDir folder;
    std::unique_ptr<bench::FixtureStore> fixture;

    PrivateFixture()
    {
        const QDir from(g_fixtureFolder);
        for (const QString& name : from.entryList(QDir::Files)) {
            if (!QFile::copy(from.filePath(name), QDir(folder.path()).filePath(name)))
                throw std::runtime_error("cannot copy the fixture's " + name.toStdString());
        }
        fixture = std::make_unique<bench::FixtureStore>(folder.path());
    }
    SessionStore& store() const { return *fixture->store; }
};

// A practice session as the typing screen saves it.
SessionResult savedSession(const QDateTime& date, qint64 wpm)
{
    SessionResult r;
    r.id = QUuid::createUuid();
    r.date = date;
    r.duration = 30;
    r.targetDuration = 30;
    r.wpm = wpm;
    r.rawWpm = wpm + 3;
    r.cpm = wpm * 5;
    r.accuracy = 96.5;
    r.consistency = 80;
    r.correctChars = 140;
    r.incorrectChars = 5;
    r.language = QStringLiteral("en");
    r.layoutId = QStringLiteral("qwerty_en");
    r.wordSetId = QStringLiteral("en_1k");
    for (const char* letter : {"a", "e", "n", "s", "t"})
        r.correctByCharacter.insert(QString::fromLatin1(letter), 28);
    r.errorsByCharacter.insert(QStringLiteral("e"), 3);
    r.errorsByCharacter.insert(QStringLiteral("t"), 2);
    return r;
}

// A write from elsewhere (the typing screen, another window), off this
// thread as the app writes.
template <typename F>
void writeOffThisThread(F write)
{
    std::thread(write).join();
}

// The refresh after one write, from its call to its apply, on a private
// copy of the fixture. Arg 0: one new session saved (the newest); 1: one
// session deleted (the newest held one, a new one at each iteration). The
// write is not timed.
void BM_RefreshAfterWrite(benchmark::State& state)
{
    const bool deletion = state.range(0) == 1;
    state.SetLabel(deletion ? "after a deletion" : "after a save");
    PrivateFixture copy;
    SessionStore& store = copy.store();
    ProfileViewModel model(windowDependencies(nullptr));
    loadWindow(model, store);
    bool applied = false;
    QObject::connect(&model.allHistory(), &AllHistoryTabViewModel::allChartSourceChanged, [&] { applied = true; });
    const QDateTime newest(bench::fixtureLastDay(), QTime(19, 0));
    qint64 written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (deletion) {
            const QList<SessionSummary> newestRows = model.filter()->sessions();
            if (newestRows.isEmpty()) {
                state.SkipWithError("nothing left to delete");
                break;
            }
            writeOffThisThread([&] { store.deleteSession(newestRows.first().id); });
        } else {
            writeOffThisThread([&] { store.saveSession(savedSession(newest.addSecs(written), 40 + written % 30)); });
        }
        ++written;
        state.ResumeTiming();
        timeRefresh(state, model, applied);
    }
    state.counters["rows"] = static_cast<double>(model.allHistory().allChartSource().size());
    state.counters["sessions"] = static_cast<double>(model.allHistory().totalSessionCount());
    reportPeak(state);
}
BENCHMARK(BM_RefreshAfterWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The refresh's apply on the GUI thread: the figures of all three tabs, the
// first page, the recomputations of the practice and learn tabs; the tasks
// it starts are not timed.
void BM_RefreshApplyOnGuiThread(benchmark::State& state)
{
    HeldRunner held;
    ProfileViewModel model(windowDependencies(&held.runner));
    model.load(*env().store, env().progress, KeyboardLayoutDefinition::builtInDefault(), QStringLiteral("en"),
               QStringLiteral("qwerty_en"), 0);
    held.drain();
    for (auto _ : state) {
        state.PauseTiming();
        refresh(model);
        held.runWaiting();
        state.ResumeTiming();
        QCoreApplication::sendPostedEvents();
        state.PauseTiming();
        held.drain();
        state.ResumeTiming();
    }
    reportPeak(state);
}
BENCHMARK(BM_RefreshApplyOnGuiThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg 0: the first page (with the filter menus' values); 1: the next page.
void BM_HistoryPage(benchmark::State& state)
{
    const bool next = state.range(0) == 1;
    state.SetLabel(next ? "next page" : "first page");
    ProfileViewModel model(windowDependencies(nullptr));
    loadWindow(model);
    AllHistoryTabViewModel& tab = model.allHistory();
    bool arrived = false;
    QObject::connect(model.filter(), &PagedHistoryStore::sessionsChanged, [&] { arrived = true; });
    const auto firstPage = [&] {
        arrived = false;
        tab.reloadHistory();
        waitUntil([&] { return arrived; });
    };
    for (auto _ : state) {
        if (next) {
            state.PauseTiming();
            firstPage();
            settle();
            state.ResumeTiming();
            arrived = false;
            tab.loadNextHistoryPage();
            waitUntil([&] { return arrived; });
        } else {
            firstPage();
        }
        state.PauseTiming();
        settle();
        state.ResumeTiming();
    }
    if (model.filter()->sessions().size() != (next ? 50 : 25))
        state.SkipWithError("short page");
    reportPeak(state);
}
BENCHMARK(BM_HistoryPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ComputeStats(benchmark::State& state)
{
    const StatsSessionList& all = rows();
    for (auto _ : state) {
        const ProfileLoader::ComputedStats stats = ProfileLoader::computeStats(all, env().progress);
        benchmark::DoNotOptimize(stats.allChartData);
    }
    state.counters["rows"] = static_cast<double>(all.size());
    reportPeak(state);
}
BENCHMARK(BM_ComputeStats)->Unit(benchmark::kMillisecond);

// Every row as a practice session: the figures, bests, chart, per-key maps
// and word-set aggregates of a filter change.
void BM_RecomputePracticeStats(benchmark::State& state)
{
    PracticeStatsTabViewModel tab(PracticeStatsTabViewModel::Dependencies{&inlineRunner(), {}});
    tab.setPracticeSessions(rows());
    tab.setPracticeLanguageFilter(std::nullopt);
    tab.setPracticeLayoutFilter(std::nullopt);
    for (auto _ : state)
        tab.recomputePracticeStats();
    state.counters["rows"] = static_cast<double>(tab.filteredPracticeSessions().size());
    reportPeak(state);
}
BENCHMARK(BM_RecomputePracticeStats)->Unit(benchmark::kMillisecond);

// Every row as a learn session.
void BM_ApplyLearnFilters(benchmark::State& state)
{
    LearnProgressTabViewModel tab(LearnProgressTabViewModel::Dependencies{&inlineRunner(), {}});
    tab.setLearnProgress(env().progress);
    tab.setLearnSessions(rows());
    for (auto _ : state)
        tab.applyLearnFilters();
    state.counters["rows"] = static_cast<double>(tab.filteredLearnSessions().size());
    reportPeak(state);
}
BENCHMARK(BM_ApplyLearnFilters)->Unit(benchmark::kMillisecond);

// The GUI-thread step of a filter change and of a deletion: the figures
// over every row (as practice, Arg 0, or learn sessions, Arg 1) computed on
// a held worker, untimed; the timed part is the GUI thread's (the request,
// and the apply of the result when it arrives). Arg 2 and 3: the same for
// the deletion of one row from the practice and the learn tab.
void BM_FilterChangeOnGuiThread(benchmark::State& state)
{
    const bool learn = state.range(0) % 2 == 1;
    const bool deletion = state.range(0) >= 2;
    state.SetLabel(std::string(learn ? "learn" : "practice") + (deletion ? " deletion" : " filter change"));
    HeldRunner held;
    PracticeStatsTabViewModel practice(PracticeStatsTabViewModel::Dependencies{&held.runner, {}});
    LearnProgressTabViewModel learnTab(LearnProgressTabViewModel::Dependencies{&held.runner, {}});
    learnTab.setLearnProgress(env().progress);
    StatsSessionList sessions = rows();
    qsizetype next = 0;
    const auto reset = [&] {
        if (learn)
            learnTab.setLearnSessions(sessions);
        else
            practice.setPracticeSessions(sessions);
    };
    reset();
    held.drain();
    for (auto _ : state) {
        if (deletion) {
            const QUuid id = sessions.at(next++ % sessions.size()).id;
            if (learn)
                learnTab.removeLearnSession(id);
            else
                practice.removePracticeSession(id);
        } else if (learn) {
            learnTab.requestLearnFilters();
        } else {
            practice.requestPracticeRecompute();
        }
        state.PauseTiming();
        held.runWaiting();
        state.ResumeTiming();
        QCoreApplication::sendPostedEvents();
        state.PauseTiming();
        held.drain();
        if (deletion)
            reset();
        held.drain();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(sessions.size());
    reportPeak(state);
}
BENCHMARK(BM_FilterChangeOnGuiThread)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrecomputeYearAggregates(benchmark::State& state)
{
    AllHistoryTabViewModel::Dependencies d;
    d.runner = &inlineRunner();
    d.clock = &env().clock;
    AllHistoryTabViewModel tab(std::move(d));
    tab.setAllChartSource(points());
    tab.setActivityData(days());
    for (auto _ : state) {
        tab.precomputeYearAggregates();
        QCoreApplication::sendPostedEvents();
    }
    state.counters["years"] = static_cast<double>(tab.yearAggregateCache().size());
    state.counters["days"] = static_cast<double>(days().size());
    reportPeak(state);
}
BENCHMARK(BM_PrecomputeYearAggregates)->Unit(benchmark::kMillisecond);

void BM_TrendsYearReload(benchmark::State& state)
{
    TrendsStore::Dependencies d;
    d.runner = &inlineRunner();
    d.clock = &env().clock;
    TrendsStore trends(std::move(d));
    trends.setPeriod(TrendsPeriod::year);
    double sink = 0;
    double readSeconds = 0;
    for (auto _ : state) {
        trends.reload(*env().store, days());
        QCoreApplication::sendPostedEvents();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 100; ++i) {
            sink += static_cast<double>(trends.activeDays() + trends.avgActiveDays()) + trends.totalTime()
                    + trends.prevTotalTime() + trends.avgTimePerDay() + trends.prevAvgTimePerDay()
                    + trends.avgTimePerDayDelta().value_or(0) + static_cast<double>(trends.scoreDelta().value_or(0))
                    + static_cast<double>(trends.rankLetter().value_or(QString()).size());
        }
        readSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    benchmark::DoNotOptimize(sink);
    // The share of the 100 reads in each iteration.
    state.counters["reads_ms"] = benchmark::Counter(readSeconds * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["sessions"] = static_cast<double>(trends.sessions().size());
    state.counters["previous"] = static_cast<double>(trends.prevSessions().size());
    reportPeak(state);
}
BENCHMARK(BM_TrendsYearReload)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return bench::runFixtureBenchmarks(argc, argv, "bench_stats", kFixtureSessions,
                                       [](const QString& folder) { g_fixtureFolder = folder; });
}
