/*
 * Finds the named entries of a ZIP archive held in memory and hands out their bytes. open()
 * searches backwards for the end record, follows it to the central directory and turns the records
 * there into entries; read() later goes from an entry to its local header and on to the data,
 * which it copies or inflates. Sizes and method come from the directory, and the local header
 * supplies only the lengths needed to find where the data starts.
 */
#include "customtext/MiniZip.h"

#include "model/RawDeflate.h"
#include "model/Unicode.h"

#include <algorithm>

namespace tavlo {

namespace {

constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kDirectorySignature = 0x02014b50;
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr qint64 kEndRecordBytes = 22;
constexpr qint64 kDirectoryRecordBytes = 46;
constexpr qint64 kLocalHeaderBytes = 30;
// The end record plus the longest comment it can announce.
constexpr qint64 kEndSearchSpan = kEndRecordBytes + 65'536;

// The bytes are joined low first, so 0x50 0x4B gives 0x4B50 whatever the host's byte order or the
// alignment. There is no range check here: the caller must know that both bytes exist.
quint16 read16(const QByteArray& data, qint64 at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData()) + at;
    return static_cast<quint16>(p[0] | (p[1] << 8));
}

// As read16(), for four bytes. Each is widened before its shift, because a top byte of 0x80 or
// more shifted by 24 would not fit a signed int.
quint32 read32(const QByteArray& data, qint64 at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData()) + at;
    return static_cast<quint32>(p[0]) | (static_cast<quint32>(p[1]) << 8) | (static_cast<quint32>(p[2]) << 16)
           | (static_cast<quint32>(p[3]) << 24);
}

// Whether [at, at + length) lies within the data; all in 64 bits.
bool within(const QByteArray& data, qint64 at, qint64 length)
{
    return at >= 0 && length >= 0 && at + length <= data.size();
}

}  // namespace

std::optional<MiniZip> MiniZip::open(QByteArray data)
{
    const qint64 size = data.size();
    if (size < kEndRecordBytes)
        return std::nullopt;

    const qint64 lowest = std::max<qint64>(0, size - kEndSearchSpan);
    qint64 end = -1;
    // Starts where a record without a comment would lie, at 78 in a 100-byte archive, so its 22
    // bytes can be read whole. Going backwards picks the signature nearest the end.
    for (qint64 at = size - kEndRecordBytes; at >= lowest; --at) {
        if (read32(data, at) == kEndSignature) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return std::nullopt;

    const quint16 total = read16(data, end + 10);
    const quint32 directoryOffset = read32(data, end + 16);
    // All ones in these fields mean that the real value is kept in a ZIP64 record.
    if (directoryOffset == 0xFFFFFFFFu || total == 0xFFFF)
        return std::nullopt;

    // From here on `data` is moved from; the directory is read through the object's own array.
    MiniZip zip(std::move(data));
    const QByteArray& bytes = zip.data_;
    qint64 at = directoryOffset;
    for (quint16 i = 0; i < total; ++i) {
        if (!within(bytes, at, kDirectoryRecordBytes) || read32(bytes, at) != kDirectorySignature)
            return std::nullopt;
        const qint64 nameLength = read16(bytes, at + 28);
        const qint64 extraLength = read16(bytes, at + 30);
        const qint64 commentLength = read16(bytes, at + 32);
        if (!within(bytes, at + kDirectoryRecordBytes, nameLength))
            return std::nullopt;
        const quint32 compressedSize = read32(bytes, at + 20);
        const quint32 uncompressedSize = read32(bytes, at + 24);
        if (compressedSize == 0xFFFFFFFFu || uncompressedSize == 0xFFFFFFFFu)
            return std::nullopt;
        const auto name = text::decodeUtf8Strict(bytes.mid(at + kDirectoryRecordBytes, nameLength));
        if (name) {
            zip.entries_.insert(
                *name, Entry{read16(bytes, at + 10), compressedSize, uncompressedSize, read32(bytes, at + 42)});
        }
        // Runs for skipped names too, or the next record would be sought in the wrong place. A
        // name of 8 bytes without extra field or comment advances by 54.
        at += kDirectoryRecordBytes + nameLength + extraLength + commentLength;
    }
    return zip;
}

std::optional<QByteArray> MiniZip::read(const QString& name)
{
    const auto it = entries_.constFind(name);
    if (it == entries_.constEnd())
        return std::nullopt;
    const Entry& entry = *it;
    if (entry.uncompressedSize > kMaxEntryBytes)
        return std::nullopt;
    if (!within(data_, entry.localHeaderOffset, kLocalHeaderBytes)
        || read32(data_, entry.localHeaderOffset) != kLocalSignature)
        return std::nullopt;
    // The local header has its own name and extra lengths, which may differ from the directory's,
    // so they are read again. A header at 100 with an 8-byte name and 4 extra bytes puts the data
    // at 142.
    const qint64 start = entry.localHeaderOffset + kLocalHeaderBytes + read16(data_, entry.localHeaderOffset + 26)
                         + read16(data_, entry.localHeaderOffset + 28);
    if (!within(data_, start, entry.compressedSize))
        return std::nullopt;
    const QByteArrayView compressed(data_.constData() + start, entry.compressedSize);

    switch (entry.method) {
    case 0:
        // Stored data is the entry itself, so it is held to the same limit.
        if (entry.compressedSize > kMaxEntryBytes)
            return std::nullopt;
        bytesRead_ += entry.compressedSize;
        return compressed.toByteArray();
    case 8: {
        // An empty deflated entry exists, so it yields an empty array, not none, and the inflater
        // is not called.
        if (entry.uncompressedSize <= 0)
            return QByteArray();
        bytesRead_ += entry.uncompressedSize;
        auto inflated = rawdeflate::inflateInto(compressed, entry.uncompressedSize);
        // A stream that stops short, runs on past the announced size or is
        // corrupt counts as a missing entry.
        if (inflated.status != rawdeflate::InflateStatus::ended || inflated.output.size() != entry.uncompressedSize)
            return std::nullopt;
        return std::move(inflated.output);
    }
    default:
        return std::nullopt;
    }
}

}  // namespace tavlo
