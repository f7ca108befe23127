/*
 * Checks formats and builds the immutable sample buffers, with the channel count tested before the
 * constructor divides by it.
 */
#include "platform/audio/AudioBuffer.h"

#include <cmath>

namespace tavlo {

std::optional<AudioFormat> AudioFormat::standard(double sampleRate, int channelCount)
{
    // isfinite() is needed for NaN, which would pass both comparisons.
    if (!std::isfinite(sampleRate) || sampleRate <= 0 || sampleRate > kMaxSampleRate)
        return std::nullopt;
    if (channelCount != 1 && channelCount != 2)
        return std::nullopt;
    return AudioFormat{sampleRate, channelCount};
}

// frames_ is declared before samples_, so the size is read before the vector is moved from. Five
// stereo samples make 2 frames and keep 4 values.
AudioBuffer::AudioBuffer(AudioFormat format, std::vector<float> samples)
    : format_(format),
      frames_(static_cast<qsizetype>(samples.size()) / format.channelCount),
      samples_(std::move(samples))
{
    // A trailing partial frame would be read past by a stereo voice.
    samples_.resize(static_cast<size_t>(frames_ * format.channelCount));
}

std::shared_ptr<const AudioBuffer> AudioBuffer::make(AudioFormat format, std::vector<float> samples)
{
    if (format.channelCount != 1 && format.channelCount != 2)
        return nullptr;
    return std::shared_ptr<const AudioBuffer>(new AudioBuffer(format, std::move(samples)));
}

}  // namespace tavlo
