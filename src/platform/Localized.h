#pragma once

#include <QString>

namespace tavlo {

// Every visible text goes through a lookup by dotted key with its English
// default written beside it at the call site:
//   localized("profile.default.displayName", "You")
// Same as localizedText (settings/LocalizedText.h): the text in the interface
// language in force, or the default when the language's table lacks the key.
QString localized(const QString& key, const QString& englishDefault);

using LocalizedLookup = QString (*)(const QString& key, const QString& englishDefault);
// Tests: replaces the lookup of the string tables for the whole process, for
// both localized and localizedText (nullptr restores the tables).
void setLocalizedLookup(LocalizedLookup lookup);
LocalizedLookup localizedLookupOverride();

}  // namespace tavlo
