#pragma once

#include <QtGlobal>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tavlo {

// 32-bit float samples at a sample rate, one or two channels interleaved.
struct AudioFormat {
    double sampleRate = 0;
    int channelCount = 0;

    // The highest rate a format accepts: far above any device's, low enough
    // that a buffer of a few seconds stays small.
    static constexpr double kMaxSampleRate = 768'000;

    // The float format at `sampleRate` with `channelCount` channels; none for
    // a rate that is not finite and positive (or above the maximum) or a
    // channel count other than 1 or 2.
    static std::optional<AudioFormat> standard(double sampleRate, int channelCount);

    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

// Sound data in memory, immutable once made and shared by every node that
// plays it. Sounds are converted to the mix format when they are made, so the
// mixer copies frames as they are (a mono buffer to both channels).
class AudioBuffer {
public:
    // `samples` holds frames × channels values, interleaved.
    static std::shared_ptr<const AudioBuffer> make(AudioFormat format, std::vector<float> samples);

    const AudioFormat& format() const { return format_; }
    int channelCount() const { return format_.channelCount; }
    double sampleRate() const { return format_.sampleRate; }
    qsizetype frameCount() const { return frames_; }
    std::span<const float> samples() const { return samples_; }

private:
    AudioBuffer(AudioFormat format, std::vector<float> samples);

    AudioFormat format_;
    qsizetype frames_;
    std::vector<float> samples_;
};

using AudioBufferPtr = std::shared_ptr<const AudioBuffer>;

}  // namespace tavlo
