/*
 * Picks the word sets of one language, or of every language without a filter, and orders them by
 * variant; it sorts pointers and copies the sets at the end.
 */
#include "stats/WordSetCatalog.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tavlo {

QList<WordSet> wordSetCatalog(const std::optional<QList<WordSet>>& allWordSets,
                              const std::optional<QString>& languageFilter)
{
    if (!allWordSets)
        return {};
    // The keys are worked out once per set, not at every comparison.
    std::vector<std::pair<qint64, const WordSet*>> kept;
    kept.reserve(static_cast<size_t>(allWordSets->size()));
    for (const WordSet& set : *allWordSets) {
        if (languageFilter && set.languageCode != *languageFilter)
            continue;
        // The pointer leads into the caller's list, which nothing here changes, so it stays valid
        // until the copy below.
        kept.emplace_back(WordSet::variantSortOrder(set.variant), &set);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<WordSet> catalog;
    catalog.reserve(static_cast<qsizetype>(kept.size()));
    for (const auto& entry : kept)
        catalog.append(*entry.second);
    return catalog;
}

}  // namespace tavlo
