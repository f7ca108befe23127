#pragma once

#include "platform/audio/AudioDecoder.h"

#include <QByteArray>
#include <span>

namespace tavlo {

// Writes 16-bit PCM sound files into memory, for the tools that make and
// render sounds. Integer PCM carries no time stamp, so the same samples
// always give the same bytes.
struct AudioEncoder {
    enum class Container { wav, caf };

    // `samples` interleaved in `format`; each is clamped to [-1, 1] and
    // rounded to the nearest of the 16-bit steps.
    static AudioResult<QByteArray> encodePcm16(Container container, const AudioFormat& format,
                                               std::span<const float> samples);
};

}  // namespace tavlo
