// Registration of the fonts folder and the glyph warm-up.
#include "app/FontManager.h"
#include "platform/Background.h"
#include "platform/ResourceLocator.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QResource>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Points the resource lookup at a temporary folder and records which files are offered for
// registration and what is logged. No real font is needed, because the test's own function does
// the registering.
struct FontFolder : ::testing::Test {
    QTemporaryDir root;
    QStringList registered;
    test::LogCapture log;

    void SetUp() override { ResourceLocator::shared().setRootOverride(root.path()); }
    // The locator is shared by the process, so the override must not outlast the temporary folder.
    void TearDown() override { ResourceLocator::shared().clearRootOverride(); }

    void file(const QString& name, qint64 size)
    {
        QDir(root.path()).mkpath(QStringLiteral("fonts"));
        QFile f(root.path() + QStringLiteral("/fonts/") + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Sets the length without writing contents; only name and size matter here.
        ASSERT_TRUE(f.resize(size));
    }
    int run(int refuse = -1)
    {
        // The name is noted before the comparison, so `refuse` counts from 1: run(1) refuses the
        // first file. The default of -1 never equals a size and refuses none. The returned -1 is
        // also what QFontDatabase gives for a font it cannot load.
        return FontManager::registerBundledFonts([&](const QString& path) {
            registered << QFileInfo(path).fileName();
            return registered.size() == refuse ? -1 : 0;
        });
    }
    QStringList messages() const
    {
        QStringList out;
        for (const auto& line : log.lines(QStringLiteral("com.tavlo.FontManager")))
            out << line.message;
        return out;
    }
};

}  // namespace

// Of six files two are registered. The wrong extensions and the hidden file are passed over
// silently, while the file one byte above the limit is logged; exactly 10,000,000 bytes is still
// accepted.
TEST_F(FontFolder, FontManagerRegistersTtfAndOtfInAnyCaseUpToTenMillionBytes)
{
    file(QStringLiteral("A.TTF"), 100);
    file(QStringLiteral("b.woff2"), 100);
    file(QStringLiteral("c.txt"), 100);
    file(QStringLiteral(".hidden.ttf"), 100);
    file(QStringLiteral("exact.otf"), 10'000'000);
    file(QStringLiteral("over.ttf"), 10'000'001);
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(registered, (QStringList{"A.TTF", "exact.otf"}));
    EXPECT_EQ(messages(), QStringList{"Skipping oversized font: over.ttf"});

    // Registered once per process.
    registered.clear();
    // The second call gives the earlier count again without offering any file.
    EXPECT_EQ(run(), 2);
    EXPECT_TRUE(registered.isEmpty());
}

TEST_F(FontFolder, FontManagerLogsARefusalAndGoesOn)
{
    file(QStringLiteral("a.ttf"), 10);
    file(QStringLiteral("b.ttf"), 10);
    // The first file is refused, the second is still tried, and only the accepted one is counted.
    EXPECT_EQ(run(1), 1);
    EXPECT_EQ(registered, (QStringList{"a.ttf", "b.ttf"}));
    EXPECT_EQ(messages(), QStringList{"Failed to register font a.ttf: <private>"});
}

// No file is created, so the fonts folder does not exist either. That is logged and gives 0, not
// an error to the caller.
TEST_F(FontFolder, FontManagerWithoutAFolderLogsAndRegistersNothing)
{
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(registered.isEmpty());
    EXPECT_EQ(messages(), QStringList{"Failed to list Fonts directory"});
}

TEST(FontManager, TheShippedFolderRegistersEveryFaceForReal)
{
    EXPECT_GT(FontManager::registerBundledFonts(), 0);
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("JetBrains Mono")));
}

// Compressed, a face is copied whole to the heap by the font database and
// kept for the process; stored plainly, it is read where it lies.
TEST(FontManager, TheShippedFacesAreStoredUncompressed)
{
    const QDir folder(ResourceLocator::shared().folder(QStringLiteral("fonts")));
    int faces = 0;
    for (const QFileInfo& file :
         folder.entryInfoList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files)) {
        const QResource resource(file.absoluteFilePath());
        EXPECT_EQ(resource.compressionAlgorithm(), QResource::NoCompression) << qPrintable(file.fileName());
        ++faces;
    }
    // Guards against an empty listing, with which the loop above would pass without checking
    // anything.
    EXPECT_GE(faces, 9);
}

TEST(FontManager, WarmUpDrawsNineFacesOnThePool)
{
    EXPECT_EQ(FontManager::warmUpCharacters().size(), 75);
    FontManager::registerBundledFonts();
    QThreadPool pool;
    Jobs owner;
    // Both values start as ones the checks below reject, so a callback that never ran fails the
    // test. They are atomic because a pool thread writes them and this one reads them.
    std::atomic<int> drawn = -1;
    std::atomic<bool> onGuiThread = true;
    FontManager::prewarmGlyphs(owner, 28, JobRunner::onPool(pool), [&](int count) {
        onGuiThread = isGuiThread();
        drawn = count;
    });
    // Waits for the pool's work, so the callback has to have run before the values are read.
    pool.waitForDone();
    EXPECT_EQ(drawn, 9);  // five regular faces, four emphasis faces
    EXPECT_FALSE(onGuiThread);
}
