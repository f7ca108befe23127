#pragma once

#include "db/HistoryFilters.h"

namespace tavlo {

// The sort of a history table: a column and its direction.
struct SortState {
    SortColumn column = SortColumn::date;
    bool ascending = false;
    friend bool operator==(const SortState&, const SortState&) = default;
};

// A click on a sort header: the current column flips its direction; another
// column is chosen descending.
inline SortState applySortClick(SortState state, SortColumn clicked)
{
    if (state.column == clicked)
        return {clicked, !state.ascending};
    return {clicked, false};
}

}  // namespace tavlo
