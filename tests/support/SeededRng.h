#pragma once

#include <QtGlobal>

#include <vector>

namespace tavlo::test {

// splitmix64: the same draws on every machine and library, so a seeded run
// replays anywhere.
class SeededRng {
public:
    explicit SeededRng(quint64 seed) : state_(seed) {}
    quint64 next()
    {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // In [0, n).
    int below(int n) { return n <= 1 ? 0 : int(next() % quint64(n)); }
    bool percent(int p) { return below(100) < p; }
    template <typename T>
    const T& pick(const std::vector<T>& items)
    {
        return items.at(size_t(below(int(items.size()))));
    }

private:
    quint64 state_;
};

}  // namespace tavlo::test
