#include "model/PayloadCompression.h"

#include "model/RawDeflate.h"
#include "platform/Log.h"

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
    if (m + 2 >= n)
        return data;
    QByteArray out;
    out.reserve(m + 2);
    out.append(char(0x1F)).append(char(0x9D)).append(*encoded);
    return out;
}

QByteArray tavloDecompressed(const QByteArray& data)
{
    QByteArray buffer;
    const QByteArrayView inflated = tavloDecompressedInto(data, buffer);
    if (buffer.isEmpty() || inflated.data() != buffer.constData())
        return data;
    buffer.truncate(inflated.size());
    // The buffer was sized for the cap: a kept result would hold it whole.
    buffer.squeeze();
    return buffer;
}

QByteArrayView tavloDecompressedInto(const QByteArray& data, QByteArray& buffer)
{
    if (data.size() < 2 || static_cast<unsigned char>(data[0]) != 0x1F || static_cast<unsigned char>(data[1]) != 0x9D)
        return data;
    const QByteArrayView payload = QByteArrayView(data).sliced(2);
    const qsizetype p = payload.size();
    qsizetype capacity = p > kDecodeCap / kDecodeGrowthFactor ? kDecodeCap : p * kDecodeGrowthFactor;
    if (capacity <= kFirstDecodeFloor)
        capacity = kFirstDecodeFloor;
    for (;;) {
        if (buffer.size() < capacity)
            buffer.resize(capacity);
        qsizetype written = 0;
        const rawdeflate::InflateStatus status = rawdeflate::inflateTo(payload, buffer.data(), capacity, written);
        // A corrupt or unfinished stream yields nothing usable: never a part.
        if (status == rawdeflate::InflateStatus::failed || written == 0) {
            qCCritical(lcCompression, "tavloDecompressed: decoder returned 0 bytes (payload %ld)",
                       static_cast<long>(p));
            return data;
        }
        if (written < capacity)
            return QByteArrayView(buffer.constData(), written);
        // The buffer is full: the output may have been cut.
        if (capacity >= kDecodeCap) {
            qCCritical(lcCompression, "tavloDecompressed: hit %ld-byte cap (payload %ld) — likely zlib bomb, refusing",
                       static_cast<long>(kDecodeCap), static_cast<long>(p));
            return data;
        }
        capacity = capacity > kDecodeCap / 2 ? kDecodeCap : capacity * 2;
    }
}

}  // namespace tavlo
