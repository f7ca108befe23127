#pragma once

#include <QString>

namespace tavlo {

// Every visible text goes through a lookup by dotted key with its English
// default written beside it at the call site:
//   localized("profile.default.displayName", "You")
// Asks the test override, else the installed lookup (the string tables of
// the interface language in force, installed by the settings layer with the
// first language), else gives the English default. Any thread.
QString localized(const QString& key, const QString& englishDefault);

using LocalizedLookup = QString (*)(const QString& key, const QString& englishDefault);
// Tests: replaces the lookup of the string tables for the whole process, for
// both localized and localizedText (nullptr restores the tables).
void setLocalizedLookup(LocalizedLookup lookup);
LocalizedLookup localizedLookupOverride();
// The lookup of the string tables; the layer that owns them installs it.
void installLocalizedLookup(LocalizedLookup lookup);

}  // namespace tavlo
