#pragma once

#include "platform/Random.h"

#include <QList>

namespace tavlo::text {

// A uniform Fisher–Yates shuffle in place, one draw per position but the last.
template <typename T>
void shuffle(QList<T>& items, Random& random)
{
    const qsizetype n = items.size();
    for (qsizetype i = 0; i + 1 < n; ++i)
        items.swapItemsAt(i, random.uniformInt(i, n - 1));
}

}  // namespace tavlo::text
