#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

// The application's name, version and build, read from an information
// dictionary ("CFBundleDisplayName", "CFBundleName",
// "CFBundleShortVersionString", "CFBundleVersion"). A value that is not a
// string counts as missing.
namespace tavlo::BundleInfo {

// The value of a key when it is a string; none otherwise.
std::optional<QString> text(const QVariantMap& info, const char* key);

// The app's own dictionary: "Tavlo", the project version and the build
// number of the build.
const QVariantMap& main();

// The display name, else the name, the first that is a non-empty string;
// "Tavlo" when neither is.
QString appName(const QVariantMap& info = main());
// The short version string, an empty one included; "—" when missing.
QString shortVersion(const QVariantMap& info = main());
// The bundle version; "—" when missing.
QString buildNumber(const QVariantMap& info = main());

}  // namespace tavlo::BundleInfo
