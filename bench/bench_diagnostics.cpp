// What recording costs its caller: `record` of a session-start event with the
// live log off, from one and from four threads (the journal write runs
// later on the journal's queue), and `log` while the live log is off.
#include "diagnostics/DiagnosticLogger.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "platform/SerialQueue.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavlo;

namespace {

// Both benchmarks call long-lived shared objects: one lazily built Journal, whose recorder is
// given a serial queue and a temporary folder, and the process-wide logger. In the four-thread run
// the threads therefore contend for a single recorder.
struct Journal {
    // Declared before the queue and recorder, so it is destroyed after them and the folder
    // outlasts both.
    QTemporaryDir dir;
    SerialQueue queue{QStringLiteral("bench.diagnostics.journal")};
    DiagnosticRecorder recorder{[this] {
        DiagnosticRecorder::Dependencies d;
        d.folder = [this] { return dir.filePath(QStringLiteral("Diagnostics")); };
        d.queue = &queue;
        d.homePath = QStringLiteral("/home/alice");
        return d;
    }()};
    // Runs before any member is destroyed, so queued work still finds the recorder and folder
    // alive.
    ~Journal() { queue.drain(); }
};

Journal& journal()
{
    // Initialization of a local static is thread-safe, so benchmark threads arriving together
    // still get one instance.
    static Journal j;
    return j;
}

const DiagFields& sessionStart()
{
    // Built once, so iterations after the first don't time the construction of these strings.
    static const DiagFields fields{
        {QStringLiteral("source"), QStringLiteral("keyboard")}, {QStringLiteral("mode"), QStringLiteral("practice")},
        {QStringLiteral("lang"), QStringLiteral("en")},         {QStringLiteral("layout"), QStringLiteral("qwerty_en")},
        {QStringLiteral("ansiIso"), QStringLiteral("ansi")},    {QStringLiteral("duration"), QStringLiteral("30")},
        {QStringLiteral("content"), QStringLiteral("en_200")},  {QStringLiteral("punct"), QStringLiteral("0")},
        {QStringLiteral("num"), QStringLiteral("0")},           {QStringLiteral("caps"), QStringLiteral("1")},
        {QStringLiteral("build"), QStringLiteral("27")},
    };
    return fields;
}

}  // namespace

static void BM_RecordLiveLogOff(benchmark::State& state)
{
    DiagnosticRecorder& recorder = journal().recorder;
    const QString session = QStringLiteral("session");
    const QString start = QStringLiteral("start");
    for (auto _ : state)
        recorder.recordEvent(session, start, sessionStart());
    // Threads meet at a barrier when their loops end, so one drain, outside the timing, covers
    // events from all of them.
    if (state.thread_index() == 0)
        journal().queue.drain();
}
BENCHMARK(BM_RecordLiveLogOff)->Threads(1)->Threads(4)->UseRealTime();

static void BM_LogWhileOff(benchmark::State& state)
{
    DiagnosticLogger& logger = DiagnosticLogger::shared();
    const QString line = QStringLiteral("[SESSION] finish turned into a cancel");
    for (auto _ : state)
        logger.log(line);
}
BENCHMARK(BM_LogWhileOff);

BENCHMARK_MAIN();
