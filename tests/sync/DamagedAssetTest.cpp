// One text's asset file damaged in a computer's copy of the sync folder, or
// still on its way there: that text alone is left out there until its asset
// arrives whole (a damaged one with a log line), and every other text of
// every computer still arrives.
#include "FolderHomes.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

const QString kAssetWriter = QStringLiteral("2a2a2a2a-0000-4000-8000-0000000000f1");
const QString kOtherWriter = QStringLiteral("2b2b2b2b-0000-4000-8000-0000000000f2");
const QString kAssetReader = QStringLiteral("2c2c2c2c-0000-4000-8000-0000000000f3");

// The files a change of `home`'s library added to its copy.
QStringList filesAddedByChange(FolderHome& home, const std::function<void(CustomTextStore&)>& change)
{
    const QSet<QString> before = filesOfCopy(home.folder());
    home.changeLibrary(change);
    QStringList added;
    for (const QString& path : filesOfCopy(home.folder())) {
        if (!before.contains(path))
            added.append(path);
    }
    return added;
}

void addAssetText(CustomTextStore& library, const QString& name, const QString& word)
{
    library.commitImport(CustomTextStore::prepareTextImport(name, QString(word + u' ').repeated(60).trimmed()));
}

TEST(DamagedAssetLeftOut, OnlyTheTextWhoseAssetIsDamagedIsLeftOut)
{
    ManualClock clock{1'700'000'000.0};
    FolderHome a(clock, kAssetWriter);
    a.join();
    const QStringList damagedFiles = filesAddedByChange(
        a, [](CustomTextStore& library) { addAssetText(library, QStringLiteral("Damaged"), "harbour"); });
    QStringList assets;
    for (const QString& path : damagedFiles) {
        if (path.contains(QStringLiteral("/assets/")))
            assets.append(path);
    }
    ASSERT_EQ(assets.size(), 1);
    const QString asset = assets.first();
    a.changeLibrary([](CustomTextStore& library) { addAssetText(library, QStringLiteral("Kept"), "meadow"); });
    FolderHome b(clock, kOtherWriter);
    copyWhole(a.folder(), b.folder());
    b.join();
    b.changeLibrary([](CustomTextStore& library) { addAssetText(library, QStringLiteral("Other"), "orchard"); });
    const QStringList everything{QStringLiteral("Damaged"), QStringLiteral("Kept"), QStringLiteral("Other")};

    struct Case {
        const char* name;
        // What C's copy holds in place of the asset: nothing (still on its
        // way), or bytes of the right size that differ.
        bool damaged;
    };
    const Case cases[] = {
        {"an asset of the right size with other bytes", true},
        {"an asset still on its way", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FolderHome reader(clock, kAssetReader);
        copyWhole(a.folder(), reader.folder());
        carryDevice(b.folder(), reader.folder(), kOtherWriter);
        const QString path = QDir(reader.folder()).filePath(asset);
        QByteArray bytes;
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            bytes = file.readAll();
        }
        ASSERT_TRUE(QFile::remove(path));
        if (c.damaged) {
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5a);
            ASSERT_TRUE(putFolderFile(path, bytes));
        }

        LogCapture log;
        reader.join();
        QStringList names = reader.liveTexts().values();
        names.sort();
        EXPECT_EQ(names, (QStringList{QStringLiteral("Kept"), QStringLiteral("Other")}))
            << "one text's asset stops every other text";
        const bool toldOfIt = log.contains(
            QStringLiteral("com.tavlo.FolderCloudDatabase"),
            QStringLiteral("Left out 1 records whose assets are damaged; each is taken once its assets arrive whole"));
        EXPECT_EQ(toldOfIt, c.damaged);
        EXPECT_TRUE(reader.texts->status().is(cloud::SyncStatus::Case::idle))
            << reader.texts->status().errorText().toStdString();
        // Once it arrives whole, that text does too.
        carryPaths(a.folder(), reader.folder(), {asset});
        reader.syncNow();
        names = reader.liveTexts().values();
        names.sort();
        EXPECT_EQ(names, everything);
    }
}

}  // namespace
}  // namespace tavlo::test
