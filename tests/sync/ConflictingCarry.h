#pragma once

// A file-sync tool's carry between two copies of a sync folder, with its way
// with a file both copies changed: one version wins in both, the other is
// kept beside it as a conflict copy.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace tavlo::test {

inline QByteArray carriedBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every finished file of `from` reaches `to`: one `to` lacks is copied; one
// `to` holds with other bytes is a conflict, which the carried version wins,
// the one it replaces kept as "<name>.sync-conflict-<n>.<ext>" (carried back
// with the next carry the other way). A file being written (hidden) stays.
inline void carryWithConflicts(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().startsWith(u'.'))
            continue;
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        const QByteArray bytes = carriedBytes(path);
        if (QFileInfo::exists(target)) {
            if (carriedBytes(target) == bytes)
                continue;
            const QFileInfo info(target);
            QString kept;
            for (int n = 1; kept.isEmpty() || QFileInfo::exists(kept); ++n)
                kept = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".sync-conflict-%1.").arg(n)
                       + info.suffix();
            ASSERT_TRUE(QFile::rename(target, kept)) << qPrintable(target);
        }
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(QFile::copy(path, target)) << qPrintable(target);
    }
}

}  // namespace tavlo::test
