/*
 * Decodes WAV bytes that the project's own encoder has just made, so no sound files are needed on
 * disk. Generated samples go through the encoder and the decoder, and in the rate test on to the
 * mix format, where length, pitch and level are measured. A failed step leaves an empty value and
 * an error text, which the refusal tests look at.
 */
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioEncoder.h"
#include "platform/audio/AudioMixer.h"
#include "support/AudioTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace tavlo;

namespace {

// Interleaved samples with the same value in every channel, so the result holds frames times
// channels floats. The peak is 0.5, well clear of clipping.
std::vector<float> sine(double frequency, double rate, qsizetype frames, int channels)
{
    std::vector<float> samples;
    for (qsizetype i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency * i / rate)));
    return samples;
}

// An encoder failure marks the test as failed but still returns, with an empty array in place of
// the file.
QByteArray wav(const AudioFormat& format, const std::vector<float>& samples)
{
    auto bytes = AudioEncoder::encodePcm16(AudioEncoder::Container::wav, format, samples);
    EXPECT_TRUE(bytes) << bytes.error.toStdString();
    return bytes.value.value_or(QByteArray());
}

// Rising zero crossings of the left channel: one per period of a sine.
int risingCrossings(const AudioBuffer& buffer)
{
    int count = 0;
    const auto s = buffer.samples();
    const int step = buffer.channelCount();
    // Starts at the second frame because each step looks one frame back. With "< 0" before and ">=
    // 0" after, a sample of exactly zero counts once: -0.1, 0, 0.1 is one crossing.
    for (size_t i = step; i < s.size(); i += step)
        count += s[i - step] < 0 && s[i] >= 0;
    return count;
}

}  // namespace

TEST(AudioDecoder, ReadsWholeFilesUpToTheFrameCapAndNotOneFrameMore)
{
    const AudioFormat stereo{48'000, 2};
    const auto samples = sine(440, 48'000, 1000, 2);
    const QByteArray bytes = wav(stereo, samples);

    const auto decoded = AudioDecoder::decode(bytes, 1000);
    ASSERT_TRUE(decoded) << decoded.error.toStdString();
    EXPECT_EQ(decoded.value->format, stereo);
    ASSERT_EQ(decoded.value->frameCount(), 1000);
    // The trip through 16-bit PCM rounds each sample, so the match is held to one step of that
    // scale.
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_NEAR(decoded.value->samples[i], samples[i], 1.0 / 32767) << i;

    // One frame under the length refuses the whole file instead of returning its first 999 frames.
    const auto refused = AudioDecoder::decode(bytes, 999);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refused.error.contains(QStringLiteral("1000 frames"))) << refused.error.toStdString();
}

TEST(AudioDecoder, RefusesWhatItCannotPlay)
{
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"not a sound file", QByteArray("RIFF\0\0\0\0WAVEjunk", 16)},
        {"no bytes", QByteArray()},
        {"no frames", wav({48'000, 1}, {})},
        {"three channels", wav({48'000, 3}, std::vector<float>(30, 0.1f))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto decoded = AudioDecoder::decode(c.bytes);
        EXPECT_FALSE(decoded);
        EXPECT_FALSE(decoded.error.isEmpty());
    }
}

TEST(AudioDecoder, ConvertsAFileAt44100HzToTheMixRateWithTheRightLength)
{
    // 44,100 frames at 44,100 Hz last one second, which is 48,000 frames at the mix rate.
    const auto decoded = AudioDecoder::decode(wav({44'100, 1}, sine(1000, 44'100, 44'100, 1)));
    ASSERT_TRUE(decoded);
    const auto converted = AudioDecoder::toMixFormat(*decoded.value);
    ASSERT_TRUE(converted) << converted.error.toStdString();
    const AudioBuffer& buffer = **converted.value;
    EXPECT_EQ(buffer.format(), (AudioFormat{AudioMixer::kSampleRate, 1}));
    EXPECT_EQ(buffer.frameCount(), 48'000);
    // Still one second of 1 kHz: a converter run the wrong way round would
    // give 1088 or 919 periods.
    EXPECT_NEAR(risingCrossings(buffer), 1000, 2);
    // Leaves out 1000 frames at each end, where a resampler has no neighbouring samples on one
    // side and the level may stray.
    EXPECT_NEAR(test::peak(buffer.samples().subspan(1000, 46'000)), 0.5f, 0.01f);

    // One stereo frame already at the mix rate must come back bit for bit, hence the exact
    // comparison.
    const auto already = AudioDecoder::toMixFormat({{48'000, 2}, {0.1f, 0.2f}});
    ASSERT_TRUE(already);
    EXPECT_EQ(std::vector<float>((*already.value)->samples().begin(), (*already.value)->samples().end()),
              (std::vector<float>{0.1f, 0.2f}));
}
