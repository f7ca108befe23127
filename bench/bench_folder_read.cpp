// A computer joining a sync folder in which N devices each wrote one line of
// the same record, none having seen the others' (N heads of one name).
//
// BM_FirstPage: a fresh database's first fetchZoneChanges (the index of
// every device's files built, then one page). BM_EveryPage: a fresh
// database fetching until no more comes; each head of the name needs a page
// of its own. Counters: pages, and the database's own counts of the entries
// it looked at (entries_compared) and of the folders it listed
// (folders_listed). N is 10, 100 and 1,000.
//
// BM_LinesOfOneRecord: a fresh database's first page of a folder of one
// segment of N lines of one record (N 2,000, 8,000 and 32,000); the time
// grows with N, not its square. BM_LookAgain: one more fetch and holdings of
// a database that has read the folder before, which holds a 64 MiB segment
// without its end line and a 4 MiB asset of the right size but wrong bytes:
// neither is read again (bytes_read counts what the look read).
//
//   bench_folder_read [Google Benchmark flags]
//
// The folder is a temporary one unless TAVLO_BENCH_DIR names another place.
#include "QuietCoreMain.h"
#include "platform/Clock.h"
#include "platform/cloud/FolderCloudDatabase.h"
#include "platform/cloud/FolderLayout.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

using namespace tavlo;

namespace {

const cloud::ZoneID kZone{QStringLiteral("TavloSessions")};
const QString kReader = QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000e7");

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A folder of `devices` devices, each with one segment holding its save of "x".
struct ManyDevices {
    explicit ManyDevices(int devices)
    {
        ok = writeFile(cloud::FolderLayout::accountFile(dir.path()),
                       cloud::FolderLayout::accountFileBytes(QStringLiteral("5e5e5e5e-0000-4000-8000-0000000000e7")))
             && writeFile(dir.filePath(QStringLiteral("zones/TavloSessions/zone.json")),
                          cloud::FolderLayout::zoneFileBytes(kZone.zoneName));
        for (int i = 0; ok && i < devices; ++i) {
            const QString device = QStringLiteral("%1-0000-4000-8000-000000000000").arg(i + 1, 8, 16, QLatin1Char('0'));
            const QByteArray line = "{\"op\":\"save\",\"name\":\"x\",\"type\":\"Session\",\"tag\":\"t"
                                    + QByteArray::number(i)
                                    + "\",\"seen\":{},\"createdAt\":1,\"modifiedAt\":" + QByteArray::number(1000 + i)
                                    + ",\"fields\":[[\"n\",{\"i\":\"" + QByteArray::number(i) + "\"}]]}\n{\"end\":1}\n";
            ok = writeFile(dir.filePath(QStringLiteral("zones/TavloSessions/devices/%1/1.jsonl").arg(device)), line);
        }
    }
    QTemporaryDir dir{bench::benchFolderTemplate(QStringLiteral("tavlo-folder-read-bench"))};
    bool ok = false;
};

// A folder of one device's segment of `lines` lines of "x", its stamps rising.
struct OneRecord {
    explicit OneRecord(int lines)
    {
        QByteArray bytes;
        for (int i = 0; i < lines; ++i) {
            bytes += "{\"op\":\"save\",\"name\":\"x\",\"type\":\"Session\",\"tag\":\"t" + QByteArray::number(i)
                     + "\",\"createdAt\":1,\"modifiedAt\":" + QByteArray::number(1000 + i)
                     + ",\"fields\":[[\"n\",{\"i\":\"" + QByteArray::number(i) + "\"}]]}\n";
        }
        bytes += "{\"end\":" + QByteArray::number(lines) + "}\n";
        ok = writeFile(cloud::FolderLayout::accountFile(dir.path()),
                       cloud::FolderLayout::accountFileBytes(QStringLiteral("5e5e5e5e-0000-4000-8000-0000000000e7")))
             && writeFile(dir.filePath(QStringLiteral("zones/TavloSessions/zone.json")),
                          cloud::FolderLayout::zoneFileBytes(kZone.zoneName))
             && writeFile(dir.filePath(QStringLiteral("zones/TavloSessions/devices/"
                                                      "0b0b0b0b-0000-4000-8000-0000000000e8/1.jsonl")),
                          bytes);
    }
    QTemporaryDir dir{bench::benchFolderTemplate(QStringLiteral("tavlo-folder-read-bench"))};
    bool ok = false;
};

void BM_LinesOfOneRecord(benchmark::State& state)
{
    static std::map<int, std::unique_ptr<OneRecord>> folders;
    auto& folder = folders[int(state.range(0))];
    if (!folder)
        folder = std::make_unique<OneRecord>(int(state.range(0)));
    if (!folder->ok) {
        state.SkipWithError("the folder could not be written");
        return;
    }
    for (auto _ : state) {
        cloud::FolderCloudDatabase reader(folder->dir.path(), kReader, Clock::system());
        const auto page = bench::waitFor(reader.fetchZoneChanges(kZone, std::nullopt, 400));
        if (!page.ok() || page.value->modifications.size() != 1) {
            state.SkipWithError("the first page is not one record");
            return;
        }
        state.counters["entries_compared"] = double(reader.readWork().entriesCompared);
    }
}
BENCHMARK(BM_LinesOfOneRecord)->Arg(2'000)->Arg(8'000)->Arg(32'000)->Unit(benchmark::kMillisecond);

// Counts the bytes read.
class CountingIo final : public cloud::FolderIo {
public:
    Listing list(const QString& folder) override { return inner->list(folder); }
    Stat lstat(const QString& path) override { return inner->lstat(path); }
    Read read(const QString& path, qint64 maxBytes) override
    {
        Read read = inner->read(path, maxBytes);
        bytesRead += read.bytes.size();
        return read;
    }
    int writeAtomically(const QString& root, const QString& path, const QByteArray& bytes) override
    {
        return inner->writeAtomically(root, path, bytes);
    }
    int makeDirectories(const QString& root, const QString& path) override
    {
        return inner->makeDirectories(root, path);
    }
    int remove(const QString& root, const QString& path) override { return inner->remove(root, path); }

    std::shared_ptr<cloud::FolderIo> inner = cloud::FolderIo::standard();
    std::atomic<qint64> bytesRead{0};
};

void BM_LookAgain(benchmark::State& state)
{
    static OneRecord folder(10);
    const QString device = folder.dir.filePath(QStringLiteral("zones/TavloSessions/devices/"
                                                              "0b0b0b0b-0000-4000-8000-0000000000e8"));
    static const bool written = [&] {
        const QByteArray words(4 * 1024 * 1024, 'w');
        const QByteArray sha = QCryptographicHash::hash(words, QCryptographicHash::Sha256).toHex();
        return writeFile(device + QStringLiteral("/2.jsonl"), QByteArray(64 * 1024 * 1024, ' '))
               && writeFile(device + QStringLiteral("/assets/") + QString::fromLatin1(sha),
                            QByteArray(words.size(), 'x'))
               && writeFile(device + QStringLiteral("/3.jsonl"),
                            "{\"op\":\"save\",\"name\":\"t\",\"type\":\"Text\",\"tag\":\"a\",\"createdAt\":1,"
                            "\"modifiedAt\":5,\"fields\":[[\"words\",{\"a\":{\"sha256\":\""
                                + sha + "\",\"size\":" + QByteArray::number(words.size()) + "}}]]}\n{\"end\":1}\n");
    }();
    if (!folder.ok || !written) {
        state.SkipWithError("the folder could not be written");
        return;
    }
    const auto io = std::make_shared<CountingIo>();
    cloud::FolderCloudDatabase reader(folder.dir.path(), kReader, Clock::system(), io);
    auto first = bench::waitFor(reader.fetchZoneChanges(kZone, std::nullopt, 400));
    if (!first.ok()) {
        state.SkipWithError("the first fetch failed");
        return;
    }
    const QByteArray token = first.value->token;
    for (auto _ : state) {
        const qint64 before = io->bytesRead;
        const auto page = bench::waitFor(reader.fetchZoneChanges(kZone, token, 400));
        const auto held = bench::waitFor(reader.fetchHoldings(kZone, true));
        if (!page.ok() || !held.ok()) {
            state.SkipWithError("a look failed");
            return;
        }
        state.counters["bytes_read"] = double(io->bytesRead - before);
    }
}
BENCHMARK(BM_LookAgain)->Unit(benchmark::kMillisecond);

ManyDevices& folderOf(int devices)
{
    static std::map<int, std::unique_ptr<ManyDevices>> folders;
    auto& folder = folders[devices];
    if (!folder)
        folder = std::make_unique<ManyDevices>(devices);
    return *folder;
}

void BM_FirstPage(benchmark::State& state)
{
    ManyDevices& folder = folderOf(int(state.range(0)));
    if (!folder.ok) {
        state.SkipWithError("the folder could not be written");
        return;
    }
    for (auto _ : state) {
        cloud::FolderCloudDatabase reader(folder.dir.path(), kReader, Clock::system());
        const auto page = bench::waitFor(reader.fetchZoneChanges(kZone, std::nullopt, 400));
        if (!page.ok() || page.value->modifications.size() != 1) {
            state.SkipWithError("the first page is not one record");
            return;
        }
        state.counters["entries_compared"] = double(reader.readWork().entriesCompared);
    }
}
BENCHMARK(BM_FirstPage)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_EveryPage(benchmark::State& state)
{
    ManyDevices& folder = folderOf(int(state.range(0)));
    if (!folder.ok) {
        state.SkipWithError("the folder could not be written");
        return;
    }
    for (auto _ : state) {
        cloud::FolderCloudDatabase reader(folder.dir.path(), kReader, Clock::system());
        std::optional<QByteArray> token;
        qint64 pages = 0;
        qint64 records = 0;
        for (;;) {
            const auto page = bench::waitFor(reader.fetchZoneChanges(kZone, token, 400));
            if (!page.ok()) {
                state.SkipWithError("a page failed");
                return;
            }
            ++pages;
            records += page.value->modifications.size();
            token = page.value->token;
            if (!page.value->moreComing)
                break;
        }
        if (records != state.range(0)) {
            state.SkipWithError("not every head came");
            return;
        }
        state.counters["pages"] = double(pages);
        state.counters["entries_compared"] = double(reader.readWork().entriesCompared);
        state.counters["folders_listed"] = double(reader.readWork().foldersListed);
    }
}
BENCHMARK(BM_EveryPage)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return tavlo::bench::runQuietBenchmarks(argc, argv);
}
