#include "platform/cloud/FolderIo.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlo::cloud {

namespace {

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
        result.kind = S_ISREG(st.st_mode) ? Kind::regular : S_ISDIR(st.st_mode) ? Kind::directory : Kind::other;
        result.size = st.st_size;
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

    int writeAtomically(const QString& path, const QByteArray& bytes) override
    {
        const int slash = int(path.lastIndexOf(QLatin1Char('/')));
        const QString folder = slash > 0 ? path.left(slash) : QStringLiteral(".");
        QByteArray pattern = QFile::encodeName(folder) + "/.tavlo-write-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            return errno;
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
        if (!error && ::fsync(fd) != 0)
            error = errno;
        const int closed = closeReporting(fd);
        if (!error)
            error = closed;
        if (!error && ::chmod(pattern.constData(), 0644) != 0)
            error = errno;
        if (!error && ::rename(pattern.constData(), QFile::encodeName(path).constData()) != 0)
            error = errno;
        if (error) {
            ::unlink(pattern.constData());
            return error;
        }
        // The rename is durable once the folder is.
        const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
        return 0;
    }

    int makeDirectories(const QString& path) override
    {
        if (QDir().mkpath(path))
            return 0;
        // QDir hides the reason: ask again for it.
        if (::mkdir(QFile::encodeName(path).constData(), 0755) != 0 && errno != EEXIST)
            return errno;
        return EIO;
    }

    int remove(const QString& path) override
    {
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
            return errno;
        return 0;
    }
};

}  // namespace

std::shared_ptr<FolderIo> FolderIo::standard()
{
    static const std::shared_ptr<FolderIo> io = std::make_shared<PosixFolderIo>();
    return io;
}

}  // namespace tavlo::cloud
