// Cleaning and tokenising a text at the import's size limit (5 MiB of
// UTF-8): prose with curly quotes, dashes, ligatures, no-break spaces, soft
// hyphens, CR LF line ends, indented lines and blank-line paragraphs.
#include "customtext/CustomTextCleaner.h"
#include "customtext/CustomTextStore.h"

#include <benchmark/benchmark.h>

using namespace tavlo;

namespace {

QString largeText()
{
    static const QString text = [] {
        const QString paragraph = QStringLiteral(
            "\u201CIt was the best of times,\u201D she said \u2014 and the \uFB01re burned on\u2026\r\n"
            "  The old\u00A0keeper climbed the stairs, trimmed the wick and watched the ships\u00AD pass.\r\n"
            "\u00C9t\u00E9 \u00E0 Paris: caf\u00E9, na\u00EFve, \u0434\u043E\u0431\u0440\u044B\u0439 \u0434\u0435\u043D\u044C.\t Done.\r\n"
            "\r\n");
        QString out;
        while (out.toUtf8().size() + paragraph.toUtf8().size() <= CustomTextStore::kMaxTextBytes)
            out += paragraph.repeated(256);
        return out;
    }();
    return text;
}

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

BENCHMARK_MAIN();
