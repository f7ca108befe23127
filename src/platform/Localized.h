#pragma once

#include <QString>

namespace tavlo {

// Every visible text goes through a lookup by dotted key with its English
// default written beside it at the call site:
//   localized("profile.default.displayName", "You")
// Until the interface-language tables are installed, the default is the text.
QString localized(const QString& key, const QString& englishDefault);

using LocalizedLookup = QString (*)(const QString& key, const QString& englishDefault);
// Installs the process-wide lookup (nullptr restores the English defaults).
void setLocalizedLookup(LocalizedLookup lookup);

}  // namespace tavlo
