#pragma once

// Copies of one sync folder, one per computer, and the file-sync tool between
// them: what one device's copy holds that another copy lacks, by kind, carried
// in whatever order a test names.

#include "platform/cloud/FolderCloudContainer.h"
#include "platform/cloud/FolderCloudDatabase.h"
#include "platform/cloud/FolderIo.h"
#include "platform/cloud/FolderLayout.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace tavlo::test {

// The folder io without its flushes to disk: a copy in a test needs no
// durability, and hundreds of writes each waiting on a shared disk would be
// most of the test's time.
struct UnflushedFolderIo {
    static std::shared_ptr<cloud::FolderIo> make() { return cloud::FolderIo::unflushed(); }
};

// Every finished file under a copy, by path relative to it (a write still in
// progress, a dot file, is not carried by a file-sync tool).
inline QSet<QString> filesOfCopy(const QString& root)
{
    QSet<QString> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!it.fileName().startsWith(QLatin1Char('.')))
            files.insert(QDir(root).relativeFilePath(path));
    }
    return files;
}

// The device a path below zones/<zone>/devices/ belongs to; empty for the
// files every device shares (account.json, zone.json).
inline QString deviceOfPath(const QString& relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    return parts.size() > 4 && parts[0] == QLatin1String("zones") && parts[2] == QLatin1String("devices") ? parts[3]
                                                                                                          : QString();
}

// What a file-sync tool still has to carry of one device's files from the
// copy that device writes to another copy, the shared files it lacks
// included: the device's files removed since, its new plain segments, its
// new snapshots, and everything else new (assets, zone and account files).
struct DeviceDelivery {
    QStringList removals;
    QStringList segments;
    QStringList snapshots;
    QStringList others;

    bool isEmpty() const { return removals.isEmpty() && segments.isEmpty() && snapshots.isEmpty() && others.isEmpty(); }
    QStringList all() const { return others + segments + snapshots + removals; }
};

inline DeviceDelivery pendingDelivery(const QString& from, const QString& to, const QString& deviceId)
{
    const QSet<QString> source = filesOfCopy(from);
    const QSet<QString> target = filesOfCopy(to);
    DeviceDelivery delivery;
    for (const QString& path : source) {
        const QString device = deviceOfPath(path);
        if (target.contains(path) || (!device.isEmpty() && device != deviceId))
            continue;
        const auto segment = cloud::FolderLayout::parseSegmentFileName(QFileInfo(path).fileName());
        const bool inDeviceFolder = path.count(QLatin1Char('/')) == 4;
        if (segment && inDeviceFolder && !device.isEmpty())
            (segment->snapshot ? delivery.snapshots : delivery.segments).append(path);
        else
            delivery.others.append(path);
    }
    for (const QString& path : target) {
        if (deviceOfPath(path) == deviceId && !source.contains(path))
            delivery.removals.append(path);
    }
    for (QStringList* list : {&delivery.removals, &delivery.segments, &delivery.snapshots, &delivery.others})
        list->sort();
    return delivery;
}

// A small world: the database of the folder `container` has chosen compacts
// once this device has more than `segments` files of its own in a zone, so a
// test needs a few sends where a user makes hundreds. Set again after a
// launch, which makes a new database.
inline void compactAfter(cloud::FolderCloudContainer& container, int segments)
{
    const auto database = std::dynamic_pointer_cast<cloud::FolderCloudDatabase>(container.privateDatabase());
    ASSERT_TRUE(database) << "no sync folder chosen";
    database->setCompactAfterSegments(segments);
}

// Writes a test's file into a copy of the folder, replacing the name, never
// writing through a hard link another copy shares.
inline bool putFolderFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Makes `to` hold what `from` holds at each path: there when `from` has it,
// removed when it does not. Files are never changed once written (a write
// replaces the name), so a hard link stands for a copy.
inline void carryPaths(const QString& from, const QString& to, const QStringList& paths)
{
    for (const QString& path : paths) {
        const QString source = QDir(from).filePath(path);
        const QString target = QDir(to).filePath(path);
        QFile::remove(target);
        if (!QFileInfo::exists(source))
            continue;
        QDir().mkpath(QFileInfo(target).path());
        const bool linked = ::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0;
        EXPECT_TRUE(linked || QFile::copy(source, target)) << qPrintable(path);
    }
}

// Everything of `deviceId` (and the shared files) that `to` still lacks.
inline void carryDevice(const QString& from, const QString& to, const QString& deviceId)
{
    carryPaths(from, to, pendingDelivery(from, to, deviceId).all());
}

// Every file `from` holds that `to` lacks, whichever device wrote it: a
// file-sync tool that has caught up but carries no removal.
inline void carryEveryNewFile(const QString& from, const QString& to)
{
    const QSet<QString> there = filesOfCopy(to);
    QStringList paths;
    for (const QString& path : filesOfCopy(from)) {
        if (!there.contains(path))
            paths.append(path);
    }
    carryPaths(from, to, paths);
}

// Everything `from` holds into an empty copy: what a computer that joins
// finds once the file-sync tool is done.
inline void copyWhole(const QString& from, const QString& to)
{
    carryPaths(from, to, filesOfCopy(from).values());
}

// The three things a compaction leaves for a file-sync tool to carry, and
// every order it may carry them in.
enum class CompactionPart { removals, keptSegment, snapshot };

inline const char* compactionPartName(CompactionPart part)
{
    switch (part) {
    case CompactionPart::removals:
        return "old files removed";
    case CompactionPart::keptSegment:
        return "new kept segment";
    case CompactionPart::snapshot:
        return "snapshot";
    }
    return "";
}

inline QList<QList<CompactionPart>> everyDeliveryOrder()
{
    QList<CompactionPart> order{CompactionPart::removals, CompactionPart::keptSegment, CompactionPart::snapshot};
    QList<QList<CompactionPart>> orders;
    do {
        orders.append(order);
    } while (std::next_permutation(order.begin(), order.end()));
    return orders;
}

inline std::string deliveryOrderName(const QList<CompactionPart>& order)
{
    std::string name;
    for (const CompactionPart part : order)
        name += (name.empty() ? "" : ", then ") + std::string(compactionPartName(part));
    return name;
}

inline QStringList pathsOf(const DeviceDelivery& delivery, CompactionPart part)
{
    switch (part) {
    case CompactionPart::removals:
        return delivery.removals;
    case CompactionPart::keptSegment:
        return delivery.segments;
    case CompactionPart::snapshot:
        return delivery.snapshots;
    }
    return {};
}

}  // namespace tavlo::test
