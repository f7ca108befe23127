#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace tavlo::Files {

bool isSafeComponent(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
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

CappedRead readCapped(const QString& path, qint64 maxBytes)
{
    constexpr qint64 kChunk = 64 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, ReadError::unavailable};
    const qint64 claimed = file.size();
    if (claimed > maxBytes)
        return {{}, ReadError::tooLarge};
    // One byte past the claimed size, so a file that grew since is noticed.
    QByteArray bytes(std::max<qint64>(claimed, 0) + 1, Qt::Uninitialized);
    qint64 filled = 0;
    for (;;) {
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
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace tavlo::Files
