#include "model/RawDeflate.h"

#include <algorithm>
#include <climits>
#include <zlib.h>

namespace tavlo::rawdeflate {
namespace {
constexpr int kRawWindowBits = -15;

// One decoder per thread, reset for each stream: setting one up allocates
// its state, which at tens of thousands of payloads a read cost more than
// the inflating.
class ThreadInflater {
public:
    ThreadInflater() { ready_ = inflateInit2(&zs_, kRawWindowBits) == Z_OK; }
    ~ThreadInflater()
    {
        if (ready_)
            inflateEnd(&zs_);
    }
    ThreadInflater(const ThreadInflater&) = delete;
    ThreadInflater& operator=(const ThreadInflater&) = delete;

    // A stream reset to its start, or none when zlib could not set one up.
    z_stream* stream()
    {
        if (!ready_ || inflateReset(&zs_) != Z_OK)
            return nullptr;
        return &zs_;
    }

private:
    z_stream zs_{};
    bool ready_ = false;
};

}  // namespace

std::optional<QByteArray> deflateInto(QByteArrayView input, qsizetype capacity)
{
    if (input.size() > static_cast<qsizetype>(UINT_MAX))
        return std::nullopt;
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kRawWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    if (capacity < 0)
        capacity = static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(input.size())));
    if (capacity > static_cast<qsizetype>(UINT_MAX)) {
        deflateEnd(&zs);
        return std::nullopt;
    }
    QByteArray out(capacity, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    zs.avail_in = static_cast<uInt>(input.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(capacity);
    const int ret = deflate(&zs, Z_FINISH);
    const uLong written = zs.total_out;
    deflateEnd(&zs);
    if (ret != Z_STREAM_END)
        return std::nullopt;
    out.truncate(static_cast<qsizetype>(written));
    return out;
}

InflateStatus inflateTo(QByteArrayView input, char* out, qsizetype capacity, qsizetype& written)
{
    written = 0;
    if (input.size() > static_cast<qsizetype>(UINT_MAX) || capacity > static_cast<qsizetype>(UINT_MAX) || capacity < 0)
        return InflateStatus::failed;
    thread_local ThreadInflater inflater;
    z_stream* zs = inflater.stream();
    if (!zs)
        return InflateStatus::failed;
    zs->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    zs->avail_in = static_cast<uInt>(input.size());
    zs->next_out = reinterpret_cast<Bytef*>(out);
    zs->avail_out = static_cast<uInt>(capacity);
    // With Z_FINISH, inflate answers Z_STREAM_END, Z_BUF_ERROR or an error.
    // It reads the end of a stream without needing output room, so a stream
    // that fills the buffer exactly still ends here.
    const int ret = inflate(zs, Z_FINISH);
    InflateStatus status = InflateStatus::failed;
    if (ret == Z_STREAM_END)
        status = InflateStatus::ended;
    else if (ret == Z_BUF_ERROR && zs->avail_out == 0)
        status = InflateStatus::full;
    if (status != InflateStatus::failed)
        written = capacity - static_cast<qsizetype>(zs->avail_out);
    // The stream points into the caller's buffers no longer than this call.
    zs->next_in = nullptr;
    zs->next_out = nullptr;
    return status;
}

namespace {

// Runs `zs` into `out` (`room` bytes) until the stream ends, the room is
// full or it fails; `written` grows by what it wrote.
InflateStatus inflateOnward(z_stream* zs, char* out, qsizetype room, qsizetype& written)
{
    zs->next_out = reinterpret_cast<Bytef*>(out);
    zs->avail_out = static_cast<uInt>(room);
    for (;;) {
        const uInt before = zs->avail_out;
        const int ret = inflate(zs, Z_NO_FLUSH);
        written += static_cast<qsizetype>(before - zs->avail_out);
        if (ret == Z_STREAM_END)
            return InflateStatus::ended;
        if (zs->avail_out == 0 && (ret == Z_OK || ret == Z_BUF_ERROR))
            return InflateStatus::full;
        // Z_OK made progress and goes on; anything else is a corrupt
        // stream, or one whose input ended before its last block.
        if (ret != Z_OK)
            return InflateStatus::failed;
    }
}

}  // namespace

InflateStatus inflateBounded(QByteArrayView input, QByteArray& buffer, qsizetype firstCapacity, qsizetype cap,
                             qsizetype& written)
{
    written = 0;
    if (input.size() > static_cast<qsizetype>(UINT_MAX) || cap <= 0 || cap > static_cast<qsizetype>(UINT_MAX))
        return InflateStatus::failed;
    thread_local ThreadInflater inflater;
    z_stream* zs = inflater.stream();
    if (!zs)
        return InflateStatus::failed;
    // A kept buffer serves as it is; a smaller one is replaced, not grown:
    // nothing of it is worth copying.
    const qsizetype first = std::clamp(firstCapacity, qsizetype(1), cap);
    if (buffer.size() < first)
        buffer = QByteArray(first, Qt::Uninitialized);
    const qsizetype room = std::min(buffer.size(), cap);
    zs->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    zs->avail_in = static_cast<uInt>(input.size());
    InflateStatus status = inflateOnward(zs, buffer.data(), room, written);
    if (status == InflateStatus::full && room < cap) {
        // The rest is counted in a small window and let go, up to the cap:
        // a stream that would pass it costs no memory beyond the buffer.
        thread_local char window[64 * 1024];
        qsizetype total = written;
        do
            status = inflateOnward(zs, window, std::min<qsizetype>(sizeof window, cap - total), total);
        while (status == InflateStatus::full && total < cap);
        written = total;
        // Ending within the cap, it is decoded again, whole, into a buffer
        // of its size.
        if (status == InflateStatus::ended && total < cap) {
            buffer = QByteArray(total, Qt::Uninitialized);
            written = 0;
            zs = inflater.stream();
            if (!zs)
                return InflateStatus::failed;
            zs->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
            zs->avail_in = static_cast<uInt>(input.size());
            status = inflateOnward(zs, buffer.data(), total, written);
        } else if (status == InflateStatus::ended) {
            status = InflateStatus::full;
        }
    }
    if (status == InflateStatus::failed)
        written = 0;
    // The stream points into the caller's buffers no longer than this call.
    zs->next_in = nullptr;
    zs->next_out = nullptr;
    return status;
}

InflateResult inflateInto(QByteArrayView input, qsizetype capacity)
{
    if (capacity < 0 || capacity > static_cast<qsizetype>(UINT_MAX))
        return {InflateStatus::failed, {}};
    QByteArray out(capacity, Qt::Uninitialized);
    qsizetype written = 0;
    const InflateStatus status = inflateTo(input, out.data(), capacity, written);
    if (status == InflateStatus::failed)
        return {status, {}};
    out.truncate(written);
    // The buffer was sized for the cap: a kept result would hold it whole.
    out.squeeze();
    return {status, out};
}

}  // namespace tavlo::rawdeflate
