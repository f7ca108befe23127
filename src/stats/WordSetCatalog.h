#pragma once

#include "model/WordSet.h"

#include <QList>
#include <QString>
#include <optional>

namespace tavlo {

// The word sets the practice tab's library lists: those of `languageFilter`
// (an exact, case-sensitive match of the language code; none keeps every
// language), in the provider's order stably sorted by their variant's sort
// order. No provider (`allWordSets` none) gives an empty catalog. One pass
// and one stable sort; nothing is kept.
QList<WordSet> wordSetCatalog(const std::optional<QList<WordSet>>& allWordSets,
                              const std::optional<QString>& languageFilter);

}  // namespace tavlo
