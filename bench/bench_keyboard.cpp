// The keyboard's two costs: building a character resolver when the layout
// changes, and the highlight work of one keystroke. The layout is the largest
// the app can be given: every one of the 48 character keys typing something
// on all four levels, with the dead-key characters among the Option outputs
// so the dead-key step composes too. The keystroke counts heap allocations
// (allocsPerKeystroke): only the small key-code and finger sets may allocate.
#include "keyboard/CharacterResolver.h"
#include "keyboard/KeyboardViewModel.h"
#include "keyboard/LogicalKeyboardLayout.h"
#include "model/Unicode.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> allocations{0};

}  // namespace

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

using namespace tavlo;

namespace {

// The built-in key codes with four outputs each: the built-in normal and
// shifted outputs, and two Option levels drawn from the dead-key characters
// and then Latin-1 and Latin Extended-A letters and signs.
LogicalKeyboardLayout fourLevelLayout()
{
    QStringList extras;
    for (const auto& entry : CharacterResolver::deadKeyCompositions())
        extras.append(entry.deadKey);
    for (char32_t c = 0xA1; extras.size() < 96; ++c) {
        if (c != 0xA8 && c != 0xB4 && c != 0xB8 && c != 0xAD)
            extras.append(QString::fromUcs4(&c, 1));
    }
    LogicalKeyboardLayout layout = LogicalKeyboardLayout::builtIn();
    layout.id = QStringLiteral("four_levels");
    for (qsizetype i = 0; i < layout.keys.size(); ++i) {
        auto& key = layout.keys[i];
        if (!key.shifted)
            key.shifted = key.normal.toUpper();
        key.option = extras.at(2 * i);
        key.optionShift = extras.at(2 * i + 1);
    }
    return layout;
}

void BM_BuildResolver(benchmark::State& state)
{
    const LogicalKeyboardLayout layout = state.range(0) ? fourLevelLayout() : LogicalKeyboardLayout::builtIn();
    qsizetype entries = 0;
    for (auto _ : state) {
        const CharacterResolver resolver(layout);
        entries = resolver.reverseMap().size();
        benchmark::DoNotOptimize(entries);
    }
    state.SetLabel(state.range(0) ? "four levels on 48 keys" : "built-in qwerty_en");
    state.counters["reverseEntries"] = double(entries);
}
BENCHMARK(BM_BuildResolver)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One keystroke as the key input and the main window drive the model: the key
// goes down (step update), the cursor moves on (next highlight, step update),
// the key comes up (step update). The text mixes plain letters, capitals,
// Option characters and dead-key sequences.
void BM_Keystroke(benchmark::State& state)
{
    ManualClock clock;
    ManualScheduler scheduler(clock);
    KeyboardViewModel model(scheduler);
    const CharacterResolver resolver(fourLevelLayout());
    const QStringList text = text::graphemes(
        QString::fromUtf8("The quick Brown fox jumps over the lazy Dog, \u00E0 la fa\u00E7on ~ ^ \u00A1Vamos! 42 "));
    QList<quint16> keys;
    for (const QString& c : text)
        keys.append(resolver.reverseEntry(c) ? resolver.reverseEntry(c)->keyCode : quint16(0));

    qsizetype index = 0;
    model.highlightNextCharacter(text.first(), &resolver);
    const long long before = allocations.load();
    for (auto _ : state) {
        model.keyDown(keys.at(index));
        index = (index + 1) % text.size();
        model.highlightNextCharacter(text.at(index), &resolver);
        model.updateStepHighlights();
        model.setPressedKeyCodes({});
    }
    state.counters["allocsPerKeystroke"] =
        benchmark::Counter(double(allocations.load() - before), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Keystroke);

}  // namespace

BENCHMARK_MAIN();
