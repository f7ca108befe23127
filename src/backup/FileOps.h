#pragma once

#include "backup/ArchiveError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavlo {

// The file operations of the archive export, restore, merge and backups, in
// one place so tests can make any of them fail. Every failure throws
// FileError. The base class is the real thing; a test double overrides
// `check` to fail chosen calls. Any thread.
class FileOps {
public:
    enum class Op { copyFile, copyTree, makeFolder, move, replace, removeTree, writeFile, list, entryInfo };

    struct EntryInfo {
        enum class Type { regular, folder, symlink, other };
        Type type = Type::other;
        qint64 size = 0;
    };

    virtual ~FileOps() = default;

    // The process's real operations.
    static FileOps& real();

    // Copies one file's bytes to a new file (an existing target is an error)
    // and flushes it to disk; a partly written target is removed.
    void copyFile(const QString& from, const QString& to);
    // Copies a folder tree to a new folder; symbolic links stay links.
    void copyTree(const QString& from, const QString& to);
    // Makes one folder, never its parents; an existing folder is fine.
    void makeFolder(const QString& path);
    // Renames without ever replacing: an existing target is an error.
    void move(const QString& from, const QString& to);
    // Renames over an existing file in the same folder (atomic).
    void replace(const QString& from, const QString& to);
    // Removes a file, a link or a whole folder; a missing one is fine.
    void removeTree(const QString& path);
    // Writes a whole file atomically.
    void writeFile(const QString& path, const QByteArray& bytes);
    // The names in a folder, hidden ones left out, in listing order.
    QStringList list(const QString& folder);
    // The entry's own type and size: a symbolic link is not followed.
    EntryInfo entryInfo(const QString& path);
    // The bytes free to this process on the file system holding `folder`;
    // a test double reports what it likes.
    virtual qint64 availableBytes(const QString& folder);
    // Whether anything (a dangling link too) has this name. Never fails.
    static bool exists(const QString& path);

protected:
    // Called before each operation with the paths it works on; throws to
    // make it fail. The real one lets everything through.
    virtual void check(Op op, const QString& path, const QString& other = {});
};

}  // namespace tavlo
