/*
 * Turns the bytes of a sound file into float samples and, as a second step, into a buffer at the
 * mix rate. decode() opens the bytes through libsndfile's virtual I/O and checks length and
 * channels before it allocates the samples; toMixFormat() takes its result and resamples when the
 * rates differ. Both report failure as an empty value with a text.
 */
#include "platform/audio/AudioDecoder.h"

#include "platform/audio/AudioMixer.h"
#include "platform/audio/SoundFileMemory.h"

#include <cmath>
#include <memory>
#include <samplerate.h>

namespace tavlo {
namespace {

template <typename T>
AudioResult<T> failure(QString error)
{
    return {std::nullopt, std::move(error)};
}

struct SoundFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

}  // namespace

AudioResult<DecodedAudio> AudioDecoder::decode(const QByteArray& bytes, qsizetype maxFrames)
{
    // Declared before `file`, so it outlives the handle, whose closing may still use it.
    audio_detail::SoundFileMemory memory{bytes};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SoundFileCloser> file(
        sf_open_virtual(&audio_detail::SoundFileMemory::io(), SFM_READ, &info, &memory));
    if (!file)
        return failure<DecodedAudio>(QString::fromUtf8(sf_strerror(nullptr)));
    if (info.frames < 1)
        return failure<DecodedAudio>(QStringLiteral("The sound has no frames."));
    if (info.frames > maxFrames)
        return failure<DecodedAudio>(
            QStringLiteral("The sound has %1 frames, more than %2.").arg(info.frames).arg(maxFrames));
    // Passing this check limits the channels to 1 or 2, so with the frame cap above, the
    // allocation below is at most 2 × maxFrames floats.
    const auto format = AudioFormat::standard(info.samplerate, info.channels);
    if (!format)
        return failure<DecodedAudio>(
            QStringLiteral("Unsupported format: %1 channels at %2 Hz.").arg(info.channels).arg(info.samplerate));
    DecodedAudio audio{*format, std::vector<float>(static_cast<size_t>(info.frames * info.channels))};
    // Counted in frames, not samples; a short read is refused whole rather than returned with
    // silence at its end.
    if (sf_readf_float(file.get(), audio.samples.data(), info.frames) != info.frames)
        return failure<DecodedAudio>(
            QStringLiteral("The sound ends before its last frame: %1").arg(QString::fromUtf8(sf_strerror(file.get()))));
    return {std::move(audio), {}};
}

AudioResult<AudioBufferPtr> AudioDecoder::toMixFormat(const DecodedAudio& audio)
{
    const AudioFormat target{AudioMixer::kSampleRate, audio.format.channelCount};
    if (audio.format.sampleRate == AudioMixer::kSampleRate)
        return {AudioBuffer::make(target, audio.samples), {}};

    const double ratio = AudioMixer::kSampleRate / audio.format.sampleRate;
    const qsizetype frames = audio.frameCount();
    // At a ratio of 2, 100 frames give a length of 200 and room for 264, later cut to 200. `out`
    // starts zeroed, so frames the converter does not reach are already silent.
    const auto length = static_cast<qsizetype>(std::llround(static_cast<double>(frames) * ratio));
    const int channels = audio.format.channelCount;
    // Room for the converter to give a few frames more than the exact length.
    std::vector<float> out(static_cast<size_t>((length + 64) * channels), 0.0f);
    SRC_DATA data{};
    data.data_in = audio.samples.data();
    data.input_frames = static_cast<long>(frames);
    data.data_out = out.data();
    data.output_frames = static_cast<long>(length + 64);
    data.src_ratio = ratio;
    if (const int error = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, channels))
        return failure<AudioBufferPtr>(QString::fromUtf8(src_strerror(error)));
    // The filter may give a frame or two less at the end; the length follows
    // the duration, so pad with silence or cut to it.
    out.resize(static_cast<size_t>(length * channels), 0.0f);
    return {AudioBuffer::make(target, std::move(out)), {}};
}

}  // namespace tavlo
