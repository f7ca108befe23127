#include "platform/cloud/FolderIo.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlo::cloud {

namespace {

// What a new file is made with; the umask takes from it what the user keeps
// from others.
constexpr mode_t kFileMode = 0666;

int closeReporting(int fd)
{
    return ::close(fd) == 0 ? 0 : errno;
}

class PosixFolderIo final : public FolderIo {
public:
    Listing list(const QString& folder) override
    {
        Listing listing;
        DIR* dir = ::opendir(QFile::encodeName(folder).constData());
        if (!dir) {
            listing.error = errno;
            return listing;
        }
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const QString name = QFile::decodeName(entry->d_name);
            if (name != QLatin1String(".") && name != QLatin1String(".."))
                listing.names.append(name);
        }
        listing.error = errno;
        ::closedir(dir);
        return listing;
    }

    Stat lstat(const QString& path) override
    {
        struct stat st {};
        Stat result;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            if (errno != ENOENT && errno != ENOTDIR)
                result.error = errno;
            return result;
        }
        result.kind = S_ISREG(st.st_mode)   ? Kind::regular
                      : S_ISDIR(st.st_mode) ? Kind::directory
                      : S_ISLNK(st.st_mode) ? Kind::link
                                            : Kind::other;
        result.size = st.st_size;
        result.inode = qint64(st.st_ino);
        result.changedNs = qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
        result.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        return result;
    }

    Read read(const QString& path, qint64 maxBytes) override
    {
        Read result;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            result.error = errno;
            return result;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            result.error = errno;
        } else if (!S_ISREG(st.st_mode)) {
            result.error = EINVAL;
        } else if (st.st_size > maxBytes) {
            result.error = EFBIG;
        } else {
            // One byte past the size, so a file that grew since is noticed.
            result.bytes.resize(qsizetype(st.st_size) + 1);
            qint64 filled = 0;
            for (;;) {
                if (filled == result.bytes.size()) {
                    if (filled > maxBytes) {
                        result.error = EFBIG;
                        break;
                    }
                    result.bytes.resize(std::min<qint64>(filled + 65536, maxBytes + 1));
                }
                const ssize_t n = ::read(fd, result.bytes.data() + filled, size_t(result.bytes.size() - filled));
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    result.error = errno;
                    break;
                }
                if (n == 0)
                    break;
                filled += n;
            }
            if (!result.error && filled > maxBytes)
                result.error = EFBIG;
            result.bytes.truncate(result.error ? 0 : filled);
        }
        ::close(fd);
        return result;
    }

    int writeAtomically(const QString& root, const QString& path, const QByteArray& bytes) override
    {
        Folder folder;
        QByteArray name;
        if (const int error = folder.openParent(root, path, name))
            return error;
        const std::optional<int> unnamed = writeUnnamed(folder.fd, name, bytes);
        const int error = unnamed ? *unnamed : writeNamed(folder.fd, name, bytes);
        // The new name is durable once the folder is.
        if (!error && flush_)
            ::fsync(folder.fd);
        return error;
    }

    int makeDirectories(const QString& root, const QString& path) override
    {
        QStringList names;
        if (const int error = namesBelow(root, path, names))
            return error;
        Folder folder;
        return folder.open(root, names, true);
    }

    int remove(const QString& root, const QString& path) override
    {
        Folder folder;
        QByteArray name;
        if (const int error = folder.openParent(root, path, name))
            return error == ENOENT ? 0 : error;
        if (::unlinkat(folder.fd, name.constData(), 0) != 0 && errno != ENOENT)
            return errno;
        return 0;
    }

    explicit PosixFolderIo(bool flush) : flush_(flush) {}

private:
    static QByteArray temporaryName()
    {
        return ".tavlo-write-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    }

    // Writes `bytes` to `fd`, flushed. Its mode is the one it was made with,
    // through the umask: never changed, since many file systems a sync folder
    // lives on (FAT sticks, network and cloud mounts) refuse every change.
    int fill(int fd, const QByteArray& bytes) const
    {
        int error = 0;
        qint64 written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                error = errno;
                break;
            }
            written += n;
        }
        if (!error && flush_ && ::fsync(fd) != 0)
            error = errno;
        return error;
    }

    // The file is written with no name (O_TMPFILE) and linked in only once
    // whole, so a file-sync tool watching the folder never sees a file being
    // written, which it would carry to other computers. A file already there
    // is replaced by a rename, which needs a name: the whole file is linked
    // under a temporary one for that moment alone. None where the file
    // system has no such files (or no /proc to link them through).
    std::optional<int> writeUnnamed(int folder, const QByteArray& name, const QByteArray& bytes) const
    {
        const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kFileMode);
        if (fd < 0)
            return std::nullopt;
        int error = fill(fd, bytes);
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        if (!error && ::linkat(AT_FDCWD, self.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW) != 0)
            error = errno;
        if (error == EEXIST) {
            QByteArray temporary;
            int linked = -1;
            for (int attempt = 0; attempt < 100 && linked != 0; ++attempt) {
                temporary = temporaryName();
                linked = ::linkat(AT_FDCWD, self.constData(), folder, temporary.constData(), AT_SYMLINK_FOLLOW);
                if (linked != 0 && errno != EEXIST)
                    break;
            }
            error = linked == 0 ? 0 : errno;
            if (!error && ::renameat(folder, temporary.constData(), folder, name.constData()) != 0) {
                error = errno;
                ::unlinkat(folder, temporary.constData(), 0);
            }
        }
        const int closed = closeReporting(fd);
        // No /proc to link through: written again the usual way.
        if (error == ENOENT)
            return std::nullopt;
        return error ? error : closed;
    }

    // A temporary file beside the target, renamed over it.
    int writeNamed(int folder, const QByteArray& name, const QByteArray& bytes) const
    {
        QByteArray temporary;
        int fd = -1;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temporary = temporaryName();
            fd = ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          kFileMode);
            if (fd < 0 && errno != EEXIST)
                return errno;
        }
        if (fd < 0)
            return EEXIST;
        int error = fill(fd, bytes);
        const int closed = closeReporting(fd);
        if (!error)
            error = closed;
        if (!error && ::renameat(folder, temporary.constData(), folder, name.constData()) != 0)
            error = errno;
        if (error)
            ::unlinkat(folder, temporary.constData(), 0);
        return error;
    }

    // A folder below the root, open for the calls made within it.
    struct Folder {
        int fd = -1;
        ~Folder()
        {
            if (fd >= 0)
                ::close(fd);
        }
        // The folder holding `path`, a file below the root, and the file's
        // name in it.
        int openParent(const QString& root, const QString& path, QByteArray& name)
        {
            QStringList names;
            if (const int error = namesBelow(root, path, names))
                return error;
            if (names.isEmpty())
                return EISDIR;
            name = QFile::encodeName(names.takeLast());
            return open(root, names, false);
        }
        // The root (links followed), then each of `names` without following
        // a link, made first when missing and `make`. 0 or errno: ELOOP for
        // a link.
        int open(const QString& root, const QStringList& names, bool make)
        {
            fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0)
                return errno;
            for (const QString& each : names) {
                const QByteArray name = QFile::encodeName(each);
                int next = openChild(name);
                if (next < 0 && errno == ENOENT && make) {
                    if (::mkdirat(fd, name.constData(), 0777) != 0 && errno != EEXIST)
                        return errno;
                    next = openChild(name);
                }
                if (next < 0)
                    return errno;
                ::close(fd);
                fd = next;
            }
            return 0;
        }
        // Without blocking on a FIFO; a link fails with ELOOP whatever it
        // points to.
        int openChild(const QByteArray& name) const
        {
            const int child =
                ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (child >= 0 || errno != ENOTDIR)
                return child;
            struct stat st {};
            if (::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                errno = ELOOP;
            else
                errno = ENOTDIR;
            return -1;
        }
    };

    // The names of `path` below `root`; EINVAL for a path outside it or one
    // that climbs.
    static int namesBelow(const QString& root, const QString& path, QStringList& names)
    {
        if (root.isEmpty())
            return EINVAL;
        QString prefix = root;
        if (!prefix.endsWith(QLatin1Char('/')))
            prefix += QLatin1Char('/');
        if (path != root && !path.startsWith(prefix))
            return EINVAL;
        names = path == root ? QStringList() : path.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (const QString& name : std::as_const(names)) {
            if (name == QLatin1String(".") || name == QLatin1String(".."))
                return EINVAL;
        }
        return 0;
    }

    const bool flush_;
};

}  // namespace

std::shared_ptr<FolderIo> FolderIo::standard()
{
    static const std::shared_ptr<FolderIo> io = std::make_shared<PosixFolderIo>(true);
    return io;
}

std::shared_ptr<FolderIo> FolderIo::unflushed()
{
    static const std::shared_ptr<FolderIo> io = std::make_shared<PosixFolderIo>(false);
    return io;
}

}  // namespace tavlo::cloud
