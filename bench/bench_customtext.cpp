// Cleaning and tokenising a text at the import's size limit (5 MiB of
// UTF-8): prose with curly quotes, dashes, ligatures, no-break spaces, soft
// hyphens, CR LF line ends, indented lines and blank-line paragraphs.
// Extracting the text of a generated 30 MiB EPUB book, handing out a 5 MiB
// text in session chunks, and searching 50 texts of 1 MiB.
#include "../tests/support/RandomBytes.h"
#include "../tests/support/ZipWriter.h"
#include "LargeText.h"
#include "customtext/CustomTextCleaner.h"
#include "customtext/CustomTextReader.h"
#include "customtext/CustomTextStore.h"
#include "customtext/EPUBImporter.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavlo;
namespace test = tavlo::test;

namespace {

using bench::largeText;

}  // namespace

static void BM_Clean(benchmark::State& state)
{
    const QString text = largeText();
    CustomTextCleanupOptions options;
    options.removeHeadings = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(CustomTextCleaner::clean(text, options));
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}
BENCHMARK(BM_Clean)->Arg(0)->Arg(1)->ArgName("removeHeadings")->Unit(benchmark::kMillisecond);

static void BM_Tokenize(benchmark::State& state)
{
    const QString cleaned = CustomTextCleaner::clean(largeText(), {});
    for (auto _ : state)
        benchmark::DoNotOptimize(CustomTextCleaner::tokenize(cleaned));
    state.SetBytesProcessed(state.iterations() * cleaned.toUtf8().size());
}
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

// 30 MiB: 200 chapters of about 22 KiB of prose (4.4 MiB of text) and
// pictures that do not compress.
static void BM_EpubExtract(benchmark::State& state)
{
    static const QByteArray archive = [] {
        test::EpubBook book;
        book.title = "Generated";
        const QByteArray paragraph = "<p>" + largeText().left(550).toUtf8() + "</p>\n";
        for (int i = 0; i < 200; ++i)
            book.chapters.append(
                {"c" + QByteArray::number(i) + ".xhtml", test::EpubBook::page(paragraph.repeated(40))});
        const qsizetype pictures = (30 * 1024 * 1024 - book.archive().size()) / (1 << 20) + 1;
        for (int i = 0; i < pictures; ++i)
            book.extraEntries.append(
                {"OEBPS/images/p" + QByteArray::number(i) + ".jpg", test::randomBytes(1 << 20, i)});
        return book.archive();
    }();
    qint64 textBytes = 0;
    for (auto _ : state) {
        const auto book = EPUBImporter::extractText(archive);
        textBytes = std::get<EPUBImporter::Book>(book).text.toUtf8().size();
    }
    state.counters["archiveMiB"] = static_cast<double>(archive.size()) / (1 << 20);
    state.counters["textMiB"] = static_cast<double>(textBytes) / (1 << 20);
    state.SetBytesProcessed(state.iterations() * archive.size());
}
BENCHMARK(BM_EpubExtract)->Unit(benchmark::kMillisecond);

// Every chunk of 500 characters of a cleaned 5 MiB text, as a session
// without a time limit would take them.
static void BM_NextChunk(benchmark::State& state)
{
    QTemporaryDir dir;
    CustomTextStore store(dir.path());
    const QString cleaned = CustomTextCleaner::clean(largeText(), {});
    auto prepared = CustomTextStore::prepareTextImport(QStringLiteral("Large"), cleaned);
    const QString id = store.commitImport(prepared).id;
    qint64 chunks = 0;
    for (auto _ : state) {
        const auto reader = CustomTextReader::make(store, id);
        chunks = 0;
        while (!reader->nextChunk(500).isEmpty())
            ++chunks;
    }
    state.counters["chunks"] = static_cast<double>(chunks);
    state.SetBytesProcessed(state.iterations() * cleaned.toUtf8().size());
}
BENCHMARK(BM_NextChunk)->Unit(benchmark::kMillisecond);

// A query found in none of 50 texts of 1 MiB: each file is read and looked
// through twice.
static void BM_Search(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray text = CustomTextCleaner::clean(largeText(), {}).toUtf8().left(1 << 20);
    QList<CustomTextStore::SearchItem> items;
    for (int i = 0; i < 50; ++i) {
        const QString path = dir.filePath(QStringLiteral("%1.txt").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            state.SkipWithError("cannot write the texts");
        items.append({QString::number(i), QStringLiteral("Text %1").arg(i), path});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(CustomTextStore::searchItems(QStringLiteral("lighthouse keeper"), items));
    state.SetBytesProcessed(state.iterations() * 50 * text.size());
}
BENCHMARK(BM_Search)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
