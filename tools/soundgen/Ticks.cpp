// The timer ticks: seamless one-second loops, mono, 16-bit, 48 kHz, CAF.
#include "Synth.h"

#include "platform/audio/AudioEncoder.h"

using namespace tavlo;

namespace soundgen {
namespace {

constexpr int kFrames = 48'000;  // one second: one loop

std::vector<float> render(const std::vector<Strike>& strikes, std::uint32_t seed, double peak)
{
    std::vector<double> mix(kFrames, 0.0);
    Noise noise(seed);
    for (const Strike& s : strikes)
        addStrike(mix, s, noise);
    const double largest = peakOf(mix);
    std::vector<float> samples(kFrames);
    for (int j = 0; j < kFrames; ++j)
        samples[j] = static_cast<float>(mix[j] * peak / largest);
    return samples;
}

Strike tick(double onset, double pitch)
{
    return {onset, 0.0004, {{2400 * pitch, 0.55, 0.008}, {3710 * pitch, 0.30, 0.005}, {5230 * pitch, 0.15, 0.003}},
            0.6,   0.002,  0.9};
}

}  // namespace

std::vector<OutputFile> tickFiles(QString* error)
{
    // A single bright tick; a tick and, half a second later, a lower and
    // longer tock; a soft wood block with a slower attack and a dull contact.
    Strike tock = tick(0.5, 0.68);
    for (Mode& m : tock.modes)
        m.decay *= 1.4;
    const Strike woodBlock{0.0,  0.002,  {{820, 1.0, 0.025}, {2210, 0.35, 0.012}, {3960, 0.12, 0.006}},
                           0.15, 0.0015, 0.2};
    const struct {
        const char* id;
        std::vector<float> samples;
    } sounds[] = {
        {"clock_tick", render({tick(0.0, 1.0)}, 1, 0.7)},
        {"clock_2", render({tick(0.0, 1.0), tock}, 2, 0.7)},
        {"clock_3", render({woodBlock}, 3, 0.6)},
    };
    std::vector<OutputFile> files;
    for (const auto& sound : sounds) {
        auto bytes = AudioEncoder::encodePcm16(AudioEncoder::Container::caf, {kRate, 1}, sound.samples);
        if (!bytes) {
            *error = bytes.error;
            return {};
        }
        files.push_back({QString::fromUtf8(sound.id) + QStringLiteral(".caf"), std::move(*bytes.value)});
    }
    return files;
}

}  // namespace soundgen
