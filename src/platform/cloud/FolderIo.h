#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace tavlo::cloud {

// The file operations of the folder cloud, with the errno of every failure
// kept (QSaveFile hides it, and a full disk must read apart from a read-only
// one). Symbolic links are never followed below the root: lstat reports them
// and read refuses them, so a link in a synced folder cannot make another
// file travel. The writing calls take the root and a path below it: they
// open each folder under the root without following a link (a link there
// fails with ELOOP) and work within the last one, so a link swapped in
// meanwhile is refused as well. The root itself is the user's choice and may
// be reached through a link. Any thread; the default is stateless.
class FolderIo {
public:
    enum class Kind { missing, regular, directory, link, other };

    struct Stat {
        Kind kind = Kind::missing;
        qint64 size = 0;
        int error = 0;  // errno when the lstat failed for another reason than a missing file
        // What tells one version of a file from the next: a file-sync tool
        // puts a new version in place under the same name, often of the same
        // size and with its maker's modification time, but never with the
        // same inode and change time. All zero when unknown.
        qint64 inode = 0;
        qint64 changedNs = 0;
        qint64 modifiedNs = 0;

        bool sameVersion(const Stat& other) const
        {
            const bool known = inode != 0 || changedNs != 0 || modifiedNs != 0;
            return known && kind == other.kind && size == other.size && inode == other.inode
                   && changedNs == other.changedNs && modifiedNs == other.modifiedNs;
        }
    };

    struct Listing {
        QStringList names;  // without "." and ".."
        int error = 0;
    };

    struct Read {
        QByteArray bytes;
        int error = 0;  // EFBIG: over the cap; ELOOP / EINVAL: not a regular file
        bool ok() const { return error == 0; }
    };

    virtual ~FolderIo() = default;

    virtual Listing list(const QString& folder) = 0;
    virtual Stat lstat(const QString& path) = 0;
    // The whole file when it is a regular file of at most `maxBytes`.
    virtual Read read(const QString& path, qint64 maxBytes) = 0;
    // `path` is `root` followed by "/" and the names below it.
    // The file whole under its name, flushed to disk, and under no other
    // name in the folder while it is written (a file-sync tool watching it
    // would carry that): written unnamed and linked in, a file already there
    // replaced by a rename of the whole file linked under a temporary name
    // for that moment; where the file system has no unnamed files, a
    // temporary file beside `path` renamed into place. 0 or errno.
    virtual int writeAtomically(const QString& root, const QString& path, const QByteArray& bytes) = 0;
    // The folder and its missing parents below the root. 0 or errno.
    virtual int makeDirectories(const QString& root, const QString& path) = 0;
    // 0 (also when it or a folder above it was missing) or errno.
    virtual int remove(const QString& root, const QString& path) = 0;

    // POSIX calls.
    static std::shared_ptr<FolderIo> standard();
    // The same calls without flushing writes to disk, for copies of a folder
    // that need no durability (tests, benchmarks).
    static std::shared_ptr<FolderIo> unflushed();
};

}  // namespace tavlo::cloud
