// From a play request to the device callback that renders the sound's
// first frame at frame 0 of its block, for the benchmarks of the audio path.
#pragma once

#include "platform/audio/AudioMixer.h"
#include "platform/audio/SdlAudioDevice.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace tavlo::bench {

// SDL's output over its dummy driver (unless the environment names one);
// none, with the benchmark skipped, when SDL's audio does not start.
inline std::unique_ptr<SdlAudioDevice> sdlDeviceForLatency(benchmark::State& state)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto device = SdlAudioDevice::create();
    if (!device)
        state.SkipWithError("SDL audio did not start");
    return device;
}

class FirstFrameWatch {
public:
    using Clock = std::chrono::steady_clock;

    // `onset`: the sound's first sounding frame (0 unless it fades in).
    explicit FirstFrameWatch(qsizetype onset) : onset_(onset) {}

    // The sound started at frame 0 of `block` when its first sounding frame
    // sounds there and the frame before it is silent.
    static void observe(void* context, const float* block, qsizetype)
    {
        auto* self = static_cast<FirstFrameWatch*>(context);
        const qsizetype k = self->onset_;
        if (block[2 * k] == 0.0f || (k > 0 && block[2 * (k - 1)] != 0.0f))
            return;
        const auto now = Clock::now();
        std::lock_guard lock(self->mutex_);
        if (!self->waiting_)
            return;
        self->waiting_ = false;
        self->heardAt_ = now;
        self->heard_.notify_all();
    }

    // Calls `request` and waits for the block that starts the sound; the
    // time in milliseconds, none after a second without it.
    std::optional<double> time(const std::function<void()>& request)
    {
        std::unique_lock lock(mutex_);
        waiting_ = true;
        const auto requestedAt = Clock::now();
        lock.unlock();
        request();
        lock.lock();
        if (!heard_.wait_for(lock, std::chrono::seconds(1), [&] { return !waiting_; }))
            return std::nullopt;
        return std::chrono::duration<double, std::milli>(heardAt_ - requestedAt).count();
    }

private:
    qsizetype onset_;
    std::mutex mutex_;
    std::condition_variable heard_;
    bool waiting_ = false;
    Clock::time_point heardAt_;
};

// Times each iteration's `request` on `mixer`, whose `device` is running:
// `silence` first ends what still sounds, then a wait of 15 to 26 ms puts
// the request anywhere between two callbacks. Reports mean_ms, worst_ms and
// buffer_ms (the buffer the device obtained).
inline void measureFirstFrameLatency(benchmark::State& state, AudioMixer& mixer, const SdlAudioDevice& device,
                                     qsizetype onset, const std::function<void()>& silence,
                                     const std::function<void()>& request)
{
    FirstFrameWatch watch(onset);
    mixer.setRenderObserver(&FirstFrameWatch::observe, &watch);
    std::mt19937 random(7);
    std::vector<double> latencies;
    for (auto _ : state) {
        silence();
        std::this_thread::sleep_for(std::chrono::microseconds(15'000 + random() % 11'000));
        const auto latency = watch.time(request);
        if (!latency) {
            state.SkipWithError("the sound never started at frame 0 of a block");
            break;
        }
        latencies.push_back(*latency);
    }
    mixer.setRenderObserver(nullptr, nullptr);
    if (latencies.empty())
        return;
    double sum = 0;
    for (double l : latencies)
        sum += l;
    state.counters["mean_ms"] = sum / static_cast<double>(latencies.size());
    state.counters["worst_ms"] = *std::max_element(latencies.begin(), latencies.end());
    state.counters["buffer_ms"] = 1000.0 * device.bufferFrames() / AudioMixer::kSampleRate;
}

}  // namespace tavlo::bench
