#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace tavlo {

// Turns characters into keystrokes of a logical layout. The static tables
// below do not depend on any layout: they say which typographic characters
// and their plain counterparts stand for one another. Each is built once, on
// first use from any thread, and is read-only afterwards.
//
// Characters are QStrings holding one grapheme cluster; lookups compare in
// NFC, so a decomposed input finds the same entry as a precomposed one.
class CharacterResolver {
public:
    // Apostrophes, double quotation marks, dashes, spaces: four disjoint sets.
    static const QList<QSet<QString>>& equivalenceSets();

    // Every member of every set, mapped to its own set.
    static const QHash<QString, QSet<QString>>& equivalenceMap();

    // The set a character belongs to, or nullptr when it is in none.
    static const QSet<QString>* equivalenceSet(const QString& character);

    // The plain ASCII character a typographic one may be typed as.
    static std::optional<QString> asciiEquivalent(const QString& character);
};

}  // namespace tavlo
