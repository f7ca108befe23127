/*
 * Packs a blob behind a two-byte marker and unpacks it again, handing the input back whenever
 * packing does not pay or decoding is refused. Both decoding forms share one path: the array form
 * runs the view form on a local buffer, then tells success from refusal by where the returned view
 * points.
 */
#include "model/PayloadCompression.h"

#include "model/RawDeflate.h"
#include "platform/Log.h"

#include <algorithm>

TAVLO_LOGGING_CATEGORY(lcCompression, "com.tavlo.Compression")

namespace tavlo {

using namespace PayloadCompression;

QByteArray tavloCompressed(const QByteArray& data)
{
    const qsizetype n = data.size();
    if (n < kSmallestCompressedInput)
        return data;
    const auto encoded = rawdeflate::deflateInto(data, n + kEncoderHeadroom);
    if (!encoded || encoded->isEmpty())
        return data;
    const qsizetype m = encoded->size();
    // The marker counts as well: 100 bytes packed to 98 would make 100 again and stay plain, while
    // 97 make 99 and are kept.
    if (m + 2 >= n)
        return data;
    QByteArray out;
    out.reserve(m + 2);
    out.append(char(0x1F)).append(char(0x9D)).append(*encoded);
    return out;
}

QByteArray tavloDecompressed(const QByteArray& data, qsizetype cap, bool* pastCap)
{
    QByteArray buffer;
    const QByteArrayView inflated = tavloDecompressedInto(data, buffer, cap, pastCap);
    // After a failed decode the buffer may already be allocated, so its being non-empty proves
    // nothing; only a view that starts at the buffer is decoded output.
    if (buffer.isEmpty() || inflated.data() != buffer.constData())
        return data;
    buffer.truncate(inflated.size());
    // A first buffer larger than the output would be kept whole.
    buffer.squeeze();
    return buffer;
}

QByteArrayView tavloDecompressedInto(const QByteArray& data, QByteArray& buffer, qsizetype cap, bool* pastCap)
{
    // Cleared before the first return, so the caller's flag never keeps an earlier call's answer.
    if (pastCap)
        *pastCap = false;
    if (data.size() < 2 || static_cast<unsigned char>(data[0]) != 0x1F || static_cast<unsigned char>(data[1]) != 0x9D)
        return data;
    const QByteArrayView payload = QByteArrayView(data).sliced(2);
    const qsizetype p = payload.size();
    cap = std::clamp(cap, qsizetype(1), kDecodeCap);
    const qsizetype first =
        std::clamp(p > kDecodeCap / kDecodeGrowthFactor ? kDecodeCap : p * kDecodeGrowthFactor, kFirstDecodeFloor, cap);
    qsizetype written = 0;
    const rawdeflate::InflateStatus status = rawdeflate::inflateBounded(payload, buffer, first, cap, written);
    // Output that exactly reaches the cap is refused too: with a cap of 5000, at most 4999 bytes
    // come back.
    if (status == rawdeflate::InflateStatus::full || written >= cap) {
        if (pastCap)
            *pastCap = true;
        qCCritical(lcCompression, "tavloDecompressed: hit %ld-byte cap (payload %ld) — likely zlib bomb, refusing",
                   static_cast<long>(cap), static_cast<long>(p));
        return data;
    }
    // A corrupt or unfinished stream yields nothing usable: never a part.
    if (status == rawdeflate::InflateStatus::failed || written == 0) {
        qCCritical(lcCompression, "tavloDecompressed: decoder returned 0 bytes (payload %ld)", static_cast<long>(p));
        return data;
    }
    return QByteArrayView(buffer.constData(), written);
}

}  // namespace tavlo
