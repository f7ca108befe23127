/*
 * Deals entries from a shuffled copy of the items, tracking the read position and how far the copy
 * has been shuffled. draw() refills a spent pass by itself and records each entry as lastDrawn,
 * which refill() reads to avoid a repeat; the drawFirst variants do neither, so their caller
 * starts the passes.
 */
#include "text/ShuffleBag.h"

#include "text/Shuffle.h"

#include <algorithm>

namespace tavlo {

QStringList ShuffleBag::draw(qsizetype count, Random& random)
{
    QStringList out;
    if (items.isEmpty() || count <= 0)
        return out;
    out.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        if (drawIndex >= remaining.size())
            refill(random);
        const QString& next = entry(drawIndex++, random);
        lastDrawn = next;
        out.append(next);
    }
    return out;
}

void ShuffleBag::refill(Random& random)
{
    QStringList pass = items;
    const qsizetype n = pass.size();
    text::shuffle(pass, random);
    if (lastDrawn && n >= 2 && pass.first() == *lastDrawn) {
        // With n = 5, four entries remain after takeFirst and the place is 1 … 3, so the entry
        // cannot return to the front.
        const QString first = pass.takeFirst();
        pass.insert(random.uniformInt(1, std::max<qsizetype>(1, n - 2)), first);
    }
    remaining = std::move(pass);
    drawIndex = 0;
    shuffledCount = remaining.size();
}

void ShuffleBag::refillLazily()
{
    remaining = items;
    drawIndex = 0;
    shuffledCount = 0;
}

const QString& ShuffleBag::entry(qsizetype i, Random& random)
{
    // The steps text::shuffle would have run for positions shuffledCount … i.
    for (const qsizetype n = remaining.size(); shuffledCount <= i && shuffledCount + 1 < n; ++shuffledCount)
        remaining.swapItemsAt(shuffledCount, random.uniformInt(shuffledCount, n - 1));
    // The last entry has nothing left to swap with, so it takes no draw and is only counted here.
    shuffledCount = std::max(shuffledCount, i + 1);
    return remaining.at(i);
}

std::optional<QString> ShuffleBag::drawDifferent(const std::optional<QString>& previous, Random& random)
{
    return drawFirst([&](const QString& entry) { return !previous || entry != *previous; }, random);
}

std::optional<QString> ShuffleBag::drawAvoiding(const QSet<QString>& avoid, Random& random)
{
    return drawFirst([&](const QString& entry) { return !avoid.contains(entry); }, random);
}

}  // namespace tavlo
