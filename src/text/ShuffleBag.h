#pragma once

#include "platform/Random.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tavlo {

// Hands out its items in random order, each once per pass; a new pass never
// opens with the entry that ended the previous one (unless the items hold
// that text twice). A plain value without a lock: its owner serialises use.
struct ShuffleBag {
    QStringList items;      // fixed when the bag is made; repeats allowed
    QStringList remaining;  // the current pass, a shuffled copy of items; empty in a new bag
    qsizetype drawIndex = 0;
    std::optional<QString> lastDrawn;

    ShuffleBag() = default;
    explicit ShuffleBag(QStringList bagItems) : items(std::move(bagItems)) {}

    // `count` entries (none for a count below 1 or a bag without items),
    // starting a new pass whenever the current one is used up.
    QStringList draw(qsizetype count, Random& random = Random::system());
    // Starts a new pass: a Fisher–Yates shuffle of items; when it opens with
    // lastDrawn and holds two or more entries, that entry moves to a uniform
    // place among positions 1 … n−2 (position 1 when n is 2). Leaves
    // lastDrawn alone.
    void refill(Random& random = Random::system());
    // The next entry of the current pass that differs from `previous` (the
    // first one from drawIndex on, swapped into place; the entry at drawIndex
    // when all equal it, or when there is no previous word). None when the
    // pass is used up: this never starts a new one. Leaves lastDrawn alone.
    std::optional<QString> drawDifferent(const std::optional<QString>& previous);

    friend bool operator==(const ShuffleBag&, const ShuffleBag&) = default;
};

}  // namespace tavlo
