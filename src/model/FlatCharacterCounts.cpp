/*
 * Keeps character counts as a vector of key and value pairs sorted by key, and converts to and
 * from the map form. Lookup and insertion are binary searches, so they work only while keys are
 * ascending and unique.
 */
#include "model/FlatCharacterCounts.h"

#include <algorithm>

namespace tavlo {

FlatCharacterCounts::FlatCharacterCounts(const CharacterCounts& map)
{
    entries_.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        entries_.emplaceBack(it.key(), it.value());
}

// Goes through the map so that entries written in any order end up sorted.
FlatCharacterCounts::FlatCharacterCounts(std::initializer_list<Entry> entries)
    : FlatCharacterCounts(CharacterCounts(entries))
{
}

// Takes the entries as they are, without sorting or checking; the caller must supply ascending,
// unique keys.
FlatCharacterCounts FlatCharacterCounts::fromSortedEntries(Entries entries)
{
    FlatCharacterCounts counts;
    counts.entries_ = std::move(entries);
    return counts;
}

CharacterCounts FlatCharacterCounts::toMap() const
{
    CharacterCounts map;
    // Ascending keys make the end the right position hint.
    for (const Entry& entry : entries_)
        map.insert(map.cend(), entry.first, entry.second);
    return map;
}

QList<QString> FlatCharacterCounts::keys() const
{
    QList<QString> keys;
    keys.reserve(entries_.size());
    for (const Entry& entry : entries_)
        keys.append(entry.first);
    return keys;
}

FlatCharacterCounts::const_iterator FlatCharacterCounts::find(const QString& key) const
{
    const auto at = std::lower_bound(entries_.cbegin(), entries_.cend(), key,
                                     [](const Entry& entry, const QString& k) { return entry.first < k; });
    // The search stops at the first key not less than the wanted one, so equality must still be
    // checked.
    return const_iterator(at != entries_.cend() && at->first == key ? at : entries_.cend());
}

// Overwrites an existing count; a new key shifts later entries.
void FlatCharacterCounts::insert(const QString& key, qint64 value)
{
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [](const Entry& entry, const QString& k) { return entry.first < k; });
    if (at != entries_.end() && at->first == key)
        at->second = value;
    else
        entries_.insert(at, Entry(key, value));
}

}  // namespace tavlo
