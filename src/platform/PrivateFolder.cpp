/*
 * Creates and checks folders by their file-system metadata: make() builds the parents, creates the
 * last folder and leaves the verdict to whyNot(), which stops at the first failed check.
 */
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlo::PrivateFolder {

std::optional<QString> whyNot(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("no path");
    struct stat st {};
    // stat would describe a link's target, so the S_ISLNK test below could never hold.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a link");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("not a folder");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("owned by another user");
    // Masks the group and other bits: 0700 gives 0 and passes, 0750 gives 050 and is refused.
    if ((st.st_mode & 077) != 0)
        return QStringLiteral("open to others");
    return std::nullopt;
}

std::optional<QString> make(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("no path");
    const QString parent = QFileInfo(path).path();
    if (!QDir().mkpath(parent))
        return QStringLiteral("cannot make ") + parent;
    // EEXIST is no failure here, since whyNot judges whatever already stands at the path.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        return QString::fromLocal8Bit(std::strerror(errno));
    return whyNot(path);
}

}  // namespace tavlo::PrivateFolder
