/*
 * Turns note frequencies into five sample buffers and plays them on request. The constructor makes
 * the nodes and hands buildBuffers to the base class, which runs it once, on a pool thread or
 * inside the first call that needs the buffers. The synthesis functions are static and work only
 * on their arguments, so they can run on either thread. Each adds its notes into a zeroed buffer,
 * and the tail fade comes last, over the finished mix.
 */
#include "sound/CelebrationSoundPlayer.h"

#include "platform/Log.h"
#include "platform/audio/AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

TAVLO_LOGGING_CATEGORY(lcCelebrationSound, "com.tavlo.CelebrationSoundPlayer")

namespace tavlo {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

}  // namespace

CelebrationSoundPlayer::CelebrationSoundPlayer(Scheduler& scheduler, std::shared_ptr<AudioEngine> engine)
    : ChimeSoundPlayer(scheduler, std::move(engine),
                       {&lcCelebrationSound,
                        "Celebration engine: no valid audio format for rate %f; celebration sounds disabled",
                        "Failed to start celebration engine: %s"})
{
    // Without nodes nothing is ever built: buffers() stays empty and play() returns at its range
    // check.
    if (const auto rate = makeNodes())
        makeLater(*rate, &buildBuffers);
}

CelebrationSoundPlayer::CelebrationSoundPlayer() : CelebrationSoundPlayer(Scheduler::gui(), AudioEngine::create()) {}

void CelebrationSoundPlayer::play(int chime)
{
    // May block: until the chimes are ready this waits for the job under way or synthesises them
    // here.
    const std::vector<AudioBufferPtr>& chimes = buffers();
    if (chime < 0 || static_cast<qsizetype>(chimes.size()) <= chime)
        return;
    enqueue(chime, chimes[static_cast<size_t>(chime)]);
}

std::vector<AudioBufferPtr> CelebrationSoundPlayer::buildBuffers(double rate)
{
    auto chime = [rate](double seconds, auto synthesize) {
        // Zeroed because the synthesis adds to what is there. 1.5 s at a rate of 48000 gives 72000
        // samples.
        std::vector<float> samples(static_cast<size_t>(frameCount(seconds, rate)), 0.0f);
        synthesize(samples);
        applyTailFade(samples, rate);
        return monoBuffer(rate, std::move(samples));
    };
    // The position in this list is the chime's number, and so the node it plays on.
    return {
        chime(0.3,
              [rate](auto& s) {
                  synthesizeArpeggio(s, rate, {783.99, 1046.5}, 0.14f);
              }),
        chime(0.42,
              [rate](auto& s) {
                  synthesizeArpeggio(s, rate, {659.25, 880.0, 1046.5}, 0.14f);
              }),
        chime(0.55,
              [rate](auto& s) {
                  synthesizeArpeggio(s, rate, {659.25, 783.99, 1046.5, 1318.51}, 0.14f);
              }),
        chime(0.95, [rate](auto& s) { synthesizeTriadAndChord(s, rate); }),
        chime(1.5,
              [rate](auto& s) {
                  synthesizeArpeggio(s, rate,
                                     {440.0, 523.25, 587.33, 659.25, 783.99, 880.0, 1046.5, 1174.66, 1318.51, 1567.98},
                                     0.13f);
              }),
    };
}

// Phases count from the buffer start, not from a note's onset; products of
// floats are float products, left to right.
void CelebrationSoundPlayer::synthesizeArpeggio(std::vector<float>& samples, double rate,
                                                std::initializer_list<double> notes, float amplitude)
{
    int k = 0;
    for (const double frequency : notes) {
        // Ten notes start from 0 to 9 * 0.055 = 0.495 s, which leaves the last about 1 s of its
        // 1.5 s buffer.
        const double onset = k++ * 0.055;
        const double w = kTwoPi * frequency;
        for (size_t j = 0; j < samples.size(); ++j) {
            const double t = static_cast<double>(j) / rate;
            if (t < onset)
                continue;
            const double u = t - onset;
            // Rises from 0 over 2 ms. The phase runs on t, so a note may begin anywhere in its
            // cycle, and without the ramp it could start with a jump.
            const float attack = static_cast<float>(std::min(1.0, u / 0.002));
            const float env = static_cast<float>(std::exp(-10 * u)) * attack;
            const float pair = detunedPair(w, t, 1.003);
            // Multiplied by env again below, so the octave fades as exp(-30 u), three times as
            // fast as the pair.
            const float octave = static_cast<float>(std::exp(-20 * u) * 0.08 * std::sin(2 * w * t));
            samples[j] += env * amplitude * (octave + pair);
        }
    }
}

void CelebrationSoundPlayer::synthesizeTriadAndChord(std::vector<float>& samples, double rate)
{
    // Three notes 0.085 s apart that stop short after 0.18 s each…
    int k = 0;
    for (const double frequency : {523.25, 659.25, 783.99}) {
        // Onsets at 0, 0.085 and 0.17 s with ends at 0.18, 0.265 and 0.35 s, so neighbouring notes
        // overlap.
        const double onset = k++ * 0.085;
        const double w = kTwoPi * frequency;
        for (size_t j = 0; j < samples.size(); ++j) {
            const double t = static_cast<double>(j) / rate;
            if (t < onset || t - onset >= 0.18)
                continue;
            const double u = t - onset;
            const float attack = static_cast<float>(std::min(1.0, u / 0.003));
            const float env = static_cast<float>(std::exp(-7 * u)) * attack;
            samples[j] += env * 0.13f * detunedPair(w, t, 1.003);
        }
    }
    // …then a held note with its octave, decaying slowly to the end.
    const double w = kTwoPi * 1046.5;
    for (size_t j = 0; j < samples.size(); ++j) {
        const double t = static_cast<double>(j) / rate;
        // 0.255 is 3 * 0.085, the next step of the same rhythm; the third note still sounds
        // beneath until 0.35 s.
        if (t < 0.255)
            continue;
        const double u = t - 0.255;
        const float attack = static_cast<float>(std::min(1.0, u / 0.005));
        // The weights add up to 1, so the level starts full. After 0.695 s, where the 0.95 s
        // buffer ends, it is still about 0.49, and applyTailFade has to bring it down.
        const float env = static_cast<float>(0.45 * std::exp(-1.6 * u) + 0.55 * std::exp(-0.7 * u));
        const float pair = detunedPair(w, t, 1.003);
        const float octave = static_cast<float>(std::exp(-3 * u) * 0.18 * std::sin(2 * w * t));
        samples[j] += (octave + pair) * (attack * env * 0.18f);
    }
}

void CelebrationSoundPlayer::applyTailFade(std::vector<float>& samples, double rate)
{
    const qsizetype n = static_cast<qsizetype>(samples.size());
    const qsizetype length = frameCount(0.03, rate);
    // At a rate of 48000 the last 1440 samples are scaled by 1440/1440 down to 1/1440. A buffer
    // shorter than the fade starts at index 0, already below full level; a length of 0 skips the
    // loop, so nothing is divided by zero.
    for (qsizetype i = std::max<qsizetype>(0, n - length); i < n; ++i)
        samples[static_cast<size_t>(i)] *= static_cast<float>(n - i) / static_cast<float>(length);
}

}  // namespace tavlo
