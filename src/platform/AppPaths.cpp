/*
 * Works out where data, settings, cache and temporary files go, from the environment and Qt's
 * standard locations. No state is kept here, so a changed variable shows at the next call. The
 * folder lookups ask home() first and turn to the user's standard location when that is empty.
 * They return a path without touching the disk, except privateTempDir, which goes through usable
 * to have its folder made and checked.
 */
#include "platform/AppPaths.h"

#include "platform/Log.h"
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

TAVLO_LOGGING_CATEGORY(lcAppPaths, "com.tavlo.AppPaths")

namespace tavlo::AppPaths {

QString home()
{
    return qEnvironmentVariable("TAVLO_HOME");
}

QString applicationSupportDir()
{
    const QString root = home();
    // A trailing slash in the variable does no harm: "/srv/t/" gives "/srv/t//data/Tavlo", which
    // cleanPath turns into "/srv/t/data/Tavlo". A relative root stays relative, so it follows the
    // working directory.
    if (!root.isEmpty())
        return QDir::cleanPath(root + QStringLiteral("/data/Tavlo"));
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An empty base must stay empty; with the suffix added it would become "/Tavlo", a folder at
    // the root of the file system.
    return base.isEmpty() ? QString() : QDir::cleanPath(base + QStringLiteral("/Tavlo"));
}

QString configDir()
{
    const QString root = home();
    if (!root.isEmpty())
        return QDir::cleanPath(root + QStringLiteral("/config/Tavlo"));
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base.isEmpty() ? QString() : QDir::cleanPath(base + QStringLiteral("/Tavlo"));
}

QString cacheDir()
{
    const QString root = home();
    if (!root.isEmpty())
        return QDir::cleanPath(root + QStringLiteral("/cache/Tavlo"));
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return base.isEmpty() ? QString() : QDir::cleanPath(base + QStringLiteral("/Tavlo"));
}

namespace {

// `path` when it is a folder of this user alone (made when missing), else
// none with the reason logged and the path in `refused`.
std::optional<QString> usable(const QString& path, QString* refused)
{
    // A value here is the reason for a refusal; an empty optional means the folder can be used.
    if (const std::optional<QString> why = PrivateFolder::make(path)) {
        qCWarning(lcAppPaths).noquote() << "Not using" << privatePayload(path) << "for temporary files:" << *why;
        if (refused)
            *refused = path;
        return std::nullopt;
    }
    return path;
}

}  // namespace

std::optional<QString> privateTempDir(QString* refused)
{
    // Cleared first so that a path from an earlier call can't pass for a refusal of this one. The
    // return value, not this string, tells whether a folder was found.
    if (refused)
        refused->clear();
    const QString root = home();
    // With a root set there is no second choice: a refused <root>/tmp gives none rather than a
    // folder outside the root.
    if (!root.isEmpty())
        return usable(QDir::cleanPath(root + QStringLiteral("/tmp")), refused);
    // The runtime folder is the session's own: checked, as anyone may set
    // the variable to anything.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && !PrivateFolder::whyNot(runtime)) {
        // A refusal here is not final; the data folder is tried next, and if that is refused too,
        // its path replaces this one in `refused`.
        if (std::optional<QString> folder = usable(QDir::cleanPath(runtime + QStringLiteral("/Tavlo")), refused))
            return folder;
    }
    const QString data = applicationSupportDir();
    if (data.isEmpty()) {
        qCWarning(lcAppPaths) << "No folder for temporary files: neither a runtime nor a data folder";
        return std::nullopt;
    }
    return usable(data + QStringLiteral("/tmp"), refused);
}

QString dataDirOrTemporary()
{
    const QString data = applicationSupportDir();
    return data.isEmpty() ? privateTempDir().value_or(QString()) : data;
}

QString defaultsFile()
{
    const QString dir = configDir();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/defaults.json");
}

bool ensureDir(const QString& path)
{
    // mkpath also returns true for a folder that already exists, so repeated calls are fine.
    return !path.isEmpty() && QDir().mkpath(path);
}

void keepToolkitSettingsUnderHome()
{
    const QString root = home();
    if (root.isEmpty())
        return;
    const QString folder = QDir::cleanPath(root + QStringLiteral("/config"));
    // QSettings objects that already exist keep their old path, so this has to run before the
    // first one is made.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

}  // namespace tavlo::AppPaths
