// A computer whose copy of the sync folder holds a folder that a file-sync
// tool carried as a symbolic link: it writes nothing where the link points,
// the user is told which folder to replace, and once the link is gone its
// history goes up as usual.
#include "FolderHomes.h"

#include <QDirIterator>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

const QString kLinkedHomeA = QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000b1");
const QString kLinkedHomeB = QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000b2");

// Every entry under a folder, links not followed, with a file's bytes.
QMap<QString, QByteArray> entriesBelow(const QString& root)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        const bool isFile = QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
        entries.insert(QDir(root).relativeFilePath(path), isFile ? file.readAll() : QByteArray("<folder>"));
    }
    return entries;
}

TEST(FolderNoWritesOutside, AHomeWhoseDevicesFolderIsALinkWritesNothingThereAndSaysSo)
{
    ManualClock clock{1'700'000'000.0};
    FolderHome b(clock, kLinkedHomeB);
    b.join();
    const QUuid fromB = b.typeSession().id;

    // In A's copy the sessions' devices folder arrived as a link to a folder
    // outside the sync folder that holds the same files.
    FolderHome a(clock, kLinkedHomeA);
    copyWhole(b.folder(), a.folder());
    const QString devices = a.folder() + "/zones/" + a.sessions->zoneID().zoneName + "/devices";
    QTemporaryDir outside;
    const QString target = outside.filePath("devices");
    ASSERT_TRUE(QDir().rename(devices, target));
    ASSERT_TRUE(QFile::link(target, devices));
    const QMap<QString, QByteArray> before = entriesBelow(outside.path());

    a.join();
    const QUuid fromA = a.typeSession().id;
    a.syncNow();
    EXPECT_EQ(entriesBelow(outside.path()), before) << "A wrote where the link points";
    // Told what to mend, not to check the folder's permissions.
    EXPECT_EQ(a.sessions->status().errorText(),
              QStringLiteral("“zones/%1/devices” in the sync folder is a symbolic link, which Tavlo never writes "
                             "through. Replace it with a real folder.")
                  .arg(a.sessions->zoneID().zoneName));

    // The link replaced with the folder itself: after a relaunch A's
    // history goes up and reaches B.
    ASSERT_TRUE(QFile::remove(devices));
    ASSERT_TRUE(QDir().rename(target, devices));
    a.relaunch();
    a.syncNow();
    carryDevice(a.folder(), b.folder(), kLinkedHomeA);
    b.syncNow();
    EXPECT_TRUE(b.sessionIds().contains(fromA));
    EXPECT_EQ(a.sessionIds(), (QSet<QUuid>{fromA, fromB}));
    EXPECT_EQ(b.sessionIds(), a.sessionIds());
}

}  // namespace
}  // namespace tavlo::test
