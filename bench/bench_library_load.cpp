// The library's load at launch, on the GUI thread (loadIfNeeded, as the
// session coordinator's set-up calls it): the index read, and every text's
// words counted from its file. A library of 500 short texts, 500 long ones,
// and one text of 1.5 MB. Reported: the time the calling thread is held; the
// counting that runs beside it on the pool is waited for outside the timing.
// BM_IndexReadCounted is the read with every text counted on the calling
// thread, as the launch's load once did (and a background load still does).
#include "QuietCoreMain.h"
#include "customtext/CustomText.h"
#include "customtext/CustomTextStore.h"
#include "platform/Clock.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUuid>

using namespace tavlo;

namespace {

// `words` words of three to nine letters, as prose is.
QByteArray wordsOf(qint64 words, int seed)
{
    static const char* const kWords[] = {"lighthouse", "keeper",  "the",   "of",     "harbour", "evening",
                                         "and",        "quietly", "storm", "window", "across",  "salt"};
    QByteArray bytes;
    bytes.reserve(words * 7);
    for (qint64 i = 0; i < words; ++i) {
        if (i > 0)
            bytes += ' ';
        bytes += kWords[(i * 7 + seed) % 12];
    }
    return bytes;
}

struct Library {
    QTemporaryDir dir{bench::benchFolderTemplate(QStringLiteral("tavlo-library-load"))};
    qint64 bytes = 0;

    Library(int texts, qint64 wordsPerText)
    {
        ManualClock clock(1'700'000'000);
        QJsonArray index;
        for (int i = 0; i < texts; ++i) {
            CustomText text;
            text.id = QStringLiteral("custom_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
            text.name = QStringLiteral("Text %1").arg(i);
            text.createdAt = clock.nowDate();
            text.updatedAt = clock.nowDate();
            text.order = i;
            text.wordCount = wordsPerText;
            const QByteArray words = wordsOf(wordsPerText, i);
            text.byteSize = words.size();
            bytes += words.size();
            index.append(text.toJson());
            QFile file(dir.filePath(text.id + QStringLiteral(".txt")));
            if (!file.open(QIODevice::WriteOnly) || file.write(words) != words.size())
                qFatal("cannot write a text");
        }
        QFile file(dir.filePath(QStringLiteral("index.json")));
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(index).toJson()) < 0)
            qFatal("cannot write the index");
    }
};

}  // namespace

static void BM_LaunchLoad(benchmark::State& state)
{
    const Library library(static_cast<int>(state.range(0)), state.range(1));
    ManualClock clock(1'700'000'000);
    for (auto _ : state) {
        CustomTextStore store(library.dir.path(), clock);
        store.loadIfNeeded();
        benchmark::DoNotOptimize(store.entries().size());
        state.PauseTiming();
        // What the load left to the pool ends before the store goes.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * library.bytes);
}
BENCHMARK(BM_LaunchLoad)
    ->Args({500, 500})
    ->Args({500, 20'000})
    ->Args({1, 250'000})
    ->ArgNames({"texts", "words"})
    ->Unit(benchmark::kMillisecond);

static void BM_IndexReadCounted(benchmark::State& state)
{
    const Library library(static_cast<int>(state.range(0)), state.range(1));
    ManualClock clock(1'700'000'000);
    const QString index = library.dir.filePath(QStringLiteral("index.json"));
    for (auto _ : state) {
        const CustomTextStore::IndexRead read =
            CustomTextStore::readIndex(index, clock, CustomTextStore::Counting::now);
        benchmark::DoNotOptimize(read.entries.size());
    }
    state.SetBytesProcessed(state.iterations() * library.bytes);
}
BENCHMARK(BM_IndexReadCounted)
    ->Args({500, 500})
    ->Args({500, 20'000})
    ->Args({1, 250'000})
    ->ArgNames({"texts", "words"})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::runQuietBenchmarks(argc, argv);
}
