/*
 * Checks the sound packs that ship with the program. The first test runs the generator into a
 * temporary folder and compares what it writes with the committed files, by relative path and by
 * content. The second decodes each shipped pack and checks its heading, its filled slots, its gain
 * and the length and first sample of its sounds.
 */
#include "platform/UserDefaults.h"
#include "sound/SoundPackGainCache.h"
#include "sound/SoundPacks.h"
#include "support/ChildProcesses.h"
#include "support/SourcePaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Every file below `folder` but the README, by relative path.
QMap<QString, QByteArray> filesBelow(const QString& folder)
{
    // QMap keeps its keys sorted, so the key lists of two folders compare equal whatever order the
    // iterator found the files in.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName() == QLatin1String("README.md"))
            continue;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        files.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return files;
}

}  // namespace

TEST(SoundPackResources, GeneratorReproducesTheCommittedPacksByteForByte)
{
    QTemporaryDir out;
    QProcess generator;
    test::adoptChild(generator);
    generator.start(test::builtProgram(TAVLO_SOUNDGEN_PATH), {QStringLiteral("--packs"), out.path()});
    // It ends by itself: its own time is the bound.
    ASSERT_TRUE(generator.waitForFinished(-1));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();

    const auto made = filesBelow(out.path());
    const auto committed = filesBelow(test::sourcePath(QStringLiteral("resources/SoundPacks")));
    EXPECT_EQ(made.keys(), committed.keys());
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // A file missing from the committed set comes out as empty bytes here. The plain truth
        // test keeps gtest from printing both files in full.
        EXPECT_TRUE(it.value() == committed.value(it.key()))
            << "run the command in resources/SoundPacks/README.md and commit the result";
    }
}

TEST(SoundPackResources, ShippedPacksFillEverySlotAtUnitGainUnderThreeHeadings)
{
    const QList<SoundPackConfig> packs = discoverPacks();
    QStringList headings;
    for (const SoundPackGroup& group : groupPacks(packs)) {
        ASSERT_EQ(group.packs.size(), 1);
        headings << group.name + QLatin1Char(' ') + group.packs.first().id;
    }
    EXPECT_EQ(headings, (QStringList{"LINEAR nk-cream", "TACTILE penumbra", "CLICKY buckling-spring"}));

    for (const SoundPackConfig& pack : packs) {
        SCOPED_TRACE(pack.id.toStdString());
        // Each pack gets a new store, so its gain has to be measured rather than read back. A gain
        // of 1 means the loudest sample already sits at the target peak.
        UserDefaults defaults;
        SoundPackGainCache cache(defaults);
        const DecodedBuffers sounds = decodePack(pack, soundPacksFolder() + QLatin1Char('/') + pack.id, cache);
        EXPECT_EQ(sounds.downGeneric.size(), 4u);
        EXPECT_TRUE(sounds.downSpace && sounds.downEnter && sounds.downBackspace);
        EXPECT_EQ(sounds.upGeneric.size(), 2u);
        EXPECT_TRUE(sounds.upSpace);
        EXPECT_NEAR(cache.gain(pack.id).value_or(0), 1.0f, 0.001f);
        DecodedBuffers all = sounds;
        all.forEach([](const AudioBufferPtr& buffer) {
            // At 48 kHz the limits of 30 and 150 ms are 1,440 and 7,200 frames.
            const double ms = 1000.0 * static_cast<double>(buffer->frameCount()) / buffer->sampleRate();
            EXPECT_GE(ms, 30.0);
            EXPECT_LE(ms, 150.0);
            EXPECT_EQ(buffer->samples().front(), 0.0f) << "starts without a click";
        });
    }
}
