// The statistics export of a large history: the export's whole-history read
// (StatsExportSessions::read) and the export task writing every session of
// the main profile to a temporary file, as CSV and as JSON. Counters: the
// file size and the process's peak resident memory (VmHWM, MiB), which must
// not grow with the number of sessions: run it on a 10,000-session fixture
// (`--fixture DIR` of `tavlo-history-fixture --sessions 10000 --seed 1`) to
// compare.
//
//   bench_stats_export [--fixture DIR] [Google Benchmark flags]
#include "fixture/FixtureBenchMain.h"
#include "fixture/HistoryFixture.h"

#include "backup/StatsExportBuilder.h"
#include "backup/StatsExportSessions.h"
#include "keyboard/KeyboardLayoutProvider.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace tavlo;

namespace {

constexpr qint64 kFixtureSessions = 100'000;
QString g_fixtureFolder;

double peakResidentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

bench::FixtureStore& fixtureStore()
{
    static bench::FixtureStore* store = new bench::FixtureStore(g_fixtureFolder);
    return *store;
}

void BM_StatsExportRead(benchmark::State& state)
{
    qint64 sessions = 0;
    for (auto _ : state) {
        const StatsExportSessions::Lists lists = StatsExportSessions::read(*fixtureStore().store);
        sessions = lists.practice.size() + lists.learn.size();
    }
    state.counters["sessions"] = double(sessions);
    state.counters["peak_rss_mib"] = peakResidentMiB();
}
BENCHMARK(BM_StatsExportRead)->Unit(benchmark::kMillisecond)->Iterations(3);

void exportAll(benchmark::State& state, StatsExportFormat format)
{
    SessionStore& store = *fixtureStore().store;
    const StatsExportSessions::Lists lists = StatsExportSessions::read(store);
    const QList<SessionStore::StatsSession> all = lists.practice + lists.learn;
    KeyboardLayoutProvider provider(QStringLiteral("qwerty_en"));
    StatsExportSessions::Job job;
    job.scope.periodKey = QStringLiteral("all");
    for (const auto& s : all)
        job.scope.sessionIds.append(s.id);
    job.maps = StatsExportBuilder::buildModifierMaps(all, provider);
    job.format = format;
    job.build = 1;
    job.now = QDateTime::currentDateTimeUtc();
    QTemporaryDir dir;
    job.path = dir.filePath(QStringLiteral("export.") + format.rawValue());
    bool ok = true;
    for (auto _ : state)
        ok = ok && StatsExportSessions::write(store, job);
    if (!ok)
        state.SkipWithError("the export failed");
    state.counters["sessions"] = double(job.scope.sessionIds.size());
    state.counters["file_bytes"] = double(QFileInfo(job.path).size());
    state.counters["peak_rss_mib"] = peakResidentMiB();
}

void BM_StatsExportCsv(benchmark::State& state)
{
    exportAll(state, StatsExportFormat::csv);
}
BENCHMARK(BM_StatsExportCsv)->Unit(benchmark::kSecond)->Iterations(1);

void BM_StatsExportJson(benchmark::State& state)
{
    exportAll(state, StatsExportFormat::json);
}
BENCHMARK(BM_StatsExportJson)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return bench::runFixtureBenchmarks(argc, argv, "bench_stats_export", kFixtureSessions,
                                       [](const QString& folder) { g_fixtureFolder = folder; });
}
