#include "platform/AppPaths.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace tavlo::AppPaths {

QString home()
{
    return qEnvironmentVariable("TAVLO_HOME");
}

QString applicationSupportDir()
{
    const QString root = home();
    if (!root.isEmpty())
        return QDir::cleanPath(root + QStringLiteral("/data/Tavlo"));
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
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

QString tempDir()
{
    const QString root = home();
    if (!root.isEmpty())
        return QDir::cleanPath(root + QStringLiteral("/tmp"));
    return QDir::tempPath();
}

QString defaultsFile()
{
    const QString dir = configDir();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/defaults.json");
}

bool ensureDir(const QString& path)
{
    return !path.isEmpty() && QDir().mkpath(path);
}

void keepToolkitSettingsUnderHome()
{
    const QString root = home();
    if (root.isEmpty())
        return;
    const QString folder = QDir::cleanPath(root + QStringLiteral("/config"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

}  // namespace tavlo::AppPaths
