// Runs the SDL output on the driver the environment names: the test
// environment sets SDL_AUDIODRIVER=dummy, which calls back at the buffer's
// pace without a sound card.
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioPlayerNode.h"
#include "platform/audio/SdlAudioDevice.h"
#include "support/AudioTestSupport.h"
#include "support/WorkClock.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using namespace tavlo;

namespace {

// Carries what SDL's thread rendered over to the test thread; the mutex guards both numbers.
struct BlockWatch {
    std::mutex mutex;
    std::condition_variable heard;
    qsizetype frames = 0;
    float peak = 0;

    // Static, with the object passed as context, because the mixer takes a plain function pointer.
    static void observe(void* context, const float* block, qsizetype frames)
    {
        auto* self = static_cast<BlockWatch*>(context);
        // Measured before the lock is taken, to hold it briefly. The block is interleaved stereo,
        // so it has two floats per frame.
        const float peak = test::peak({block, static_cast<size_t>(frames * 2)});
        std::lock_guard lock(self->mutex);
        self->frames = frames;
        self->peak = std::max(self->peak, peak);
        self->heard.notify_all();
    }
};

}  // namespace

TEST(AudioDeviceSdl, OpensStartsRendersStopsAndClosesOnTheDummyDriver)
{
    // Stops here under another driver, before a real sound card is opened.
    ASSERT_EQ(qgetenv("SDL_AUDIODRIVER"), QByteArray("dummy"));
    auto device = SdlAudioDevice::create();
    ASSERT_TRUE(device);
    // The mixer takes ownership on the next line; this pointer stays usable only as long as the
    // mixer keeps the device.
    SdlAudioDevice* sdl = device.get();
    AudioMixer mixer(std::move(device));
    BlockWatch watch;
    mixer.setRenderObserver(&BlockWatch::observe, &watch);

    auto engine = AudioEngine::create(mixer);
    AudioPlayerNode node(engine);
    node.scheduleBuffer(AudioBuffer::make({AudioMixer::kSampleRate, 1}, std::vector<float>(64, 0.5f)),
                        AudioSchedule::loop);
    ASSERT_EQ(engine->start(), std::nullopt);
    EXPECT_EQ(sdl->bufferFrames(), AudioMixer::kDeviceBufferFrames);
    node.play();
    {
        // Waits for SDL's thread to render the loop (a few milliseconds).
        std::unique_lock lock(watch.mutex);
        // The wait gives up the mutex so that observe can take it. Silent blocks rendered before
        // play leave the peak at zero and do not end the wait.
        ASSERT_TRUE(watch.heard.wait_for(lock, std::chrono::milliseconds(test::busyBoundMs(std::chrono::seconds(10))),
                                         [&] { return watch.peak > 0; }));
        EXPECT_EQ(watch.frames, AudioMixer::kDeviceBufferFrames);
        EXPECT_FLOAT_EQ(watch.peak, 0.5f);
    }
    engine->stop();
    mixer.closeDevice();
    // The watch is declared after the mixer and so is destroyed first; the mixer must not keep its
    // address.
    mixer.setRenderObserver(nullptr, nullptr);
    EXPECT_NE(engine->start(), std::nullopt);
}
