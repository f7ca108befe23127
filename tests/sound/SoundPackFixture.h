#pragma once

#include "platform/Files.h"
#include "platform/audio/AudioEncoder.h"
#include "sound/SoundPackConfig.h"

#include <QDir>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace tavlo::test {

// 16-bit WAV bytes of interleaved `samples`.
inline QByteArray wavBytes(const std::vector<float>& samples, int channels = 1, double rate = 48'000)
{
    const auto bytes = AudioEncoder::encodePcm16(AudioEncoder::Container::wav, {rate, channels}, samples);
    EXPECT_TRUE(bytes) << bytes.error.toStdString();
    return bytes ? *bytes.value : QByteArray();
}

inline std::vector<float> constant(float level, int frames)
{
    return std::vector<float>(static_cast<size_t>(frames), level);
}

// Noise within ±peak that reaches peak once. It compresses poorly, so it can
// be sealed (silence would expand too much on opening).
inline std::vector<float> noise(float peak, int frames, quint32 seed)
{
    QRandomGenerator random(seed);
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i)
        samples.push_back(static_cast<float>((random.generateDouble() * 2 - 1) * peak * 0.9));
    samples[static_cast<size_t>(frames / 2)] = peak;
    return samples;
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QString error;
    ASSERT_TRUE(Files::writeAtomically(path, bytes, &error)) << path.toStdString() << ": " << error.toStdString();
}

// A pack whose every sound is a constant level, so what a render hears
// names the sound that played. Files are "d0.wav"…, "space.wav", "u0.wav"….
struct LevelPack {
    QString id = {};
    QString name = {};
    std::vector<float> down = {};
    std::optional<float> space = {}, enter = {}, backspace = {};
    std::optional<std::vector<float>> up = {};  // none: no "keyUp"
    std::optional<float> upSpace = {};
    int frames = 200;
    QString folderName = {};  // the id unless given
};

inline void writeLevelPack(const QString& packsFolder, const LevelPack& pack)
{
    const QDir folder(packsFolder + QLatin1Char('/') + (pack.folderName.isEmpty() ? pack.id : pack.folderName));
    const auto sound = [&](const QString& file, float level) {
        writeFile(folder.filePath(file), wavBytes(constant(level, pack.frames)));
        return file;
    };
    const auto list = [&](const char* prefix, const std::vector<float>& levels) {
        QStringList names;
        for (size_t i = 0; i < levels.size(); ++i)
            names << sound(QStringLiteral("%1%2.wav").arg(QLatin1String(prefix)).arg(i), levels[i]);
        return names;
    };
    const auto single = [&](const char* file, std::optional<float> level) -> std::optional<QString> {
        return level ? std::optional(sound(QLatin1String(file), *level)) : std::nullopt;
    };
    SoundPackConfig config{pack.name,
                           pack.id,
                           {GenericOrArray::array(list("d", pack.down)), single("space.wav", pack.space),
                            single("enter.wav", pack.enter), single("backspace.wav", pack.backspace)},
                           std::nullopt};
    if (pack.up)
        config.keyUp = SoundPackKeySet{GenericOrArray::array(list("u", *pack.up)), single("upspace.wav", pack.upSpace),
                                       std::nullopt, std::nullopt};
    writeFile(folder.filePath(QStringLiteral("pack.json")), config.encode());
}

}  // namespace tavlo::test
