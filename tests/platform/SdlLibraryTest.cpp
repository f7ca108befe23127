// SDL2 is opened at run time on the audio thread; a machine where it is
// missing or broken gets a reason in the log and a silent app, never a crash.
#include "platform/audio/SdlLibrary.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioPlayerNode.h"
#include "platform/audio/BackgroundAudioDevice.h"
#include "platform/audio/SdlAudioDevice.h"
#include "support/AudioTestSupport.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

constexpr const char* kMissing = "libtavlo-no-such-library.so.0";

QString logged(const test::LogCapture& log, const QString& category)
{
    QStringList messages;
    for (const auto& line : log.lines(category))
        messages << line.message;
    return messages.join(u'\n');
}

}  // namespace

TEST(SdlLibrary, AFailedLoadNamesTheProblemAndGivesNoFunctions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString notElf = dir.filePath(QStringLiteral("libSDL2-2.0.so.0"));
    {
        QFile file(notElf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a shared object, only text that is long enough to pass for a header\n");
    }
    const QByteArray notElfPath = notElf.toUtf8();

    struct Case {
        const char* fileName;
        QStringList named;  // what the reason must mention
    };
    const Case cases[] = {
        {kMissing, {kMissing, QStringLiteral("No such file")}},
        // A real library, but not SDL: the first function it lacks is named.
        {"libz.so.1", {QStringLiteral("libz.so.1"), QStringLiteral("SDL_SetHint")}},
        // A file by the right name that is no library at all.
        {notElfPath.constData(), {notElf, QStringLiteral("ELF")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        const SdlLibrary::Loaded loaded = SdlLibrary::load(c.fileName);
        EXPECT_EQ(loaded.library, nullptr);
        for (const QString& part : c.named)
            EXPECT_TRUE(loaded.error.contains(part)) << loaded.error.toStdString() << " lacks " << part.toStdString();
    }
}

TEST(SdlLibrary, TheSystemLibraryResolvesEveryFunction)
{
    const SdlLibrary::Loaded loaded = SdlLibrary::load(SdlLibrary::kFileName);
    ASSERT_NE(loaded.library, nullptr) << loaded.error.toStdString();
    EXPECT_TRUE(loaded.error.isEmpty());
    const SdlLibrary& sdl = *loaded.library;
    const void* functions[] = {
        reinterpret_cast<const void*>(sdl.setHint),          reinterpret_cast<const void*>(sdl.initSubSystem),
        reinterpret_cast<const void*>(sdl.quitSubSystem),    reinterpret_cast<const void*>(sdl.getError),
        reinterpret_cast<const void*>(sdl.flushEvents),      reinterpret_cast<const void*>(sdl.peepEvents),
        reinterpret_cast<const void*>(sdl.openAudioDevice),  reinterpret_cast<const void*>(sdl.pauseAudioDevice),
        reinterpret_cast<const void*>(sdl.closeAudioDevice),
    };
    for (size_t i = 0; i < std::size(functions); ++i)
        EXPECT_NE(functions[i], nullptr) << "function " << i;
    // The process's copy is the same library, loaded once.
    const SdlLibrary::Loaded& shared = SdlLibrary::shared();
    ASSERT_NE(shared.library, nullptr) << shared.error.toStdString();
    EXPECT_EQ(&SdlLibrary::shared(), &shared);
    EXPECT_EQ(shared.library->openAudioDevice, sdl.openAudioDevice);
}

TEST(SdlLibrary, WithoutTheLibraryTheOutputIsNotMadeAndTheMixerPlaysSilently)
{
    test::LogCapture log;
    EXPECT_EQ(SdlAudioDevice::create(SdlLibrary::load("libz.so.1")), nullptr);
    const QString reason = logged(log, QStringLiteral("com.tavlo.SdlAudioDevice"));
    EXPECT_TRUE(reason.startsWith(QStringLiteral("SDL audio could not start: "))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("SDL_SetHint"))) << reason.toStdString();
    log.clear();

    // As the app makes its output: on the device's thread, at the first start.
    auto made = std::make_unique<BackgroundAudioDevice>(
        []() -> std::unique_ptr<AudioDevice> { return SdlAudioDevice::create(SdlLibrary::load(kMissing)); });
    BackgroundAudioDevice* device = made.get();
    AudioMixer mixer(std::move(made));
    auto engine = AudioEngine::create(mixer);
    EXPECT_EQ(engine->start(), std::nullopt);
    AudioPlayerNode node(engine);
    node.scheduleBuffer(AudioBuffer::make({AudioMixer::kSampleRate, 1}, std::vector<float>(64, 0.5f)));
    node.play();
    ASSERT_TRUE(device->waitUntilSettled(5000));
    EXPECT_TRUE(engine->isRunning());
    EXPECT_TRUE(logged(log, QStringLiteral("com.tavlo.SdlAudioDevice")).contains(QLatin1String(kMissing)));
    // The mix goes on (nothing pulls it but the test); stopping and closing
    // a device that never was are no-ops.
    EXPECT_GT(test::peak(test::renderFrames(mixer, 16)), 0.4f);
    engine->stop();
    mixer.closeDevice();
}
