/*
 * Wraps POSIX calls and std::filesystem so that failed disk work reaches the caller as a
 * FileError; exists alone answers with a plain bool. The operations that change, list or examine
 * entries call check first, so an override that throws stops them before the disk is touched,
 * while exists and availableBytes skip it. A single-file copy runs through copyBytes and writeAll,
 * which hand back errno values, so copyFile can close both descriptors and drop the partial target
 * before it throws. The class has no fields here; calls share nothing but the file system.
 */
#include "backup/FileOps.h"

#include "platform/Files.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tavlo {

namespace {

// Callers pass constData() of this temporary straight into a system call, where it lives until the
// full expression ends; a pointer kept longer would dangle.
QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(nativePath(path).toStdString());
}

// Loops because pwrite may take fewer bytes than asked: with 65,536 requested and 40,000 written,
// the next call sends the remaining 25,536 at offset + 40,000. Returns 0 or the errno value.
int writeAll(int out, const char* data, size_t size, off_t offset)
{
    for (size_t done = 0; done < size;) {
        const ssize_t w = ::pwrite(out, data + done, size - done, offset + static_cast<off_t>(done));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<size_t>(w);
    }
    return 0;
}

// Copies the bytes of one open file into another; errno on failure. Holes
// stay holes: a database with a long free list is not written out as zeros.
int copyBytes(int in, int out)
{
    const off_t end = ::lseek(in, 0, SEEK_END);
    if (end < 0)
        return errno;
    char buffer[1 << 16];
    off_t position = 0;
    while (position < end) {
        // ENXIO means that no data follows, so the rest is one hole; after another error, such as
        // a file system without SEEK_DATA, everything from position on is copied as data.
        off_t data = ::lseek(in, position, SEEK_DATA);
        if (data < 0)
            data = errno == ENXIO ? end : position;
        if (data >= end)
            break;
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0 || hole > end)
            hole = end;
        for (off_t at = data; at < hole;) {
            const ssize_t n = ::pread(in, buffer, static_cast<size_t>(std::min<off_t>(sizeof buffer, hole - at)), at);
            // No bytes before the expected end means the file shrank during the copy; EIO keeps a
            // short copy from passing as complete.
            if (n == 0)
                return EIO;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (const int error = writeAll(out, buffer, static_cast<size_t>(n), at))
                return error;
            at += n;
        }
        position = hole;
    }
    // Skipped holes at the end leave the target short until its length is set: a 1,048,576-byte
    // file with data only in its first 4,096 bytes gets one write, then this extension.
    return ::ftruncate(out, end) == 0 ? 0 : errno;
}

}  // namespace

FileOps& FileOps::real()
{
    // Never deleted, so the reference stays valid even while other statics are destroyed at exit.
    static FileOps* ops = new FileOps;
    return *ops;
}

void FileOps::check(Op, const QString&, const QString&) {}

void FileOps::copyFile(const QString& from, const QString& to)
{
    check(Op::copyFile, from, to);
    const int in = ::open(nativePath(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw FileError::fromErrno(FileError::Operation::copy, from, errno);
    // O_EXCL fails on an existing target, and that path throws before reaching the unlink below,
    // so a file that was already there is not deleted.
    const int out = ::open(nativePath(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        throw FileError::fromErrno(FileError::Operation::copy, from, error);
    }
    int error = copyBytes(in, out);
    // A copy that may replace the user's data must be on disk before it does.
    if (error == 0 && ::fsync(out) != 0)
        error = errno;
    ::close(in);
    // close can report a delayed write error; it counts only when nothing failed earlier, so the
    // first cause is the one thrown.
    if (::close(out) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(nativePath(to).constData());
        throw FileError::fromErrno(FileError::Operation::copy, from, error);
    }
}

void FileOps::copyTree(const QString& from, const QString& to)
{
    check(Op::copyTree, from, to);
    std::error_code ec;
    // The error_code overload reports failures without a filesystem_error, which callers catching
    // FileError would miss. A failure midway leaves the part already copied in place.
    std::filesystem::copy(fsPath(from), fsPath(to),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, ec);
    if (ec)
        throw FileError::fromErrno(FileError::Operation::copy, from, ec.value());
}

void FileOps::makeFolder(const QString& path)
{
    check(Op::makeFolder, path);
    if (::mkdir(nativePath(path).constData(), 0755) == 0)
        return;
    const int error = errno;
    struct stat st {};
    // stat follows links, so a link to a folder also passes as an existing folder. It may
    // overwrite errno, hence the copy taken before it.
    if (error == EEXIST && ::stat(nativePath(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return;
    throw FileError::fromErrno(FileError::Operation::create, path, error);
}

void FileOps::move(const QString& from, const QString& to)
{
    check(Op::move, from, to);
    if (::renameat2(AT_FDCWD, nativePath(from).constData(), AT_FDCWD, nativePath(to).constData(), RENAME_NOREPLACE)
        == 0)
        return;
    int error = errno;
    // EINVAL can also mean a rename that is invalid in itself, such as a folder into its own
    // subfolder; the plain rename then fails too and supplies the error.
    if (error == EINVAL || error == ENOSYS) {
        // A file system without the flag: the check and the rename are two
        // steps, which is the best it allows.
        if (exists(to))
            error = EEXIST;
        else if (::rename(nativePath(from).constData(), nativePath(to).constData()) == 0)
            return;
        else
            error = errno;
    }
    throw FileError::fromErrno(FileError::Operation::move, from, error);
}

void FileOps::replace(const QString& from, const QString& to)
{
    check(Op::replace, from, to);
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) != 0)
        throw FileError::fromErrno(FileError::Operation::move, from, errno);
}

void FileOps::removeTree(const QString& path)
{
    check(Op::removeTree, path);
    std::error_code ec;
    std::filesystem::remove_all(fsPath(path), ec);
    // An entry that vanishes during the removal is already in the wanted state.
    if (ec && ec.value() != ENOENT)
        throw FileError::fromErrno(FileError::Operation::remove, path, ec.value());
}

void FileOps::writeFile(const QString& path, const QByteArray& bytes)
{
    check(Op::writeFile, path);
    QString error;
    if (!Files::writeAtomically(path, bytes, &error))
        throw FileError(FileError::Operation::write, QFileInfo(path).fileName(), error);
}

QStringList FileOps::list(const QString& folder)
{
    check(Op::list, folder);
    DIR* dir = ::opendir(nativePath(folder).constData());
    if (!dir)
        throw FileError::fromErrno(FileError::Operation::read, folder, errno);
    QStringList names;
    // readdir returns null both at the end and on failure; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            names.append(QFile::decodeName(entry->d_name));
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0)
        throw FileError::fromErrno(FileError::Operation::read, folder, error);
    return names;
}

FileOps::EntryInfo FileOps::entryInfo(const QString& path)
{
    check(Op::entryInfo, path);
    struct stat st {};
    if (::lstat(nativePath(path).constData(), &st) != 0)
        throw FileError::fromErrno(FileError::Operation::read, path, errno);
    EntryInfo info;
    // For a symbolic link this is the length of its target path, not the size of the file it
    // points to.
    info.size = static_cast<qint64>(st.st_size);
    if (S_ISREG(st.st_mode))
        info.type = EntryInfo::Type::regular;
    else if (S_ISDIR(st.st_mode))
        info.type = EntryInfo::Type::folder;
    else if (S_ISLNK(st.st_mode))
        info.type = EntryInfo::Type::symlink;
    return info;
}

bool FileOps::exists(const QString& path)
{
    struct stat st {};
    return ::lstat(nativePath(path).constData(), &st) == 0;
}

qint64 FileOps::availableBytes(const QString& folder)
{
    struct statvfs st {};
    if (::statvfs(nativePath(folder).constData(), &st) != 0)
        throw FileError::fromErrno(FileError::Operation::read, folder, errno);
    // f_bavail leaves out blocks reserved for privileged users and counts in units of f_frsize:
    // 1,000 blocks of 4,096 bytes give 4,096,000.
    return static_cast<qint64>(st.f_bavail) * static_cast<qint64>(st.f_frsize);
}

}  // namespace tavlo
