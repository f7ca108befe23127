#pragma once

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioMixer.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace tavlo::test {

// A device that records what the mixer asks of it and can refuse to open.
class RecordingAudioDevice final : public AudioDevice {
public:
    struct Log {
        QStringList calls;
        bool failOpen = false;
    };
    explicit RecordingAudioDevice(Log& log) : log_(log) {}

    std::optional<QString> start() override
    {
        if (log_.failOpen) {
            log_.calls << QStringLiteral("start failed");
            return QStringLiteral("No output device");
        }
        log_.calls << QStringLiteral("start");
        return std::nullopt;
    }
    void pause() override { log_.calls << QStringLiteral("pause"); }
    void close() override { log_.calls << QStringLiteral("close"); }

private:
    Log& log_;
};

// `frames` frames rendered offline, interleaved stereo.
inline std::vector<float> renderFrames(AudioMixer& mixer, qsizetype frames)
{
    std::vector<float> out(static_cast<size_t>(frames * AudioMixer::kChannelCount));
    mixer.render(out.data(), frames);
    return out;
}

// The left channel of interleaved stereo.
inline std::vector<float> leftChannel(const std::vector<float>& stereo)
{
    std::vector<float> left;
    for (size_t i = 0; i < stereo.size(); i += 2)
        left.push_back(stereo[i]);
    return left;
}

// The largest magnitude among `samples`.
inline float peak(std::span<const float> samples)
{
    float largest = 0;
    for (float s : samples)
        largest = std::max(largest, std::abs(s));
    return largest;
}

}  // namespace tavlo::test
