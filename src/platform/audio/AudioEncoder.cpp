/*
 * Encodes float samples as a 16-bit WAV or CAF file held in memory. The format is checked first,
 * the samples become integers, and libsndfile writes them through SoundFileMemory. The bytes are
 * taken only after the file is closed, since closing still writes to them.
 */
#include "platform/audio/AudioEncoder.h"

#include "platform/audio/SoundFileMemory.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavlo {

AudioResult<QByteArray> AudioEncoder::encodePcm16(Container container, const AudioFormat& format,
                                                  std::span<const float> samples)
{
    SF_INFO info{};
    info.samplerate = static_cast<int>(format.sampleRate);
    info.channels = format.channelCount;
    info.format = (container == Container::wav ? SF_FORMAT_WAV : SF_FORMAT_CAF) | SF_FORMAT_PCM_16;
    // The channel test also keeps zero from reaching the division below.
    if (info.channels < 1 || !sf_format_check(&info))
        return {std::nullopt, QStringLiteral("Unsupported output format.")};

    std::vector<short> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), [](float sample) {
        // 1.0 becomes 32767 and -1.0 becomes -32767; a factor of 32768 would push 1.0 past the
        // range of a 16-bit short.
        return static_cast<short>(std::lrint(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
    });

    audio_detail::SoundFileMemory memory;
    SNDFILE* file = sf_open_virtual(&audio_detail::SoundFileMemory::io(), SFM_WRITE, &info, &memory);
    if (!file)
        return {std::nullopt, QString::fromUtf8(sf_strerror(nullptr))};
    const sf_count_t frames = static_cast<sf_count_t>(pcm.size()) / info.channels;
    const sf_count_t written = sf_writef_short(file, pcm.data(), frames);
    // Read before sf_close(), which ends the handle's life.
    const QString error = QString::fromUtf8(sf_strerror(file));
    sf_close(file);  // writes the final header sizes
    if (written != frames)
        return {std::nullopt, error};
    return {std::move(memory.bytes), {}};
}

}  // namespace tavlo
