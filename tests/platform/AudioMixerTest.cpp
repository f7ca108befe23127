/*
 * Drives the mixer without a sound card: the tests pull blocks by calling render themselves and
 * compare the samples that come out. Nodes queue buffers, engines gate and scale their nodes, and
 * the mixer sums them all into one stereo block. A recording device stands in where the calls to
 * the output matter, and the last test renders on a second thread while nodes and engines come and
 * go.
 */
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioPlayerNode.h"
#include "support/AudioTestSupport.h"

#include <QSignalSpy>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace tavlo;
using test::leftChannel;
using test::renderFrames;

namespace {

AudioBufferPtr mono(std::vector<float> samples)
{
    return AudioBuffer::make({AudioMixer::kSampleRate, 1}, std::move(samples));
}

// Member order matters: the node needs the engine and the engine needs the mixer, and destruction
// runs the other way, so the mixer goes last.
struct AudioMixerRender : ::testing::Test {
    AudioMixer mixer;
    std::shared_ptr<AudioEngine> engine = AudioEngine::create(mixer);
    AudioPlayerNode node{engine};

    // Each call moves playback on by that many frames, so consecutive calls read one continuous
    // stream.
    std::vector<float> left(qsizetype frames) { return leftChannel(renderFrames(mixer, frames)); }
};

using V = std::vector<float>;
const AudioBufferPtr kA = mono({0.1f, 0.2f, 0.3f});
const AudioBufferPtr kB = mono({0.4f, 0.5f});

}  // namespace

TEST_F(AudioMixerRender, AppendPlaysInTurnAndInterruptCutsTheSoundInProgress)
{
    ASSERT_EQ(engine->start(), std::nullopt);
    node.scheduleBuffer(kA, AudioSchedule::append);
    node.scheduleBuffer(kB, AudioSchedule::append);
    node.play();
    // Three frames of kA and two of kB fill five of the seven; the rest must be silence.
    const auto stereo = renderFrames(mixer, 7);
    EXPECT_EQ(leftChannel(stereo), (V{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0, 0}));
    for (size_t i = 0; i < stereo.size(); i += 2)
        EXPECT_EQ(stereo[i], stereo[i + 1]) << "mono plays on both channels";

    node.scheduleBuffer(kA, AudioSchedule::append);
    node.scheduleBuffer(kA, AudioSchedule::append);
    EXPECT_EQ(left(2), (V{0.1f, 0.2f}));
    // Arrives with one frame of the first kA left and a second kA waiting. Both are dropped:
    // neither 0.3 nor a new 0.1 is heard after kB.
    node.scheduleBuffer(kB, AudioSchedule::interrupt);
    EXPECT_EQ(left(3), (V{0.4f, 0.5f, 0}));
}

TEST_F(AudioMixerRender, LoopRepeatsWithoutGapUntilStopDropsTheQueue)
{
    ASSERT_EQ(engine->start(), std::nullopt);
    node.scheduleBuffer(kA, AudioSchedule::loop);
    node.play();
    // Eight frames of a three-frame loop end after 0.2, so the next block has to open with 0.3.
    EXPECT_EQ(left(8), (V{0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f, 0.1f, 0.2f}));
    EXPECT_EQ(left(2), (V{0.3f, 0.1f}));  // the wrap carries across blocks too

    node.stop();
    EXPECT_FALSE(node.isPlaying());
    node.play();
    EXPECT_EQ(left(3), (V{0, 0, 0})) << "the loop was dropped with the queue";
}

TEST_F(AudioMixerRender, NodeStaysPlayingWhenItsQueueRunsDryAndStartsTheNextBufferAtOnce)
{
    ASSERT_EQ(engine->start(), std::nullopt);
    node.scheduleBuffer(kB);
    node.play();
    EXPECT_EQ(left(4), (V{0.4f, 0.5f, 0, 0}));
    EXPECT_TRUE(node.isPlaying());
    // No second play call is needed: the node kept playing through the silence, and the new buffer
    // starts at the next frame rendered.
    node.scheduleBuffer(kA);
    EXPECT_EQ(left(3), (V{0.1f, 0.2f, 0.3f}));
}

TEST_F(AudioMixerRender, RequestBetweenTwoBlocksIsHeardFromFrameZeroOfTheNext)
{
    ASSERT_EQ(engine->start(), std::nullopt);
    node.play();
    // A full silent block goes first, so the request falls exactly between two blocks.
    const auto silent = left(AudioMixer::kDeviceBufferFrames);
    EXPECT_EQ(silent.back(), 0.0f);
    node.scheduleBuffer(kA, AudioSchedule::interrupt);
    const auto next = left(AudioMixer::kDeviceBufferFrames);
    EXPECT_EQ((V{next[0], next[1], next[2], next[3]}), (V{0.1f, 0.2f, 0.3f, 0}));
}

TEST_F(AudioMixerRender, StoppedEngineKeepsItsQueueAndRendersSilence)
{
    // The buffer is queued before the engine runs. The refused play must not lose it, as the later
    // one starts at its first frame.
    node.scheduleBuffer(kA);
    node.play();
    EXPECT_FALSE(node.isPlaying()) << "play does nothing while the engine is stopped";
    ASSERT_EQ(engine->start(), std::nullopt);
    node.play();
    EXPECT_EQ(left(1), (V{0.1f}));

    // Stopping the engine freezes its nodes instead of clearing them: one frame of kA was heard,
    // the silent block uses up nothing, and 0.2 follows after the restart without another play.
    engine->stop();
    EXPECT_EQ(left(2), (V{0, 0}));
    EXPECT_TRUE(node.isPlaying());
    ASSERT_EQ(engine->start(), std::nullopt);
    EXPECT_EQ(left(3), (V{0.2f, 0.3f, 0})) << "resumes where it stopped";
}

TEST_F(AudioMixerRender, EngineVolumeScalesOnlyItsOwnVoices)
{
    auto other = AudioEngine::create(mixer);
    AudioPlayerNode otherNode(other);
    ASSERT_EQ(engine->start(), std::nullopt);
    ASSERT_EQ(other->start(), std::nullopt);
    engine->setOutputVolume(0.5f);
    node.scheduleBuffer(kB);
    otherNode.scheduleBuffer(kB);
    node.play();
    otherNode.play();
    // Only the first voice is halved: 0.4 gives 0.2 + 0.4 = 0.6 and 0.5 gives 0.25 + 0.5 = 0.75,
    // both below the limit, so no clipping blurs the sum.
    EXPECT_EQ(left(2), (V{0.4f * 0.5f + 0.4f, 0.5f * 0.5f + 0.5f}));

    // Volumes are held to 0 through 1, and NaN reads back as 0, so it cannot spread into the mix.
    const std::pair<float, float> clamped[] = {{2.0f, 1.0f}, {-1.0f, 0.0f}, {NAN, 0.0f}, {0.25f, 0.25f}};
    for (const auto& [set, read] : clamped) {
        engine->setOutputVolume(set);
        EXPECT_EQ(engine->outputVolume(), read) << set;
    }
}

TEST_F(AudioMixerRender, TwentyNineFullScaleVoicesStayWithinRange)
{
    ASSERT_EQ(engine->start(), std::nullopt);
    std::vector<float> square(2 * 256);
    // The sign flips every 64 floats, which is 32 stereo frames.
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 64) % 2 ? -1.0f : 1.0f;
    const auto loud = AudioBuffer::make(AudioMixer::format(), square);
    std::vector<std::unique_ptr<AudioPlayerNode>> nodes;
    // Nothing is rendered while the voices are added, so all 29 start together and never cancel
    // out. The raw sum is 29 or -29, and each output sample must be exactly 1 or -1.
    for (int i = 0; i < 29; ++i) {
        nodes.push_back(std::make_unique<AudioPlayerNode>(engine));
        nodes.back()->scheduleBuffer(loud, AudioSchedule::loop);
        nodes.back()->play();
    }
    for (float sample : renderFrames(mixer, AudioMixer::kDeviceBufferFrames))
        ASSERT_EQ(std::abs(sample), 1.0f);
}

TEST_F(AudioMixerRender, FinishedBuffersAreReleasedByTheNextCommandNotByTheRenderer)
{
    auto buffer = mono({0.1f, 0.2f});
    std::weak_ptr<const AudioBuffer> watch = buffer;
    ASSERT_EQ(engine->start(), std::nullopt);
    node.scheduleBuffer(buffer);
    // Leaves the queue holding the buffer, so the weak pointer shows when the mixer's side lets
    // go.
    buffer.reset();
    node.play();
    // Four frames run past the end of the two-frame buffer. It is finished by then, yet still
    // alive, because freeing memory could stall a render thread.
    renderFrames(mixer, 4);
    EXPECT_FALSE(watch.expired()) << "the render thread keeps the last reference";
    node.scheduleBuffer(kA);
    EXPECT_TRUE(watch.expired());
}

TEST(AudioMixer, EnginesShareTheDeviceThatPausesWhenNoneRunsAndFailsToOpen)
{
    test::RecordingAudioDevice::Log log;
    AudioMixer mixer(std::make_unique<test::RecordingAudioDevice>(log));
    auto first = AudioEngine::create(mixer);
    auto second = AudioEngine::create(mixer);

    EXPECT_EQ(first->start(), std::nullopt);
    EXPECT_EQ(second->start(), std::nullopt);
    EXPECT_EQ(first->start(), std::nullopt) << "a running engine starts again without error";
    first->stop();
    // Three start calls from two engines reach the device once, and the first stop does not touch
    // it while the second engine runs.
    EXPECT_EQ(log.calls, QStringList{QStringLiteral("start")});
    second->stop();
    EXPECT_EQ(log.calls.last(), QStringLiteral("pause"));
    EXPECT_EQ(mixer.runningEngineCount(), 0);

    log.failOpen = true;
    const auto error = first->start();
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, QStringLiteral("No output device"));
    EXPECT_FALSE(first->isRunning());

    // The device would open again now, so the refusal below can only come from the mixer having
    // been closed.
    log.failOpen = false;
    mixer.closeDevice();
    EXPECT_NE(first->start(), std::nullopt) << "no engine starts once the device is closed for good";
}

TEST(AudioMixer, ConfigurationChangeReopensTheDeviceForEnginesThatRun)
{
    test::RecordingAudioDevice::Log log;
    AudioMixer mixer(std::make_unique<test::RecordingAudioDevice>(log));
    auto restarts = AudioEngine::create(mixer);
    auto ignores = AudioEngine::create(mixer);
    auto stopped = AudioEngine::create(mixer);
    QSignalSpy heard(stopped.get(), &AudioEngine::configurationChanged);
    // Restarts from inside the signal, which re-enters the mixer while it is still handling the
    // change.
    QObject::connect(restarts.get(), &AudioEngine::configurationChanged, [&] {
        if (restarts->isRunning()) {
            restarts->stop();
            EXPECT_EQ(restarts->start(), std::nullopt);
        }
    });
    ASSERT_EQ(restarts->start(), std::nullopt);
    ASSERT_EQ(ignores->start(), std::nullopt);
    log.calls.clear();

    mixer.outputConfigurationChanged();
    EXPECT_EQ(heard.count(), 1);
    // One close and one start in all, although two engines run and one of them stops and starts
    // again in its handler.
    EXPECT_EQ(log.calls, (QStringList{QStringLiteral("close"), QStringLiteral("start")}));
    EXPECT_TRUE(restarts->isRunning());
    EXPECT_TRUE(ignores->isRunning());
    EXPECT_FALSE(stopped->isRunning());

    restarts->stop();
    ignores->stop();
    log.calls.clear();
    mixer.outputConfigurationChanged();
    EXPECT_EQ(log.calls, QStringList{QStringLiteral("close")}) << "nothing runs, nothing reopens";
}

TEST(AudioMixer, NodesAndEnginesComeAndGoWhileBlocksRender)
{
    AudioMixer mixer;
    // Atomic because the two threads share these flags; the renderer clears inRange and the test
    // reads it after the join.
    std::atomic<bool> done{false};
    std::atomic<bool> inRange{true};
    std::thread renderer([&] {
        std::vector<float> block(AudioMixer::kDeviceBufferFrames * 2);
        while (!done.load()) {
            mixer.render(block.data(), AudioMixer::kDeviceBufferFrames);
            // The negated comparison also catches NaN, for which "> 1" would be false.
            for (float sample : block)
                if (!(std::abs(sample) <= 1.0f))
                    inRange = false;
        }
    });
    const auto buffer = mono(std::vector<float>(300, 0.25f));
    for (int round = 0; round < 300; ++round) {
        auto engine = AudioEngine::create(mixer);
        ASSERT_EQ(engine->start(), std::nullopt);
        std::vector<std::unique_ptr<AudioPlayerNode>> nodes;
        for (int i = 0; i < 4; ++i) {
            nodes.push_back(std::make_unique<AudioPlayerNode>(engine));
            // Cycles through the schedule values 0, 1 and 2, with the fourth node using 0 again.
            nodes.back()->scheduleBuffer(buffer, static_cast<AudioSchedule>(i % 3));
            nodes.back()->play();
        }
        // Stops one node and destroys the first or second, so at times the destroyed node is the
        // stopped one and at times it is still playing.
        nodes[round % 4]->stop();
        nodes.erase(nodes.begin() + round % 2);
        // In the other rounds the engine is destroyed while running, after its nodes, and must
        // still leave the running count, which is zero at the end.
        if (round % 3 == 0)
            engine->stop();
    }
    done = true;
    renderer.join();
    EXPECT_TRUE(inRange);
    EXPECT_EQ(mixer.runningEngineCount(), 0);
}
