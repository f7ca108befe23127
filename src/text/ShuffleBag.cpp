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
        const QString& entry = remaining.at(drawIndex++);
        lastDrawn = entry;
        out.append(entry);
    }
    return out;
}

void ShuffleBag::refill(Random& random)
{
    QStringList pass = items;
    const qsizetype n = pass.size();
    text::shuffle(pass, random);
    if (lastDrawn && n >= 2 && pass.first() == *lastDrawn) {
        const QString first = pass.takeFirst();
        pass.insert(random.uniformInt(1, std::max<qsizetype>(1, n - 2)), first);
    }
    remaining = std::move(pass);
    drawIndex = 0;
}

std::optional<QString> ShuffleBag::drawDifferent(const std::optional<QString>& previous)
{
    if (drawIndex >= remaining.size())
        return std::nullopt;
    if (previous) {
        for (qsizetype i = drawIndex; i < remaining.size(); ++i) {
            if (remaining.at(i) != *previous) {
                remaining.swapItemsAt(drawIndex, i);
                break;
            }
        }
    }
    return remaining.at(drawIndex++);
}

}  // namespace tavlo
