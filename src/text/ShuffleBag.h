#pragma once

#include "platform/Random.h"

#include <QSet>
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
    // Leading entries of `remaining` already in their shuffled place: all
    // of them after refill(), none at first after refillLazily().
    qsizetype shuffledCount = 0;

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
    // Starts a new pass that is shuffled only as far as it is read: the
    // Fisher–Yates steps run lazily, up to each position looked at. The
    // order has the distribution of refill() without its lastDrawn rule, at
    // one random draw per entry read instead of one per item, for bags made
    // for a few draws and dropped (a learn chunk's).
    void refillLazily();
    // Entry i of the current pass, shuffling up to it first.
    const QString& entry(qsizetype i, Random& random = Random::system());

    // The first entry from drawIndex on that `accept` takes, swapped into
    // drawIndex, or the entry at drawIndex when it takes none; handed out
    // (drawIndex rises by 1). None when the pass is used up: this never
    // starts a new one. Leaves lastDrawn alone.
    template <typename Accept>
    std::optional<QString> drawFirst(const Accept& accept, Random& random = Random::system());
    // drawFirst of an entry that differs from `previous` (any entry when
    // there is none).
    std::optional<QString> drawDifferent(const std::optional<QString>& previous, Random& random = Random::system());
    // drawFirst of an entry outside `avoid`. At the end of a pass it gives
    // none and leaves the refill to the caller; as lastDrawn stays as it
    // was, the next pass may open with the entry that ended this one.
    std::optional<QString> drawAvoiding(const QSet<QString>& avoid, Random& random = Random::system());

    friend bool operator==(const ShuffleBag&, const ShuffleBag&) = default;
};

template <typename Accept>
std::optional<QString> ShuffleBag::drawFirst(const Accept& accept, Random& random)
{
    if (drawIndex >= remaining.size())
        return std::nullopt;
    for (qsizetype i = drawIndex; i < remaining.size(); ++i) {
        if (accept(entry(i, random))) {
            remaining.swapItemsAt(drawIndex, i);
            break;
        }
    }
    return entry(drawIndex++, random);
}

}  // namespace tavlo
