// The key-click path. BM_KeyDownUp: playKeyDown followed by playKeyUp on a
// loaded shipped pack, on an offline mixer (what the GUI thread spends per
// keystroke). BM_KeyDownToFirstFrame: from playKeyDown to the end of the
// SDL callback that renders the click's first frame at frame 0 of its
// block, with the app's 512-frame buffer; run with SDL_AUDIODRIVER unset it
// uses SDL's dummy driver, which calls back at the buffer's pace.
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/SdlAudioDevice.h"
#include "sound/SoundPackGainCache.h"
#include "sound/TypingSoundService.h"

#include "FirstFrameLatency.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace tavlo;

namespace {

constexpr quint16 kLetter = 0;
constexpr quint16 kSpace = TypingSoundService::kSpaceKeyCode;

// A service over `mixer` with the default pack loaded; its background work
// runs at once on this thread.
struct LoadedService {
    ManualClock clock;
    ManualScheduler scheduler{clock};
    UserDefaults defaults;
    SoundPackGainCache cache{defaults};
    std::unique_ptr<TypingSoundService> service;

    explicit LoadedService(AudioMixer& mixer)
    {
        service = std::make_unique<TypingSoundService>(TypingSoundServices{&defaults, &scheduler,
                                                                           AudioEngine::create(mixer), nullptr, &cache,
                                                                           [](std::function<void()> job) { job(); }});
        for (int i = 0; i < 4; ++i)
            QCoreApplication::sendPostedEvents();
    }
    bool ready() const
    {
        const auto& sounds = service->currentBuffers();
        return service->engine().isRunning() && !sounds.downGeneric.empty() && sounds.downSpace;
    }
};

void BM_KeyDownUp(benchmark::State& state)
{
    AudioMixer mixer;
    LoadedService loaded(mixer);
    if (!loaded.ready()) {
        state.SkipWithError("no pack loaded");
        return;
    }
    for (auto _ : state) {
        loaded.service->playKeyDown(kLetter);
        loaded.service->playKeyUp(kLetter);
    }
}
BENCHMARK(BM_KeyDownUp)->Unit(benchmark::kMicrosecond);

void BM_KeyDownToFirstFrame(benchmark::State& state)
{
    auto device = bench::sdlDeviceForLatency(state);
    if (!device)
        return;
    const SdlAudioDevice& sdl = *device;
    AudioMixer mixer(std::move(device));
    LoadedService loaded(mixer);
    if (!loaded.ready()) {
        state.SkipWithError("no pack loaded, or the output did not open");
        return;
    }
    // The press fades in: find its first sounding frame.
    const AudioBuffer& space = **loaded.service->currentBuffers().downSpace;
    const auto samples = space.samples();
    const auto first = std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0.0f; });
    const qsizetype onset = (first - samples.begin()) / space.channelCount();
    bench::measureFirstFrameLatency(
        state, mixer, sdl, onset, [&] { loaded.service->stopPreview(); }, [&] { loaded.service->playKeyDown(kSpace); });
    loaded.service->engine().stop();
    mixer.closeDevice();
}
BENCHMARK(BM_KeyDownToFirstFrame)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.tavlo.TypingSoundService.debug=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
