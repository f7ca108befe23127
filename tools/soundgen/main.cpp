// Synthesises the three timer ticks: seamless one-second loops, mono,
// 16-bit, 48 kHz, as CAF files. Everything is computed from fixed numbers
// and one seeded std::mt19937 whose output is turned into floats here (the
// standard distributions differ between libraries), so the same build
// writes the same bytes every time.
//
//   tavlo-soundgen OUT_FOLDER
#include "platform/Files.h"
#include "platform/audio/AudioEncoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using namespace tavlo;

namespace {

constexpr double kRate = 48'000;
constexpr int kFrames = 48'000;  // one second: one loop

// A damped partial of the struck body.
struct Mode {
    double frequency;
    double amplitude;
    double decay;  // seconds to fall to 1/e
};

// One strike added into `out` at `onset` seconds: the body's partials, a
// burst of noise for the contact, both behind a short raised-cosine attack
// so the strike starts without a click.
struct Strike {
    double onset;
    double attack;  // seconds
    std::vector<Mode> modes;
    double noise;       // level of the contact noise
    double noiseDecay;  // seconds
    double noiseTone;   // 0 = dull (low-passed) to 1 = bright (high-passed)
};

class Noise {
public:
    explicit Noise(std::uint32_t seed) : generator_(seed) {}
    // Uniform in [-1, 1) from the top 24 bits of one draw.
    double next() { return static_cast<double>(generator_() >> 8) / 8'388'608.0 - 1.0; }

private:
    std::mt19937 generator_;
};

void addStrike(std::vector<double>& out, const Strike& strike, Noise& noise)
{
    const int first = static_cast<int>(std::lround(strike.onset * kRate));
    double low = 0;  // one-pole low-pass state of the noise
    for (int j = first; j < kFrames; ++j) {
        const double u = (j - first) / kRate;
        const double attack = u >= strike.attack ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * u / strike.attack);
        double body = 0;
        for (const Mode& m : strike.modes)
            body += m.amplitude * std::exp(-u / m.decay) * std::sin(2 * std::numbers::pi * m.frequency * u);
        const double white = noise.next();
        low += 0.25 * (white - low);
        const double contact = strike.noiseTone * (white - low) + (1 - strike.noiseTone) * low;
        const double value = attack * (body + strike.noise * std::exp(-u / strike.noiseDecay) * contact);
        out[j] += value;
    }
}

std::vector<float> render(const std::vector<Strike>& strikes, std::uint32_t seed, double peak)
{
    std::vector<double> mix(kFrames, 0.0);
    Noise noise(seed);
    for (const Strike& s : strikes)
        addStrike(mix, s, noise);
    double largest = 0;
    for (double v : mix)
        largest = std::max(largest, std::abs(v));
    std::vector<float> samples(kFrames);
    for (int j = 0; j < kFrames; ++j)
        samples[j] = static_cast<float>(mix[j] * peak / largest);
    return samples;
}

Strike tick(double onset, double pitch)
{
    return {onset, 0.0004,
            {{2400 * pitch, 0.55, 0.008}, {3710 * pitch, 0.30, 0.005}, {5230 * pitch, 0.15, 0.003}},
            0.6, 0.002, 0.9};
}

struct Sound {
    const char* id;
    std::vector<float> samples;
};

std::vector<Sound> sounds()
{
    // A single bright tick; a tick and, half a second later, a lower and
    // longer tock; a soft wood block with a slower attack and a dull contact.
    Strike tock = tick(0.5, 0.68);
    for (Mode& m : tock.modes)
        m.decay *= 1.4;
    const Strike woodBlock{0.0, 0.002,
                           {{820, 1.0, 0.025}, {2210, 0.35, 0.012}, {3960, 0.12, 0.006}},
                           0.15, 0.0015, 0.2};
    return {
        {"clock_tick", render({tick(0.0, 1.0)}, 1, 0.7)},
        {"clock_2", render({tick(0.0, 1.0), tock}, 2, 0.7)},
        {"clock_3", render({woodBlock}, 3, 0.6)},
    };
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        err << "usage: tavlo-soundgen OUT_FOLDER\n";
        return 2;
    }
    const QDir folder(args[1]);
    for (const Sound& sound : sounds()) {
        const auto bytes = AudioEncoder::encodePcm16(AudioEncoder::Container::caf, {kRate, 1}, sound.samples);
        const QString path = folder.filePath(QString::fromUtf8(sound.id) + QStringLiteral(".caf"));
        QString error = bytes.error;
        if (!bytes || !Files::writeAtomically(path, *bytes.value, &error)) {
            err << path << ": " << error << '\n';
            return 1;
        }
    }
    return 0;
}
