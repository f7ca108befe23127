#include "text/WordListProvider.h"

#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

constexpr int kMaxRejections = 10;

}  // namespace

const QSet<int>& WordListProvider::excludedNumbers()
{
    static const QSet<int> numbers{69,   420,  666,  1488, 1920, 1922, 1932, 1933, 1936, 1937, 1938,
                                   1939, 1940, 1941, 1942, 1943, 1944, 1945, 1956, 1968, 2014, 2022};
    return numbers;
}

QString WordListProvider::randomNumberWord(Random& random)
{
    const QSet<int>& excluded = excludedNumbers();
    // A bounded number of refusals: the fallback range holds only one
    // excluded number, so checking it again would gain nothing.
    for (int rejected = 0; rejected < kMaxRejections; ++rejected) {
        const double u = random.uniformReal();
        qint64 number;
        if (u < 0.3)
            number = random.uniformInt(1900, 2026);
        else if (u < 0.6)
            number = random.uniformInt(2, 99);
        else if (u < 0.9)
            number = random.uniformInt(100, 999);
        else
            number = random.uniformInt(1000, 9999);
        if (!excluded.contains(int(number)))
            return QString::number(number);
    }
    return QString::number(random.uniformInt(2, 99));
}

void WordListProvider::insertNumbers(QStringList& words, double rate, Random& random)
{
    if (!(rate > 0) || words.isEmpty())
        return;
    const double inverse = 1.0 / rate;
    // llround is undefined past the 64-bit range; such a rate could reach no
    // position anyway.
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (!std::isfinite(inverse) || inverse >= kLimit)
        return;
    const qint64 interval = std::max<qint64>(2, std::llround(inverse));
    const qint64 count = words.size();
    qint64 position = random.uniformInt(1, interval);
    while (position < count) {
        words[position] = randomNumberWord(random);
        const qint64 step = random.uniformInt(interval, interval + 1);
        if (step >= count - position)  // also keeps a huge interval from overflowing
            break;
        position += step;
    }
}

}  // namespace tavlo
