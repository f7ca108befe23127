/*
 * Counts sessions in nested maps, language to layout to number, so the keys alone say what the
 * pickers can offer.
 */
#include "stats/models/LanguageLayoutIndex.h"

namespace tavlo {

LanguageLayoutIndex LanguageLayoutIndex::of(const StatsSessionList& rows)
{
    LanguageLayoutIndex index;
    for (const SessionStore::StatsSession& row : rows)
        index.add(row);
    return index;
}

void LanguageLayoutIndex::add(const SessionStore::StatsSession& row)
{
    // A missing language or layout starts at zero, so its first session makes it 1.
    ++counts_[row.language][row.layoutId];
}

void LanguageLayoutIndex::remove(const SessionStore::StatsSession& row)
{
    const auto language = counts_.find(row.language);
    if (language == counts_.end())
        return;
    const auto layout = language->find(row.layoutId);
    if (layout == language->end())
        return;
    // Entries go with their last session, as a count left at 0 would still appear among the keys.
    if (--layout.value() < 1)
        language->erase(layout);
    if (language->isEmpty())
        counts_.erase(language);
}

}  // namespace tavlo
