/*
 * Checks the tick sounds at both ends: one test runs the generator program into a temporary folder
 * and compares its files with the committed ones, the other loads the same ids through the
 * resource locator, decodes them and checks their shape. Both walk one list of ids, so a tick
 * added there is covered by both.
 */
#include "platform/ResourceLocator.h"
#include "platform/audio/AudioDecoder.h"
#include "support/AudioTestSupport.h"
#include "support/ChildProcesses.h"
#include "support/SourcePaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

const QStringList kTicks = {QStringLiteral("clock_tick"), QStringLiteral("clock_2"), QStringLiteral("clock_3")};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(SoundResources, GeneratorReproducesTheCommittedTicksByteForByte)
{
    QTemporaryDir out;
    QProcess generator;
    test::adoptChild(generator);
    generator.start(test::builtProgram(TAVLO_SOUNDGEN_PATH), {out.path()});
    // It ends by itself: its own time is the bound.
    ASSERT_TRUE(generator.waitForFinished(-1));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();

    const QDir committed(test::sourcePath(QStringLiteral("resources/Sounds")));
    for (const QString& id : kTicks) {
        SCOPED_TRACE(id.toStdString());
        const QByteArray made = readAll(out.filePath(id + QStringLiteral(".caf")));
        // readAll gives an empty array for a file it cannot open, so a tick missing on both sides
        // would compare equal without this.
        ASSERT_FALSE(made.isEmpty());
        // Compared inside EXPECT_TRUE so that a mismatch prints the advice and not two dumps of
        // binary data.
        EXPECT_TRUE(made == readAll(committed.filePath(id + QStringLiteral(".caf"))))
            << "run the command in resources/Sounds/README.md and commit the result";
    }
}

TEST(SoundResources, TicksAreOneSecondMonoLoopsWithASilentSeam)
{
    for (const QString& id : kTicks) {
        SCOPED_TRACE(id.toStdString());
        const auto bytes = ResourceLocator::shared().load(QStringLiteral("Sounds"), id, QStringLiteral("caf"));
        ASSERT_TRUE(bytes);
        const auto decoded = AudioDecoder::decode(*bytes);
        ASSERT_TRUE(decoded) << decoded.error.toStdString();
        EXPECT_EQ(decoded.value->format, (AudioFormat{48'000, 1}));
        // Fatal, because first() and last() below need that many samples: 2400 frames are the
        // first 50 ms, 9600 the last 200 ms.
        ASSERT_EQ(decoded.value->frameCount(), 48'000);
        const std::span<const float> samples = decoded.value->samples;
        EXPECT_EQ(samples.front(), 0.0f) << "the strike starts without a click";
        EXPECT_GT(test::peak(samples.first(2400)), 0.3f) << "it strikes at once";
        EXPECT_EQ(test::peak(samples.last(9600)), 0.0f) << "decayed well before the loop wraps";
    }
}
