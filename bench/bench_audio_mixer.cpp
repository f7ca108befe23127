// The audio path. BM_MixBlock: one 512-frame block with 29 voices playing
// (every node the app can have at once: 8 key clicks, the tick, and 5 nodes
// each for four chime players), next to the 10.7 ms the block lasts.
// BM_RequestToFirstFrame: from a play request on this thread to the SDL
// callback that renders the sound's first frame at frame 0 of its block;
// run with SDL_AUDIODRIVER unset it uses SDL's dummy driver, which calls
// back at the buffer's pace.
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioPlayerNode.h"
#include "platform/audio/SdlAudioDevice.h"

#include "FirstFrameLatency.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>

using namespace tavlo;

namespace {

constexpr double kBlockSeconds = AudioMixer::kDeviceBufferFrames / AudioMixer::kSampleRate;

AudioBufferPtr tone(int channels, int frames, double frequency)
{
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<float>(0.05 * std::sin(6.283185307 * frequency * i / 48'000.0)));
    return AudioBuffer::make({AudioMixer::kSampleRate, channels}, std::move(samples));
}

void BM_MixBlock(benchmark::State& state)
{
    AudioMixer mixer;
    auto engine = AudioEngine::create(mixer);
    if (engine->start())
        state.SkipWithError("engine did not start");
    engine->setOutputVolume(0.8f);
    std::vector<std::unique_ptr<AudioPlayerNode>> nodes;
    for (int i = 0; i < 29; ++i) {
        nodes.push_back(std::make_unique<AudioPlayerNode>(engine));
        // Key clicks are stereo files; the tick and the chimes are mono.
        nodes.back()->scheduleBuffer(tone(i < 8 ? 2 : 1, 4000 + 37 * i, 220.0 + 31 * i), AudioSchedule::loop);
        nodes.back()->play();
    }
    std::vector<float> block(AudioMixer::kDeviceBufferFrames * AudioMixer::kChannelCount);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        mixer.render(block.data(), AudioMixer::kDeviceBufferFrames);
        benchmark::DoNotOptimize(block.data());
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double perBlock = elapsed.count() / static_cast<double>(state.iterations());
    state.counters["block_us"] = perBlock * 1e6;
    state.counters["lasts_us"] = kBlockSeconds * 1e6;
    state.counters["share_pct"] = 100 * perBlock / kBlockSeconds;
}
BENCHMARK(BM_MixBlock);

void BM_RequestToFirstFrame(benchmark::State& state)
{
    auto device = bench::sdlDeviceForLatency(state);
    if (!device)
        return;
    const SdlAudioDevice& sdl = *device;
    AudioMixer mixer(std::move(device));
    auto engine = AudioEngine::create(mixer);
    AudioPlayerNode node(engine);
    if (engine->start()) {
        state.SkipWithError("the SDL output did not open");
        return;
    }
    node.play();
    // Shorter than a block, so a block starts with sound only when a request
    // started it at its first frame.
    const auto click = AudioBuffer::make(AudioMixer::format(), std::vector<float>(2 * 256, 0.5f));
    bench::measureFirstFrameLatency(
        state, mixer, sdl, 0, [] {}, [&] { node.scheduleBuffer(click, AudioSchedule::interrupt); });
    engine->stop();
    mixer.closeDevice();
}
BENCHMARK(BM_RequestToFirstFrame)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
