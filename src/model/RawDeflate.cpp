#include "model/RawDeflate.h"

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
