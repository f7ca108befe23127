/*
 * Checks the celebration and star chimes at two levels: the synthesised buffers against formulas
 * worked out anew in doubles, and the sound that reaches the mixer when chimes are requested.
 * Reference gives the expected samples and largestDifference reduces a comparison to one number.
 * The fixture is driven by hand: time moves when a test advances the scheduler, and sound when a
 * test renders frames. Buffers are made on a pool thread after a delay or on first use, so the
 * last tests hold or drain the pool to tell the two paths apart.
 */
#include "platform/Background.h"
#include "platform/Scheduler.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioPlayerNode.h"
#include "sound/CelebrationSoundPlayer.h"
#include "sound/StarChimeSoundPlayer.h"
#include "support/AudioTestSupport.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThreadPool>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace tavlo;

namespace {

// The chime formulas transcribed in double precision throughout. With
// `phaseFromOnset`, oscillators start at each note's onset instead of the
// buffer start: the mistake the comparison must catch.
struct Reference {
    double rate;
    bool phaseFromOnset = false;

    static constexpr double kTwoPi = 2 * std::numbers::pi;

    qsizetype frames(double seconds) const { return static_cast<qsizetype>(seconds * rate); }
    double phase(double t, double u) const { return phaseFromOnset ? u : t; }
    // Two sines at half strength each, so the sum stays within ±1. The slight detuning makes them
    // beat: 440 Hz against 441.32 Hz swells and fades 1.32 times a second.
    static double pair(double w, double x, double ratio)
    {
        return 0.5 * std::sin(w * x) + 0.5 * std::sin(ratio * w * x);
    }

    std::vector<double> chime(int index, qsizetype tail) const
    {
        struct Notes {
            double seconds;
            std::vector<double> notes;
            double amplitude;
        };
        const Notes table[] = {
            {0.3, {783.99, 1046.5}, 0.14},
            {0.42, {659.25, 880.0, 1046.5}, 0.14},
            {0.55, {659.25, 783.99, 1046.5, 1318.51}, 0.14},
            {0.95, {523.25, 659.25, 783.99}, 0.13},
            {1.5, {440.0, 523.25, 587.33, 659.25, 783.99, 880.0, 1046.5, 1174.66, 1318.51, 1567.98}, 0.13},
        };
        const Notes& c = table[index];
        std::vector<double> out(static_cast<size_t>(frames(c.seconds)), 0.0);
        for (size_t j = 0; j < out.size(); ++j) {
            const double t = j / rate;
            for (size_t k = 0; k < c.notes.size(); ++k) {
                const double w = kTwoPi * c.notes[k];
                if (index == 3) {
                    // Chime 3 plays its notes as a run: onsets at 0, 0.085 and 0.17 s, each cut
                    // off after 0.18 s. Neighbours overlap, and the third starts 10 ms before the
                    // first ends.
                    const double u = t - 0.085 * k;
                    if (u >= 0 && u < 0.18)
                        out[j] +=
                            std::exp(-7 * u) * std::min(1.0, u / 0.003) * c.amplitude * pair(w, phase(t, u), 1.003);
                    continue;
                }
                // Each note starts 55 ms after the one before and then rings to the end of the
                // buffer. In chime 4 the tenth note enters at 0.495 s of 1.5 s.
                const double u = t - 0.055 * k;
                if (u < 0)
                    continue;
                const double x = phase(t, u);
                // The octave's own decay is multiplied by the note's exp(-10u) on the next line,
                // so it dies away as exp(-30u), three times as fast as the note.
                const double octave = std::exp(-20 * u) * 0.08 * std::sin(2 * w * x);
                out[j] += std::exp(-10 * u) * std::min(1.0, u / 0.002) * c.amplitude * (octave + pair(w, x, 1.003));
            }
            // 0.255 s is where a fourth step of 0.085 s falls, so the long note continues the run
            // and has the remaining 0.695 s to ring.
            if (index == 3 && t >= 0.255) {
                const double u = t - 0.255;
                const double w = kTwoPi * 1046.5;
                const double x = phase(t, u);
                const double env = 0.45 * std::exp(-1.6 * u) + 0.55 * std::exp(-0.7 * u);
                const double octave = std::exp(-3 * u) * 0.18 * std::sin(2 * w * x);
                out[j] += (octave + pair(w, x, 1.003)) * std::min(1.0, u / 0.005) * env * 0.18;
            }
        }
        fadeTail(out, tail);
        return out;
    }

    // `star` runs from 1 to 5 and the tables are read at star - 1, so callers must stay in that
    // range. Its oscillators all start with the buffer, so phaseFromOnset has no effect here.
    std::vector<double> star(int star, double amplitude, qsizetype tail) const
    {
        const double frequency[] = {523.25, 587.33, 659.25, 783.99, 880.0};
        const double ratio[] = {1.003, 1.003, 1.003, 1.003, 1.005};
        const double octave[] = {0.05, 0.075, 0.1, 0.125, 0.15};
        const double w = kTwoPi * frequency[star - 1];
        std::vector<double> out(static_cast<size_t>(frames(0.18)));
        for (size_t j = 0; j < out.size(); ++j) {
            const double t = j / rate;
            double v = pair(w, t, ratio[star - 1]) + std::sin(2 * w * t) * octave[star - 1] * std::exp(-20 * t);
            // Star 5 alone has a lower octave: 440 Hz under its 880 Hz, for the first 80 ms, which
            // is 3,840 frames at 48 kHz.
            if (star == 5 && t < 0.08)
                v += std::sin(0.5 * w * t) * 0.04;
            out[j] = std::exp(-10 * t) * std::min(1.0, t / 0.002) * amplitude * v;
        }
        fadeTail(out, tail);
        return out;
    }

    static void fadeTail(std::vector<double>& out, qsizetype length)
    {
        const qsizetype n = static_cast<qsizetype>(out.size());
        // Frame n - length keeps its full level and the last frame is scaled by 1/length, so the
        // ramp never quite reaches zero. With n = 7,938 and a length of 529 it begins at frame
        // 7,409. A length of 0 skips the loop, so nothing is divided by zero.
        for (qsizetype i = std::max<qsizetype>(0, n - length); i < n; ++i)
            out[static_cast<size_t>(i)] *= static_cast<double>(n - i) / length;
    }
};

// A differing length counts as infinitely far apart, which fails an EXPECT_LT but satisfies an
// EXPECT_GT. The "must differ" checks therefore mean something only beside a passing "must match"
// check on the same buffer.
double largestDifference(const AudioBuffer& buffer, const std::vector<double>& reference)
{
    if (static_cast<size_t>(buffer.frameCount()) != reference.size())
        return INFINITY;
    double largest = 0;
    for (size_t j = 0; j < reference.size(); ++j)
        largest = std::max(largest, std::abs(buffer.samples()[j] - reference[j]));
    return largest;
}

// The log is declared before the mixer, so it outlives the device that records into it. It stays
// reachable here, which lets a test set failOpen after the mixer has been made.
struct ChimeFixture : ::testing::Test {
    ManualClock clock;
    ManualScheduler scheduler{clock};
    test::RecordingAudioDevice::Log device;
    AudioMixer mixer{std::make_unique<test::RecordingAudioDevice>(device)};

    std::vector<float> left(qsizetype frames) { return test::leftChannel(test::renderFrames(mixer, frames)); }
    static std::vector<float> samples(const AudioBufferPtr& buffer)
    {
        return {buffer->samples().begin(), buffer->samples().end()};
    }
    static bool allPlaying(const ChimeSoundPlayer& player, bool playing)
    {
        return std::all_of(player.players().begin(), player.players().end(),
                           [&](const auto& node) { return node->isPlaying() == playing; });
    }
};

using ChimeSynthesis = ChimeFixture;
using ChimePlayback = ChimeFixture;

}  // namespace

TEST_F(ChimeSynthesis, WithoutAReportedRateEveryBufferIsMadeAt44100HzWithItsTail)
{
    CelebrationSoundPlayer celebration(scheduler, std::make_shared<FixedRateAudioEngine>(mixer, 0));
    StarChimeSoundPlayer stars(scheduler, std::make_shared<FixedRateAudioEngine>(mixer, 0));
    const Reference at44k{44'100};

    // No time passes and no pool is waited for here: asking for the buffers is what makes them.
    ASSERT_EQ(celebration.buffers().size(), 5u);
    const qsizetype expected[] = {13'230, 18'522, 24'255, 41'895, 66'150};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(celebration.buffers()[i]->frameCount(), expected[i]) << i;
        EXPECT_EQ(celebration.buffers()[i]->format(), (AudioFormat{44'100, 1}));
    }
    // The tail is exactly 1,323 samples long: one more or one fewer misses.
    const AudioBuffer& chime0 = *celebration.buffers()[0];
    // 1,323 frames are 0.03 s at 44,100 Hz. A fade one frame longer or shorter changes the gain by
    // at most about 1/1323, which is small yet still shows above the 1e-6 limit.
    EXPECT_LT(largestDifference(chime0, at44k.chime(0, 1323)), 1e-6);
    EXPECT_GT(largestDifference(chime0, at44k.chime(0, 1322)), 1e-6);
    EXPECT_GT(largestDifference(chime0, at44k.chime(0, 1324)), 1e-6);

    ASSERT_EQ(stars.fullBuffers().size(), 5u);
    ASSERT_EQ(stars.halfBuffers().size(), 5u);
    const AudioBuffer& star1 = *stars.fullBuffers()[0];
    EXPECT_EQ(star1.frameCount(), 7938);
    // The star fade lasts 0.012 s, which is 529.2 frames at this rate and is cut to 529. At 48 kHz
    // the same time is exactly 576 frames.
    EXPECT_LT(largestDifference(star1, at44k.star(1, 0.16, 529)), 1e-6);
    EXPECT_GT(largestDifference(star1, at44k.star(1, 0.16, 528)), 1e-6);
    EXPECT_GT(largestDifference(star1, at44k.star(1, 0.16, 530)), 1e-6);
}

TEST_F(ChimeSynthesis, EveryBufferMatchesTheFormulasWithPhasesFromTheBufferStart)
{
    auto engine = AudioEngine::create(mixer);
    ASSERT_EQ(engine->outputSampleRate(), 48'000);
    CelebrationSoundPlayer celebration(scheduler, engine);
    StarChimeSoundPlayer stars(scheduler, engine);
    const Reference exact{48'000};
    const Reference fromOnset{48'000, true};
    const qsizetype chimeTail = 1440, starTail = 576;

    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const AudioBuffer& chime = *celebration.buffers()[i];
        EXPECT_LT(largestDifference(chime, exact.chime(i, chimeTail)), 1e-6);
        // In chime 0 the 1046.5 Hz note enters at 0.055 s, 57.56 cycles after the buffer starts,
        // so an oscillator started at the onset is more than half a cycle off. The stars have no
        // such check because their oscillators all start with the buffer.
        EXPECT_GT(largestDifference(chime, fromOnset.chime(i, chimeTail)), 1e-6);
    }
    for (int star = 1; star <= 5; ++star) {
        SCOPED_TRACE(star);
        EXPECT_LT(largestDifference(*stars.fullBuffers()[star - 1], exact.star(star, 0.16, starTail)), 1e-6);
        EXPECT_LT(largestDifference(*stars.halfBuffers()[star - 1], exact.star(star, 0.08, starTail)), 1e-6);
    }
}

TEST_F(ChimePlayback, StarsOutsideOneToFiveDoNothingAndAHalfFiveSoundsAtHalfStrength)
{
    StarChimeSoundPlayer stars(scheduler, AudioEngine::create(mixer));
    stars.play(0, false);
    stars.play(6, true);
    EXPECT_FALSE(stars.engine().isRunning());
    EXPECT_EQ(test::peak(left(1000)), 0.0f);

    stars.play(5, true);
    EXPECT_TRUE(stars.engine().isRunning());
    const auto heard = left(8640);
    const auto reference = Reference{48'000}.star(5, 0.08, 576);
    double largest = 0;
    for (size_t j = 0; j < heard.size(); ++j)
        largest = std::max(largest, std::abs(heard[j] - reference[j]));
    EXPECT_LT(largest, 1e-6) << "the 880 Hz note with its lower octave, at 0.08";
    EXPECT_EQ(heard, samples(stars.halfBuffers()[4]));
}

TEST_F(ChimePlayback, SameChimeTwicePlaysTwiceInARowAndDifferentChimesTogether)
{
    CelebrationSoundPlayer celebration(scheduler, AudioEngine::create(mixer));
    const auto chime1 = samples(celebration.buffers()[1]);
    const auto chime0 = samples(celebration.buffers()[0]);
    celebration.play(1);
    celebration.play(1);
    celebration.play(0);
    const auto heard = left(2 * static_cast<qsizetype>(chime1.size()) + 10);
    for (size_t j = 0; j < chime1.size(); ++j) {
        // Chime 0 is over after 14,400 frames while chime 1 runs for 20,160, so the sum applies
        // only to the first part. The second play of chime 1 begins exactly at frame 20,160, with
        // no gap.
        const float first = chime1[j] + (j < chime0.size() ? chime0[j] : 0.0f);
        ASSERT_EQ(heard[j], first) << j;
        ASSERT_EQ(heard[chime1.size() + j], chime1[j]) << j;
    }
    EXPECT_EQ(heard.back(), 0.0f);
    celebration.play(5);
    celebration.play(-1);
    EXPECT_EQ(test::peak(left(1000)), 0.0f);
}

TEST_F(ChimePlayback, EngineStopsThirtySecondsAfterTheLastRequestAndTheNextStartsAllNodes)
{
    CelebrationSoundPlayer celebration(scheduler, AudioEngine::create(mixer));
    celebration.play(0);
    EXPECT_TRUE(allPlaying(celebration, true));
    scheduler.advance(29.0);
    // This request at 29 s moves the stop from 30 s to 59 s. The check at 58 s would fail if the
    // first stop were still due.
    celebration.play(2);
    scheduler.advance(29.0);
    EXPECT_TRUE(celebration.engine().isRunning()) << "29 s after the last request";
    scheduler.advance(1.0);
    EXPECT_FALSE(celebration.engine().isRunning());
    EXPECT_TRUE(allPlaying(celebration, false));

    celebration.play(4);
    EXPECT_TRUE(celebration.engine().isRunning());
    EXPECT_TRUE(allPlaying(celebration, true));
    EXPECT_GT(test::peak(left(4800)), 0.0f);
}

TEST_F(ChimePlayback, FailedStartIsLoggedAndTheQueuedChimeSoundsOnceALaterRequestStarts)
{
    CelebrationSoundPlayer celebration(scheduler, AudioEngine::create(mixer));
    StarChimeSoundPlayer stars(scheduler, AudioEngine::create(mixer));
    device.failOpen = true;
    test::LogCapture log;
    celebration.play(0);
    stars.play(1, false);
    EXPECT_TRUE(log.contains(QStringLiteral("com.tavlo.CelebrationSoundPlayer"),
                             QStringLiteral("Failed to start celebration engine: No output device")));
    EXPECT_TRUE(log.contains(QStringLiteral("com.tavlo.StarChimeSoundPlayer"),
                             QStringLiteral("Failed to start star chime engine: No output device")));
    // The failed start leaves the nodes stopped but keeps the buffer queued, which is what the
    // later request relies on.
    EXPECT_TRUE(allPlaying(celebration, false));

    device.failOpen = false;
    celebration.play(1);
    const auto chime0 = samples(celebration.buffers()[0]);
    const auto chime1 = samples(celebration.buffers()[1]);
    // Both chimes sound from frame 0 because the successful start sets all nodes going. The star
    // queued earlier is not in the sum, since nothing has started its engine again.
    const auto heard = left(100);
    for (size_t j = 0; j < heard.size(); ++j)
        ASSERT_EQ(heard[j], chime0[j] + chime1[j]) << j;
}

TEST_F(ChimePlayback, PlayerWithoutAFormatLogsOnceAndIgnoresEveryRequest)
{
    test::LogCapture log;
    CelebrationSoundPlayer celebration(scheduler, std::make_shared<FixedRateAudioEngine>(mixer, INFINITY));
    StarChimeSoundPlayer stars(scheduler, std::make_shared<FixedRateAudioEngine>(mixer, INFINITY));
    // The loop runs past both ends of the valid numbers, 0 to 4 for celebrations and 1 to 5 for
    // stars. After 24 requests each player must still have logged a single line.
    for (int i = -1; i <= 6; ++i) {
        celebration.play(i);
        stars.play(i, false);
        stars.play(i, true);
    }
    EXPECT_TRUE(celebration.players().empty());
    EXPECT_TRUE(stars.halfBuffers().empty());
    EXPECT_EQ(mixer.runningEngineCount(), 0);
    const auto celebrationLines = log.lines(QStringLiteral("com.tavlo.CelebrationSoundPlayer"));
    ASSERT_EQ(celebrationLines.size(), 1);
    EXPECT_EQ(celebrationLines[0].message,
              QStringLiteral("Celebration engine: no valid audio format for rate inf; celebration sounds disabled"));
    const auto starLines = log.lines(QStringLiteral("com.tavlo.StarChimeSoundPlayer"));
    ASSERT_EQ(starLines.size(), 1);
    EXPECT_EQ(starLines[0].message,
              QStringLiteral("Star chime engine: no valid audio format for rate inf; chimes disabled"));
}

TEST_F(ChimePlayback, WarmUpStartsBothEnginesAndArmsTheIdleStopsOfThePlayersStillThere)
{
    auto stars = std::make_unique<StarChimeSoundPlayer>(scheduler, AudioEngine::create(mixer));
    auto celebration = std::make_unique<CelebrationSoundPlayer>(scheduler, AudioEngine::create(mixer));
    warmUpChimePlayers(*stars, *celebration);
    // The order matters: what a job posts back to this thread can be delivered only after the job
    // has run, so the pool is drained before the events.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(stars->engine().isRunning());
    EXPECT_TRUE(celebration->engine().isRunning());
    EXPECT_TRUE(allPlaying(*stars, true));
    scheduler.advance(30.0);
    EXPECT_EQ(mixer.runningEngineCount(), 0) << "both idle stops were armed";

    // The celebration player goes while the warm-up runs.
    warmUpChimePlayers(*stars, *celebration);
    celebration.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(stars->engine().isRunning());
    scheduler.advance(30.0);
    EXPECT_EQ(mixer.runningEngineCount(), 0) << "the gone player's engine went with it";
}

// The celebration chimes are made on the shared pool after start-up.
using StartupDeferred = ChimeFixture;

TEST_F(StartupDeferred, ChimesPlayedBeforeThePoolReachesTheirSynthesisSoundAtOnce)
{
    // Every pool thread held: the synthesis job waits in the queue.
    QThreadPool& pool = sharedPool();
    QSemaphore release;
    QSemaphore started;
    const int threads = pool.maxThreadCount();
    for (int i = 0; i < threads; ++i) {
        // `started` proves that a thread is inside the job and `release` keeps it there. Both
        // semaphores are captured by reference, so the pool has to be drained before they go out
        // of scope.
        pool.start([&] {
            started.release();
            release.acquire();
        });
    }
    started.acquire(threads);
    CelebrationSoundPlayer celebration(scheduler, AudioEngine::create(mixer));
    // The first use makes them on this thread rather than waiting.
    celebration.play(4);
    // A player that handed the work to the pool and waited for it would have hung in play(), as no
    // thread is free. Asking for one chime makes all five.
    ASSERT_EQ(celebration.buffers().size(), 5u);
    const auto chime4 = samples(celebration.buffers()[4]);
    const auto heard = left(static_cast<qsizetype>(chime4.size()));
    EXPECT_EQ(heard, chime4);
    release.release(threads);
    pool.waitForDone();
}

TEST_F(StartupDeferred, NeitherPlayerSynthesisesItsChimesBeforeTheDelay)
{
    const double delay = ChimeSoundPlayer::kBuildDelaySeconds;
    StarChimeSoundPlayer stars(scheduler, AudioEngine::create(mixer));
    CelebrationSoundPlayer celebration(scheduler, AudioEngine::create(mixer));
    const std::pair<const char*, const ChimeSoundPlayer*> players[] = {{"stars", &stars},
                                                                       {"celebration", &celebration}};
    // chimesMade() only asks. buffers() would make the chimes on the spot and spoil the test, so
    // it is read only at the end.
    for (const auto& [name, player] : players)
        EXPECT_FALSE(player->chimesMade()) << name << " at construction";
    scheduler.advance(delay / 2);
    sharedPool().waitForDone();
    for (const auto& [name, player] : players)
        EXPECT_FALSE(player->chimesMade()) << name << " before the delay ran out";
    scheduler.advance(delay / 2);
    sharedPool().waitForDone();
    for (const auto& [name, player] : players)
        EXPECT_TRUE(player->chimesMade()) << name << " once the delay ran out";
    EXPECT_EQ(stars.fullBuffers().size(), 5u);
    EXPECT_EQ(stars.halfBuffers().size(), 5u);
    EXPECT_EQ(celebration.buffers().size(), 5u);
}

TEST_F(StartupDeferred, APlayerGoneWhileItsChimesAreMadeLeavesTheJobHarmless)
{
    const double delay = ChimeSoundPlayer::kBuildDelaySeconds;
    {
        // Gone before its synthesis was due: nothing is left to run.
        CelebrationSoundPlayer early(scheduler, AudioEngine::create(mixer));
    }
    scheduler.advance(delay);
    {
        CelebrationSoundPlayer celebration(scheduler, AudioEngine::create(mixer));
        // This makes the synthesis due, and the player then goes at once, with its job queued,
        // running or done. Draining the pool afterwards lets the job finish without its player.
        scheduler.advance(delay);
    }
    sharedPool().waitForDone();
    CelebrationSoundPlayer next(scheduler, AudioEngine::create(mixer));
    scheduler.advance(delay);
    sharedPool().waitForDone();
    EXPECT_EQ(next.buffers().size(), 5u);
}
