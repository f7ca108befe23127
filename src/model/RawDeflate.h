#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// One-shot raw DEFLATE (zlib, windowBits -15) into buffers of a fixed
// capacity; the two byte formats decide what a full buffer means.
namespace tavlo::rawdeflate {

// Encodes the whole input into at most `capacity` bytes; none when the
// encoder fails or the output does not fit. A capacity below 0 means "as
// much as the encoder could ever need" (deflateBound).
std::optional<QByteArray> deflateInto(QByteArrayView input, qsizetype capacity);

enum class InflateStatus {
    ended,   // the stream ended within the capacity
    full,    // the capacity was filled and the stream goes on
    failed,  // corrupt stream, or the input ended before the last block
};

struct InflateResult {
    InflateStatus status;
    QByteArray output;  // empty when failed
};

InflateResult inflateInto(QByteArrayView input, qsizetype capacity);
// The same into `out`, which holds at least `capacity` bytes; `written` gets
// how many it wrote (0 when failed). Allocates nothing but the decoder.
InflateStatus inflateTo(QByteArrayView input, char* out, qsizetype capacity, qsizetype& written);

}  // namespace tavlo::rawdeflate
