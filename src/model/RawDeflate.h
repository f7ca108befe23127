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
// The same into `buffer` when the stream decodes to at most `cap` bytes,
// bounded before memory is spent on it: first into the room `buffer` has
// (made `firstCapacity` when smaller; never more than `cap`), and when that
// fills, the rest is counted in a small window and let go, up to `cap`; only
// a stream that ends within `cap` is then decoded again into a buffer of
// its exact size. `full` when it would reach `cap`. `written` gets how many
// bytes of `buffer` hold the output (when full, how many were counted; 0
// when failed).
InflateStatus inflateBounded(QByteArrayView input, QByteArray& buffer, qsizetype firstCapacity, qsizetype cap,
                             qsizetype& written);
// The same into `out`, which holds at least `capacity` bytes; `written` gets
// how many it wrote (0 when failed). Allocates nothing but the decoder.
InflateStatus inflateTo(QByteArrayView input, char* out, qsizetype capacity, qsizetype& written);

}  // namespace tavlo::rawdeflate
