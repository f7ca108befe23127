/*
 * Looks up the application's name, version and build in a dictionary, by default the one main()
 * builds from the build's constants. The lookups go through text(), which decides what counts as
 * missing, and each puts its own fallback in place.
 */
#include "platform/BundleInfo.h"

#include "BuildInfo.h"

namespace tavlo::BundleInfo {
namespace {

const QString kMissing = QStringLiteral("—");

}  // namespace

std::optional<QString> text(const QVariantMap& info, const char* key)
{
    const QVariant value = info.value(QLatin1String(key));
    // An absent key gives an invalid QVariant and fails this test too. A number is not converted:
    // 42 counts as missing, not as "42".
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

const QVariantMap& main()
{
    static const QVariantMap info{
        {QStringLiteral("CFBundleDisplayName"), QStringLiteral("Tavlo")},
        {QStringLiteral("CFBundleName"), QStringLiteral("Tavlo")},
        {QStringLiteral("CFBundleShortVersionString"), QStringLiteral(TAVLO_VERSION_STRING)},
        {QStringLiteral("CFBundleVersion"), QStringLiteral(TAVLO_BUILD_NUMBER_STRING)},
    };
    return info;
}

QString appName(const QVariantMap& info)
{
    for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
        if (const auto name = text(info, key); name && !name->isEmpty())
            return *name;
    }
    return QStringLiteral("Tavlo");
}

QString shortVersion(const QVariantMap& info)
{
    // Only a missing value is replaced; an empty string comes back empty.
    return text(info, "CFBundleShortVersionString").value_or(kMissing);
}

QString buildNumber(const QVariantMap& info)
{
    return text(info, "CFBundleVersion").value_or(kMissing);
}

}  // namespace tavlo::BundleInfo
