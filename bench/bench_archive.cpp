// The archive export of a large library: a history of 100,000 sessions in
// the main profile (and 10,000 in another), 300 library texts and two learn
// files, exported into a fresh package per iteration. Counters: the package
// size (bytes; the restore takes at most 500,000,000 for the database) and
// the longest wait of a session write started while the copy runs (seconds).
//
//   bench_archive [--fixture DIR] [Google Benchmark flags]
#include "fixture/FixtureBenchMain.h"
#include "fixture/HistoryFixture.h"

#include "backup/ExportArchiveService.h"
#include "customtext/CustomTextStore.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <atomic>
#include <chrono>
#include <thread>

using namespace tavlo;

namespace {

// Builds one data folder from a prepared history database plus generated texts, then times its
// export while a second thread keeps writing to the same database. `main` passes the fixture's
// folder through `g_fixtureFolder`, which must be set before the benchmark first runs, because
// `ArchiveBench` copies the database from there when it is built. The export service and the
// writer thread share that object's pool, so the writes compete with the copy.
constexpr qint64 kFixtureSessions = 100'000;
QString g_fixtureFolder;

// `data` is initialised from `root`, so `root` has to stay declared above it.
struct ArchiveBench {
    QTemporaryDir root;
    QString data = root.filePath(QStringLiteral("data"));
    std::shared_ptr<DatabasePool> pool;

    // Creating CustomTexts also creates the data folder that the database copy needs. The copy
    // comes before the pool opens that path, since QFile::copy does not overwrite an existing
    // file.
    ArchiveBench()
    {
        QDir().mkpath(data + QStringLiteral("/CustomTexts"));
        QFile::copy(g_fixtureFolder + QStringLiteral("/tavlo.db"), data + QStringLiteral("/tavlo.db"));
        pool = std::make_shared<DatabasePool>(data + QStringLiteral("/tavlo.db"), DatabaseManager::configuration());
        for (const char* name : {"learn_progress.json", "learn_progress_second.json"}) {
            QFile file(data + QLatin1Char('/') + QLatin1String(name));
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(20'000, ' '));
        }
        QList<CustomText> entries;
        const QDateTime at = QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
        // 27 bytes repeated 400 times is 10,800 bytes; 300 texts with two files each come to
        // 6,480,000 bytes.
        const QByteArray body = QByteArray("lorem ipsum dolor sit amet ").repeated(400);
        for (int i = 0; i < 300; ++i) {
            CustomText text;
            text.id = QStringLiteral("custom_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
            text.name = QStringLiteral("Text %1").arg(i);
            text.createdAt = text.updatedAt = at.addSecs(i);
            text.order = i;
            entries.append(text);
            for (const char* suffix : {".txt", ".raw.txt"}) {
                QFile file(data + QStringLiteral("/CustomTexts/") + text.id + QLatin1String(suffix));
                file.open(QIODevice::WriteOnly);
                file.write(body);
            }
        }
        QFile index(data + QStringLiteral("/CustomTexts/index.json"));
        index.open(QIODevice::WriteOnly);
        // Written after the loop, when `entries` holds all 300 ids under which the text files were
        // saved.
        index.write(CustomTextStore::encodeIndex(entries));
    }
};

// Adds up file lengths through all subfolders, dotfiles included; an empty or missing folder gives
// 0.
qint64 folderBytes(const QString& folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

void BM_ArchiveExport(benchmark::State& state)
{
    // Static, so a repeated call reuses the folder and pool instead of paying for the setup again.
    static ArchiveBench* env = new ArchiveBench;
    const ExportArchiveService service([p = env->pool]() -> std::shared_ptr<DatabaseWriter> { return p; },
                                       [folder = env->data] { return folder; });
    qint64 packageBytes = 0;
    double longestWait = 0;
    int n = 0;
    for (auto _ : state) {
        const QString package = env->root.filePath(QStringLiteral("out/Backup-%1.tavloarchive").arg(n++));
        QDir().mkpath(env->root.filePath(QStringLiteral("out")));
        std::atomic<bool> done{false};
        // Session-sized writes while the copy runs; the slowest is what a
        // user finishing a session would wait.
        std::thread writer([&] {
            while (!done.load()) {
                const auto start = std::chrono::steady_clock::now();
                env->pool->write([](Connection& c) { c.execute(QStringLiteral("PRAGMA user_version = 1")); });
                const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                // Only the writer thread touches `longestWait` until `join`, so it needs no
                // atomic. The figure includes the write itself as well as the wait for its turn.
                longestWait = std::max(longestWait, waited);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        service.exportArchive(package);
        done = true;
        writer.join();
        // Measuring and deleting the package stay out of the timing, and deleting it keeps
        // packages from piling up on the disk.
        state.PauseTiming();
        packageBytes = folderBytes(package);
        QDir(package).removeRecursively();
        state.ResumeTiming();
    }
    // The size is the last iteration's, while the wait is the longest over all iterations.
    state.counters["package_bytes"] = static_cast<double>(packageBytes);
    state.counters["longest_write_wait_s"] = longestWait;
}
BENCHMARK(BM_ArchiveExport)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return bench::runFixtureBenchmarks(argc, argv, "bench_archive", kFixtureSessions,
                                       [](const QString& folder) { g_fixtureFolder = folder; });
}
