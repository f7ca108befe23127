// The building blocks of every synthesised sound: damped partials of a
// struck body and a burst of contact noise. Everything is computed from
// fixed numbers and one seeded std::mt19937 whose output is turned into
// floats here (the standard distributions differ between libraries), so the
// same build writes the same bytes every time.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <random>
#include <vector>

namespace soundgen {

constexpr double kRate = 48'000;

// A damped partial of the struck body.
struct Mode {
    double frequency;
    double amplitude;
    double decay;  // seconds to fall to 1/e
};

// One strike: the body's partials and a burst of noise for the contact,
// both behind a short raised-cosine attack so the strike starts without a
// click.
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

// Adds `strike` into `out` from its onset to the end of `out`.
void addStrike(std::vector<double>& out, const Strike& strike, Noise& noise);

// The largest magnitude in `samples`.
double peakOf(const std::vector<double>& samples);

// A file the generator writes, relative to its output folder.
struct OutputFile {
    QString path;
    QByteArray bytes;
};

// The three timer ticks: one-second seamless loops, mono CAF.
std::vector<OutputFile> tickFiles(QString* error);
// The three key-click packs, one folder each: "pack.json" and mono WAVs.
std::vector<OutputFile> packFiles(QString* error);

}  // namespace soundgen
