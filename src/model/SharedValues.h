#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace tavlo {

// A strict decimal integer: an optional "+" or "-",
// then one or more ASCII digits, nothing else, within 64 bits.
std::optional<qint64> parseDecimalInteger(QStringView text);

// The build number written into the build (TAVLO_BUILD_NUMBER); 0 when it is
// not a decimal integer ("1.2", "12a", "").
qint64 currentAppBuildNumber();
qint64 buildNumberFromText(const QString& text);

// The path with the user's home folder shown as "~". The home folder comes
// from the user database, falling back to QDir::homePath(); tests pass it.
QString tildeAbbreviatedPath(const QString& path);
QString tildeAbbreviatedPath(const QString& path, const QString& homeFolder);

}  // namespace tavlo
