/*
 * Reports the user's languages and region from QLocale, unless an override is set, in which case
 * its values are returned unfiltered. The override is shared by the whole process and guarded by a
 * mutex.
 */
#include "platform/SystemLocale.h"

#include <QLocale>
#include <mutex>

namespace tavlo {
namespace {
std::mutex gMutex;
std::optional<SystemLocale::Values> gOverride;

std::optional<SystemLocale::Values> overrideValues()
{
    std::lock_guard lock(gMutex);
    // Returned by copy, so callers use it after the lock is gone.
    return gOverride;
}
}  // namespace

QStringList SystemLocale::preferredLanguages()
{
    if (auto values = overrideValues())
        return values->preferredLanguages;
    QStringList tags = QLocale::system().uiLanguages();
    tags.removeIf(
        [](const QString& tag) { return tag.isEmpty() || tag == QLatin1String("C") || tag == QLatin1String("POSIX"); });
    return tags;
}

std::optional<QString> SystemLocale::regionCode()
{
    if (auto values = overrideValues())
        return values->regionCode;
    const QLocale::Territory territory = QLocale::system().territory();
    if (territory == QLocale::AnyTerritory)
        return std::nullopt;
    const QString code = QLocale::territoryToCode(territory);
    // Some territories have three-digit codes, such as 419 for Latin America; those count as no
    // region.
    if (code.size() != 2)
        return std::nullopt;
    return code.toUpper();
}

void SystemLocale::setOverride(std::optional<Values> values)
{
    std::lock_guard lock(gMutex);
    gOverride = std::move(values);
}

}  // namespace tavlo
