#pragma once

#include "platform/Random.h"

#include <QList>
#include <algorithm>

namespace tavlo::text {

// The first `count` steps of a Fisher–Yates shuffle in place: the leading
// `count` entries are a uniform random choice of the items in uniform
// order. One draw per step.
template <typename T>
void shufflePrefix(QList<T>& items, qsizetype count, Random& random)
{
    const qsizetype n = items.size();
    for (qsizetype i = 0; i < std::min(count, n - 1); ++i)
        items.swapItemsAt(i, random.uniformInt(i, n - 1));
}

// A uniform Fisher–Yates shuffle in place, one draw per position but the last.
template <typename T>
void shuffle(QList<T>& items, Random& random)
{
    shufflePrefix(items, items.size() - 1, random);
}

}  // namespace tavlo::text
