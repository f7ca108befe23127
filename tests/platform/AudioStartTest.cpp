// The app's audio output is made and opened on a thread of its own: the
// window never waits for it, and sound starts once it is ready.
#include "platform/Background.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioPlayerNode.h"
#include "platform/audio/BackgroundAudioDevice.h"
#include "support/AudioTestSupport.h"
#include "support/LogCapture.h"
#include "support/WorkClock.h"

#include <QThread>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using namespace tavlo;

namespace {

// An output whose open waits until the test lets it go (at most 5 s), as
// SDL's did on a D-Bus read; it records the threads it was made and opened
// on and every call.
struct SlowOutput {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    QStringList calls;
    QThread* madeOn = nullptr;
    QThread* openedOn = nullptr;

    void release()
    {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
    // Waits (at most 5 s of a quiet machine) until the open has begun.
    bool opening()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(test::busyBoundMs(std::chrono::seconds(5))),
                                [this] { return openedOn != nullptr; });
    }
    QStringList callsSoFar()
    {
        std::lock_guard lock(mutex);
        return calls;
    }

    class Device final : public AudioDevice {
    public:
        explicit Device(SlowOutput& output) : output_(output) {}
        std::optional<QString> start() override
        {
            std::unique_lock lock(output_.mutex);
            output_.openedOn = QThread::currentThread();
            output_.changed.notify_all();
            output_.changed.wait_for(lock, std::chrono::milliseconds(test::busyBoundMs(std::chrono::seconds(5))),
                                     [this] { return output_.released; });
            output_.calls << QStringLiteral("start");
            return std::nullopt;
        }
        void pause() override { record(QStringLiteral("pause")); }
        void close() override { record(QStringLiteral("close")); }

    private:
        void record(const QString& call)
        {
            std::lock_guard lock(output_.mutex);
            output_.calls << call;
        }
        SlowOutput& output_;
    };

    BackgroundAudioDevice::Maker maker()
    {
        return [this]() -> std::unique_ptr<AudioDevice> {
            {
                std::lock_guard lock(mutex);
                madeOn = QThread::currentThread();
            }
            return std::make_unique<Device>(*this);
        };
    }
};

}  // namespace

TEST(AudioStartOffGui, AnEngineStartsAtOnceWhileTheOutputOpensOnItsOwnThread)
{
    SlowOutput output;
    auto made = std::make_unique<BackgroundAudioDevice>(output.maker());
    BackgroundAudioDevice* device = made.get();
    AudioMixer mixer(std::move(made));
    auto engine = AudioEngine::create(mixer);

    EXPECT_EQ(engine->start(), std::nullopt);
    EXPECT_TRUE(engine->isRunning());
    ASSERT_TRUE(output.opening());
    EXPECT_TRUE(output.callsSoFar().isEmpty()) << "the start returned before the open did";

    // A sound asked for now plays from the mixer as soon as the output pulls.
    AudioPlayerNode node(engine);
    node.scheduleBuffer(AudioBuffer::make({AudioMixer::kSampleRate, 1}, std::vector<float>(64, 0.5f)));
    node.play();
    EXPECT_GT(test::peak(test::renderFrames(mixer, 16)), 0.4f);

    // The open ends; the pause asked for meanwhile follows it, then a close.
    output.release();
    engine->stop();
    ASSERT_TRUE(device->waitUntilSettled(5000));
    mixer.closeDevice();
    EXPECT_EQ(output.callsSoFar(), (QStringList{"start", "pause", "close"}));
    EXPECT_NE(output.madeOn, nullptr);
    EXPECT_NE(output.madeOn, QThread::currentThread());
    EXPECT_EQ(output.openedOn, output.madeOn);
}

TEST(AudioStartOffGui, AnOutputThatCannotBeMadeOrOpenedLeavesTheEngineRunningSilently)
{
    test::LogCapture log;
    {
        AudioMixer mixer(std::make_unique<BackgroundAudioDevice>([] { return std::unique_ptr<AudioDevice>(); }));
        auto engine = AudioEngine::create(mixer);
        EXPECT_EQ(engine->start(), std::nullopt);
        EXPECT_TRUE(engine->isRunning());
    }
    test::RecordingAudioDevice::Log refused{.calls = {}, .failOpen = true};
    auto made = std::make_unique<BackgroundAudioDevice>(
        [&refused] { return std::make_unique<test::RecordingAudioDevice>(refused); });
    BackgroundAudioDevice* device = made.get();
    AudioMixer mixer(std::move(made));
    auto engine = AudioEngine::create(mixer);
    EXPECT_EQ(engine->start(), std::nullopt);
    ASSERT_TRUE(device->waitUntilSettled(5000));
    EXPECT_EQ(refused.calls, QStringList{"start failed"});
    EXPECT_TRUE(log.contains(QStringLiteral("com.tavlo.BackgroundAudioDevice"),
                             QStringLiteral("The audio output did not open: No output device")));
}
