// Deletions in the library's index: texts deleted on other computers that
// this library never held, which it keeps for good so that stale content
// of them never brings them back.
//
// BM_TakeInDeletions/n: a page of n such deletions taken in as the text
// sync service takes one in (each looked up, then applied, one save at the
// end), over a library of 20 live texts. Reported: the time, and the bytes
// the index grew by per deletion (bytes_per_deletion).
// BM_LaunchWithDeletions/n: the launch's load of that index.
// BM_RenameWithDeletions/n: one rename with the n deletions in the index
// (every change saves the whole index).
//
//   bench_library_deletions [Google Benchmark flags]
#include "QuietCoreMain.h"
#include "customtext/CustomTextStore.h"
#include "platform/Clock.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUuid>

using namespace tavlo;

namespace {

constexpr int kLiveTexts = 20;

QString newId()
{
    return QStringLiteral("custom_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// A library folder with kLiveTexts texts of a few words each.
struct Library {
    QTemporaryDir dir{bench::benchFolderTemplate(QStringLiteral("tavlo-library-deletions"))};
    mutable ManualClock clock{1'700'000'000};

    Library()
    {
        CustomTextStore store(dir.path(), clock);
        store.loadIfNeeded();
        const QString words = QStringLiteral("the harbour light across the evening water ").repeated(10);
        for (int i = 0; i < kLiveTexts; ++i)
            store.commitImport(CustomTextStore::prepareTextImport(QStringLiteral("Text %1").arg(i), words));
        QThreadPool::globalInstance()->waitForDone();
    }

    qint64 indexBytes() const { return QFileInfo(dir.filePath(QStringLiteral("index.json"))).size(); }

    // n deletions of texts never held here, as a page of the text sync
    // service takes them in.
    static void takeIn(CustomTextStore& store, const QStringList& ids, const QDateTime& deletedAt)
    {
        store.beginRemoteChanges();
        for (const QString& id : ids) {
            const std::optional<CustomText> local = store.entryIncludingDeleted(id);
            if (local && local->isDeleted())
                continue;
            store.applyRemoteDeletion(id, deletedAt, std::nullopt);
        }
        store.endRemoteChanges();
    }
};

QStringList newIds(qint64 n)
{
    QStringList ids;
    ids.reserve(n);
    for (qint64 i = 0; i < n; ++i)
        ids.append(newId());
    return ids;
}

}  // namespace

static void BM_TakeInDeletions(benchmark::State& state)
{
    const Library library;
    const qint64 before = library.indexBytes();
    const QString saved = library.dir.filePath(QStringLiteral("index.json.before"));
    QFile::copy(library.dir.filePath(QStringLiteral("index.json")), saved);
    qint64 after = before;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(library.dir.filePath(QStringLiteral("index.json")));
        QFile::copy(saved, library.dir.filePath(QStringLiteral("index.json")));
        const QStringList ids = newIds(state.range(0));
        ManualClock clock(1'700'000'100);
        CustomTextStore store(library.dir.path(), clock);
        store.loadIfNeeded();
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
        Library::takeIn(store, ids, clock.nowDate());
        state.PauseTiming();
        after = library.indexBytes();
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
    }
    state.counters["bytes_per_deletion"] = double(after - before) / double(state.range(0));
}
BENCHMARK(BM_TakeInDeletions)->Arg(2'000)->Arg(8'000)->Arg(32'000)->Unit(benchmark::kMillisecond);

namespace {

// A library with n deletions of texts never held here in its index.
struct LibraryWithDeletions : Library {
    explicit LibraryWithDeletions(qint64 n)
    {
        CustomTextStore store(dir.path(), clock);
        store.loadIfNeeded();
        takeIn(store, newIds(n), clock.nowDate());
        QThreadPool::globalInstance()->waitForDone();
    }
};

}  // namespace

static void BM_LaunchWithDeletions(benchmark::State& state)
{
    const LibraryWithDeletions library(state.range(0));
    for (auto _ : state) {
        CustomTextStore store(library.dir.path(), library.clock);
        store.loadIfNeeded();
        benchmark::DoNotOptimize(store.entries().size());
        state.PauseTiming();
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
    }
    state.counters["index_bytes"] = double(library.indexBytes());
}
BENCHMARK(BM_LaunchWithDeletions)->Arg(2'000)->Arg(8'000)->Arg(32'000)->Unit(benchmark::kMillisecond);

static void BM_RenameWithDeletions(benchmark::State& state)
{
    const LibraryWithDeletions library(state.range(0));
    CustomTextStore store(library.dir.path(), library.clock);
    store.loadIfNeeded();
    QThreadPool::globalInstance()->waitForDone();
    const QString id = store.visibleEntries().constFirst().id;
    qint64 n = 0;
    for (auto _ : state)
        store.rename(id, QStringLiteral("Renamed %1").arg(++n));
    QThreadPool::globalInstance()->waitForDone();
}
BENCHMARK(BM_RenameWithDeletions)->Arg(2'000)->Arg(8'000)->Arg(32'000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return tavlo::bench::runQuietBenchmarks(argc, argv);
}
