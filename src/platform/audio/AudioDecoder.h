#pragma once

#include "platform/audio/AudioBuffer.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace tavlo {

// A value, or the reason there is none.
template <typename T>
struct AudioResult {
    std::optional<T> value;
    QString error;

    explicit operator bool() const { return value.has_value(); }
};

// Float samples as a file held them: its rate, one or two channels.
struct DecodedAudio {
    AudioFormat format;
    std::vector<float> samples;  // interleaved

    qsizetype frameCount() const { return static_cast<qsizetype>(samples.size()) / format.channelCount; }
};

// Reads whole sound files from memory (any format libsndfile reads: WAV,
// CAF, AIFF, FLAC, …) and converts them to the mix rate. The two are
// separate steps so that a caller can work on the samples in between (the
// sound packs level their loudness there). Any thread.
struct AudioDecoder {
    // 20 seconds at 48 kHz.
    static constexpr qsizetype kMaxFrames = 960'000;

    // All frames of the file, refused when it has none or more than
    // `maxFrames`, or more than two channels.
    static AudioResult<DecodedAudio> decode(const QByteArray& bytes, qsizetype maxFrames = kMaxFrames);

    // The audio at the mixer's rate (resampled with libsamplerate unless it
    // is there already), frame count in proportion, channels as they were.
    static AudioResult<AudioBufferPtr> toMixFormat(const DecodedAudio& audio);
};

}  // namespace tavlo
