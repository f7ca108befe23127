#pragma once

#include <QString>

// What the diagnostics hide of the user: the name in home-folder paths,
// e-mail addresses and web addresses.
namespace tavlo::diagnostics {

// The rules a recorded field value goes through, in order: "/Users/<name>",
// "/home/<name>" (also /var/home/<name>) and "/root" at the start of a path
// become "…/~user"; the process's own home (`homePath`) where it lies
// elsewhere has its last segment replaced by "~user"; then e-mail addresses
// become "<email>" and http(s) addresses "<url>". A user name ends at the
// next "/" or blank.
QString redactValue(const QString& value, const QString& homePath);

// Replaces the last segment of `homePath` by "~user" wherever that path is
// followed by "/", a blank or the end of the text. A home without a name
// segment ("/", empty) changes nothing.
QString maskOwnHome(const QString& text, const QString& homePath);

}  // namespace tavlo::diagnostics
