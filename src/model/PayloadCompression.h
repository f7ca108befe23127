#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The compressed form of stored blobs: the marker 1F 9D, then a raw DEFLATE
// stream. Unmarked data passes through, so old plain blobs and new compressed
// ones can share a column. Neither function fails towards its caller: on any
// problem the input comes back. Stateless, usable from any thread.
namespace tavlo {

namespace PayloadCompression {
constexpr qsizetype kSmallestCompressedInput = 65;
constexpr qsizetype kEncoderHeadroom = 64;
constexpr qsizetype kFirstDecodeFloor = 4096;
constexpr qsizetype kDecodeGrowthFactor = 16;
// What any payload may decode to; a kind of payload states a smaller bound.
constexpr qsizetype kDecodeCap = 25 * 1024 * 1024;
}  // namespace PayloadCompression

// Marked and compressed when that is strictly shorter; else the input.
QByteArray tavloCompressed(const QByteArray& data);
// The decoded bytes of a marked buffer; else (or when it cannot be decoded
// in fewer than `cap` bytes: refused, never cut) the input itself. One pass
// over the stream, its output never past `cap`: the work is bounded before
// it is spent. `pastCap`, when given, tells a refusal for the cap from any
// other way the input came back.
QByteArray tavloDecompressed(const QByteArray& data, qsizetype cap = PayloadCompression::kDecodeCap,
                             bool* pastCap = nullptr);
// The same bytes inflated into `buffer` (kept by the caller from call to
// call, grown as needed) instead of a new array: a view of `buffer`, or of
// `data` wherever tavloDecompressed gives the input back. Valid until
// `buffer` or `data` changes.
QByteArrayView tavloDecompressedInto(const QByteArray& data, QByteArray& buffer,
                                     qsizetype cap = PayloadCompression::kDecodeCap, bool* pastCap = nullptr);

}  // namespace tavlo
