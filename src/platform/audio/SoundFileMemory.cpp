/*
 * Supplies the callbacks through which libsndfile treats a byte array as a file. Each callback
 * gets the SoundFileMemory back from the user data pointer and works on its bytes and position, so
 * that object must outlive the open sound file.
 */
#include "platform/audio/SoundFileMemory.h"

#include <algorithm>
#include <cstring>

namespace tavlo::audio_detail {
namespace {

SoundFileMemory& self(void* data)
{
    return *static_cast<SoundFileMemory*>(data);
}

sf_count_t length(void* data)
{
    return self(data).bytes.size();
}

sf_count_t seek(sf_count_t offset, int whence, void* data)
{
    SoundFileMemory& m = self(data);
    const sf_count_t base = whence == SEEK_CUR ? m.position : whence == SEEK_END ? m.bytes.size() : 0;
    const sf_count_t target = base + offset;
    // A target before the first byte fails and leaves the position alone; one past the end is
    // allowed.
    if (target < 0)
        return -1;
    m.position = target;
    return m.position;
}

sf_count_t read(void* into, sf_count_t count, void* data)
{
    SoundFileMemory& m = self(data);
    // After a seek past the end the difference is negative; it is clamped to zero, so the read
    // returns 0.
    const sf_count_t available = std::max<sf_count_t>(0, m.bytes.size() - m.position);
    const sf_count_t n = std::min(count, available);
    if (n > 0)
        std::memcpy(into, m.bytes.constData() + m.position, static_cast<size_t>(n));
    m.position += n;
    return n;
}

sf_count_t write(const void* from, sf_count_t count, void* data)
{
    SoundFileMemory& m = self(data);
    const sf_count_t end = m.position + count;
    // Grows only when the write passes the end, so patching a header keeps the rest. Writing 10
    // bytes at position 120 of 100 gives 130, with bytes 100 to 119 zero.
    if (end > m.bytes.size())
        m.bytes.resize(end, '\0');
    std::memcpy(m.bytes.data() + m.position, from, static_cast<size_t>(count));
    m.position = end;
    return count;
}

sf_count_t tell(void* data)
{
    return self(data).position;
}

}  // namespace

SF_VIRTUAL_IO& SoundFileMemory::io()
{
    static SF_VIRTUAL_IO functions{&length, &seek, &read, &write, &tell};
    return functions;
}

}  // namespace tavlo::audio_detail
