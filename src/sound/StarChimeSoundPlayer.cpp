/*
 * Computes five short bell notes at two strengths and plays them on request. The constructor asks
 * for the nodes and, when that gives a rate, hands buildBuffers to the base class to run later.
 * play and notesAt read the result through made(), a flat list of ten notes in which firstNote
 * gives the start of a strength. buildBuffers must therefore keep its order: full strength before
 * half, stars ascending.
 */
#include "sound/StarChimeSoundPlayer.h"

#include "platform/Log.h"
#include "platform/audio/AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

TAVLO_LOGGING_CATEGORY(lcStarChimeSound, "com.tavlo.StarChimeSoundPlayer")

namespace tavlo {
namespace {

struct StarNote {
    double frequency;
    double partnerRatio;
    // Level of the tone one octave up at the start of the note, before its own decay.
    double octaveWeight;
};

const StarNote kNotes[StarChimeSoundPlayer::kStarCount] = {
    {523.25, 1.003, 0.05}, {587.33, 1.003, 0.075}, {659.25, 1.003, 0.1}, {783.99, 1.003, 0.125}, {880.0, 1.005, 0.15},
};

// The fifth star also sounds the lower octave at the start.
constexpr int kLowerOctaveStar = 5;

}  // namespace

AudioBufferPtr StarChimeSoundPlayer::synthesizeNote(double rate, int star, float amplitude)
{
    // Stars count from 1 and the table from 0; there is no range check here, as buildBuffers
    // passes 1 to kStarCount.
    const StarNote& n = kNotes[star - 1];
    const double w = 2 * std::numbers::pi * n.frequency;
    const qsizetype frames = frameCount(0.18, rate);
    std::vector<float> samples(static_cast<size_t>(frames));
    for (qsizetype j = 0; j < frames; ++j) {
        const double t = static_cast<double>(j) / rate;
        // The octave's exp(-20 t) multiplies with the envelope's exp(-10 t) below, so it fades as
        // exp(-30 t) and the note grows duller as it rings.
        float v = detunedPair(w, t, n.partnerRatio)
                  + static_cast<float>(std::sin(2 * w * t) * n.octaveWeight * std::exp(-20 * t));
        if (star == kLowerOctaveStar && t < 0.08)
            v += static_cast<float>(std::sin(0.5 * w * t) * 0.04);
        // The rise over the first 2 ms starts the note at zero, which avoids a click; at 1 ms the
        // factor is 0.5.
        samples[static_cast<size_t>(j)] =
            static_cast<float>(std::exp(-10 * t)) * static_cast<float>(std::min(1.0, t / 0.002)) * amplitude * v;
    }
    // After 0.18 s the decay still leaves exp(-1.8), about 17 %, so the last 12 ms are ramped down
    // linearly to keep the cut from clicking. The factor runs from 1 to 1 / fade.
    const qsizetype fade = std::min(frameCount(0.012, rate), frames);
    if (fade >= 2) {
        for (qsizetype i = frames - fade; i < frames; ++i)
            samples[static_cast<size_t>(i)] *= static_cast<float>(frames - i) / static_cast<float>(fade);
    }
    return monoBuffer(rate, std::move(samples));
}

StarChimeSoundPlayer::StarChimeSoundPlayer(Scheduler& scheduler, std::shared_ptr<AudioEngine> engine)
    : ChimeSoundPlayer(scheduler, std::move(engine),
                       {&lcStarChimeSound, "Star chime engine: no valid audio format for rate %f; chimes disabled",
                        "Failed to start star chime engine: %s"})
{
    if (const auto rate = makeNodes())
        makeLater(*rate, &buildBuffers);
}

StarChimeSoundPlayer::StarChimeSoundPlayer() : StarChimeSoundPlayer(Scheduler::gui(), AudioEngine::create()) {}

std::vector<AudioBufferPtr> StarChimeSoundPlayer::notesAt(bool half) const
{
    const auto& notes = made();
    if (notes.empty())
        return {};
    const auto first = notes.begin() + firstNote(half);
    return std::vector<AudioBufferPtr>(first, first + kStarCount);
}

void StarChimeSoundPlayer::play(int star, bool half)
{
    const auto& notes = made();
    if (star < 1 || star > kStarCount || notes.empty())
        return;
    // A half star 3 takes notes[5 + 2] and plays on node 2, the same node as the full star 3.
    enqueue(star - 1, notes[firstNote(half) + static_cast<size_t>(star - 1)]);
}

std::vector<AudioBufferPtr> StarChimeSoundPlayer::buildBuffers(double rate)
{
    std::vector<AudioBufferPtr> notes;
    for (float amplitude : {0.16f, 0.08f}) {
        for (int star = 1; star <= kStarCount; ++star)
            notes.push_back(synthesizeNote(rate, star, amplitude));
    }
    return notes;
}

}  // namespace tavlo
