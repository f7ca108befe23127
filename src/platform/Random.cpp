#include "platform/Random.h"

#include <QRandomGenerator>

namespace tavlo {
namespace {

// Maps 64-bit draws onto [low, high] without modulo bias (rejecting the
// few draws of the incomplete last block).
template <typename Next>
qint64 boundedFrom(qint64 low, qint64 high, Next next)
{
    if (high <= low)
        return low;
    const quint64 span = static_cast<quint64>(high) - static_cast<quint64>(low);
    if (span == ~quint64(0))
        return static_cast<qint64>(next());
    const quint64 size = span + 1;
    const quint64 threshold = (~quint64(0) - size + 1) % size;  // 2^64 mod size
    quint64 draw;
    do {
        draw = next();
    } while (draw < threshold);
    return static_cast<qint64>(static_cast<quint64>(low) + draw % size);
}

// The top 53 bits as a fraction of 2^53: every value in [0, 1), equally spaced.
double unitFrom(quint64 draw)
{
    return static_cast<double>(draw >> 11) * (1.0 / 9007199254740992.0);
}

}  // namespace

Random& Random::system()
{
    // Never destroyed: draws may come from pool threads during shutdown.
    static auto* source = new SystemRandom;
    return *source;
}

qint64 SystemRandom::uniformInt(qint64 low, qint64 high)
{
    return boundedFrom(low, high, [] { return QRandomGenerator::system()->generate64(); });
}

double SystemRandom::uniformReal()
{
    return unitFrom(QRandomGenerator::system()->generate64());
}

qint64 SeededRandom::uniformInt(qint64 low, qint64 high)
{
    return boundedFrom(low, high, [this] { return static_cast<quint64>(engine_()); });
}

double SeededRandom::uniformReal()
{
    return unitFrom(static_cast<quint64>(engine_()));
}

}  // namespace tavlo
