#include "platform/cloud/AssetStaging.h"

#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cmath>
#include <sys/stat.h>

TAVLO_LOGGING_CATEGORY(lcAssetStaging, "com.tavlo.AssetStaging")

namespace tavlo::cloud {
namespace {

qint64 clockMilliseconds(const Clock& clock)
{
    return qint64(std::floor(clock.now() * 1000.0));
}

// The time a staged file's name starts with; none for another name.
std::optional<qint64> stagedAt(const QString& name)
{
    const qsizetype dash = name.indexOf(QLatin1Char('-'), 1);
    if (dash < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 at = name.left(dash).toLongLong(&ok);
    return ok ? std::optional<qint64>(at) : std::nullopt;
}

}  // namespace

AssetStaging::AssetStaging(const Clock& clock, QString folder) : clock_(clock), folder_(std::move(folder)) {}

std::optional<QString> AssetStaging::place(QString* error) const
{
    if (!folder_.isEmpty())
        return folder_;
    const std::optional<QString> temporary = AppPaths::privateTempDir();
    if (!temporary) {
        if (error)
            *error = QStringLiteral("no private temporary folder");
        return std::nullopt;
    }
    return *temporary + QStringLiteral("/CloudAssets");
}

std::optional<QString> AssetStaging::folder(QString* error) const
{
    const std::optional<QString> path = place(error);
    if (!path)
        return std::nullopt;
    if (const std::optional<QString> why = PrivateFolder::make(*path)) {
        qCWarning(lcAssetStaging).noquote() << "Not staging in" << privatePayload(*path) << ":" << *why;
        if (error)
            *error = QStringLiteral("cannot use ") + *path + QStringLiteral(": ") + *why;
        return std::nullopt;
    }
    return path;
}

std::optional<QString> AssetStaging::write(const QByteArray& bytes, QString* error) const
{
    const std::optional<QString> place = folder(error);
    if (!place)
        return std::nullopt;
    // Made 0600 with a fresh name, so concurrent writers never meet.
    QTemporaryFile file(*place + QLatin1Char('/') + QString::number(clockMilliseconds(clock_))
                        + QStringLiteral("-XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        file.remove();
        return std::nullopt;
    }
    file.close();
    return file.fileName();
}

void AssetStaging::prune() const
{
    // Nothing staged yet: no folder made for nothing.
    const std::optional<QString> path = place();
    if (!path || !QFileInfo(*path).exists() || PrivateFolder::whyNot(*path))
        return;
    const QDir dir(*path);
    const qint64 now = clockMilliseconds(clock_);
    const qint64 kept = qint64(kKeptSeconds * 1000);
    // System lists broken links too.
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        // lstat: the link itself, never what it points at.
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            continue;
        if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode))
            continue;
        const std::optional<qint64> at = stagedAt(name);
        if (!at || *at < now - kept || *at > now + kept)
            QFile::remove(path);
    }
}

}  // namespace tavlo::cloud
