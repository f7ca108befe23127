#pragma once

#include "backup/FileOps.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace tavlo {

// How a restore is installed: every file it brings is staged first, then the
// install is only renames that never replace (a live file goes aside before
// its new one takes the name). The renames are written down first as
// "restore-journal.json" in the data folder, so a launch after a kill
// finishes them or puts every file back (`ExportArchiveService::cleanUpAtLaunch`).
// Paths are absolute in memory and relative to the data folder on disk, at
// most one folder deep, and none leads out of the data folder through a link.
// Any thread; the caller serialises.
struct RestoreJournal {
    static constexpr const char* kFileName = "restore-journal.json";
    // A larger journal is not read, so none larger is written.
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

    using Move = std::pair<QString, QString>;

    QString stamp;
    // In order.
    QList<Move> moves;
    // What the restore made that goes when it is rolled back (staged files,
    // the folders the live files were moving into).
    QStringList staged;
    // What goes once it is finished (the folder of replaced texts).
    QStringList finished;
    // Set when an undo in the restoring process itself stopped half-way: the
    // next launch rolls back instead of finishing.
    bool rollBack = false;

    static QString path(const QString& dataFolder);
    // Throws FileError, also for a path that leads outside the folder and
    // for a journal past kMaxBytes (nothing is written then).
    void write(FileOps& ops, const QString& dataFolder) const;
    // None when absent, unreadable, or naming a path that leads outside the
    // folder; `refusal` then says which (empty when absent).
    static std::optional<RestoreJournal> read(const QString& dataFolder, QString* refusal = nullptr);

    // Whether `path` stays inside `dataFolder` once the links of the folders
    // on its way are resolved. Its last component is not followed: a rename
    // or a removal acts on a link itself. Folders not made yet count as
    // written.
    static bool staysInside(const QString& dataFolder, const QString& path);

    // How many moves, from the first, were made.
    qsizetype doneCount() const;
    // Whether every move not made yet can still be.
    bool canFinish() const;

    // Makes the moves in order. When one fails, undoes those made (in
    // reverse) and rethrows; `undone` tells whether every undo worked.
    static void install(FileOps& ops, const QList<Move>& moves, bool* undone = nullptr);
    // Makes the moves not made yet; throws FileError.
    void finish(FileOps& ops) const;
    // Undoes the moves made, in reverse, and removes `staged`; never throws.
    void undo(FileOps& ops) const;
};

}  // namespace tavlo
