/*
 * Turns outside names into child paths, reads whole files under a size cap, replaces files in one
 * step and finds free names for files set aside. A read first gets its file open, through
 * openRegular() for paths on disk, then fills one buffer that grows only while data keeps coming.
 * Failures come back as values, and a read that fails gives no partial bytes.
 */
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlo::Files {

bool isSafeComponent(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Backslash is refused on every platform, and so is NUL, which would cut the name short once
    // it reaches a C call.
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0)
            return false;
    }
    return !QDir::isAbsolutePath(name);
}

std::optional<QString> childPath(const QString& folder, const QString& name)
{
    if (!isSafeComponent(name))
        return std::nullopt;
    return folder + QLatin1Char('/') + name;
}

namespace {

bool isResourcePath(const QString& path)
{
    return path.startsWith(u':') || path.startsWith(QLatin1String("qrc:"));
}

// Opens `path` for reading only when it names a regular file. The open does
// not block (a file swapped for a FIFO after the look), and what was opened
// is looked at again.
std::optional<ReadError> openRegular(const QString& path, QFile& file)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return ReadError::unavailable;
    if (!S_ISREG(st.st_mode))
        return ReadError::notAFile;
    // A signal can interrupt open() before it has done anything, so EINTR means try again.
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return ReadError::unavailable;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadError::notAFile;
    }
    // O_NONBLOCK was wanted only for the open itself; the reads that follow use an ordinary
    // descriptor.
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // From here the QFile owns the descriptor and closes it; on the paths above and on failure it
    // is closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return ReadError::unavailable;
    }
    return std::nullopt;
}

}  // namespace

CappedRead readCapped(const QString& path, qint64 maxBytes)
{
    constexpr qint64 kChunk = 64 * 1024;
    QFile file;
    if (isResourcePath(path)) {
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly))
            return {{}, ReadError::unavailable};
    } else if (const auto refused = openRegular(path, file)) {
        return {{}, *refused};
    }
    // The claimed size only allows an early refusal and sizes the first buffer; the loop below
    // decides by what it really reads.
    const qint64 claimed = file.size();
    if (claimed > maxBytes)
        return {{}, ReadError::tooLarge};
    // One byte past the claimed size, so a file that grew since is noticed.
    QByteArray bytes(std::max<qint64>(claimed, 0) + 1, Qt::Uninitialized);
    qint64 filled = 0;
    for (;;) {
        // A file claiming 0 bytes starts with a 1-byte buffer. Once that is full it grows to 65537
        // bytes, or to maxBytes + 1 if that is less. The extra byte past the cap is what tells a
        // file of exactly maxBytes from a longer one.
        if (filled == bytes.size()) {
            if (filled > maxBytes)
                return {{}, ReadError::tooLarge};
            bytes.resize(std::min(filled + kChunk, maxBytes + 1));
        }
        const qint64 n = file.read(bytes.data() + filled, bytes.size() - filled);
        if (n < 0)
            return {{}, ReadError::failed};
        if (n == 0)
            break;
        filled += n;
    }
    if (filled > maxBytes)
        return {{}, ReadError::tooLarge};
    bytes.truncate(filled);
    // Growing in chunks can leave spare capacity that would live as long as
    // the bytes do.
    if (bytes.capacity() - filled > kChunk / 4)
        bytes.squeeze();
    return {std::move(bytes), std::nullopt};
}

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    // A failure here is not checked, as the open below then fails and reports it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // The steps stop at the first failure. Without commit() the QSaveFile discards its temporary
    // file, so the old content of the target stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString freeAsidePath(const QString& path, const QString& tag, const QDateTime& now)
{
    const QString base =
        path + QLatin1Char('.') + tag + QLatin1Char('-') + now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

}  // namespace tavlo::Files
