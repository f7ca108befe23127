/*
 * Mixes damped sines and filtered noise into a caller's buffer and finds the peak by which callers
 * scale the finished mix. Strikes sharing one Noise draw from it in turn, so their order changes
 * the samples.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace soundgen {

void addStrike(std::vector<double>& out, const Strike& strike, Noise& noise)
{
    const int frames = static_cast<int>(out.size());
    // An onset of 0.011 s gives frame 528; one past the end draws no noise.
    const int first = static_cast<int>(std::lround(strike.onset * kRate));
    double low = 0;  // one-pole low-pass state of the noise
    for (int j = first; j < frames; ++j) {
        const double u = (j - first) / kRate;
        // Testing u first keeps a zero attack from dividing by zero.
        const double attack = u >= strike.attack ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * u / strike.attack);
        double body = 0;
        for (const Mode& m : strike.modes)
            body += m.amplitude * std::exp(-u / m.decay) * std::sin(2 * std::numbers::pi * m.frequency * u);
        const double white = noise.next();
        low += 0.25 * (white - low);
        // A tone of 0.5 gives exactly half the white noise.
        const double contact = strike.noiseTone * (white - low) + (1 - strike.noiseTone) * low;
        const double value = attack * (body + strike.noise * std::exp(-u / strike.noiseDecay) * contact);
        out[j] += value;
    }
}

// Gives 0 for an empty or silent buffer.
double peakOf(const std::vector<double>& samples)
{
    double largest = 0;
    for (double v : samples)
        largest = std::max(largest, std::abs(v));
    return largest;
}

}  // namespace soundgen
