#pragma once

#include <QtGlobal>
#include <random>

namespace tavlo {

// The source of every random choice in text generation: shuffles, draws,
// positions, marks. Code that makes such choices takes a Random& that
// defaults to `Random::system()`, so tests can fix the sequence.
class Random {
public:
    virtual ~Random() = default;
    // Uniform in the closed range [low, high]; `low` when high < low.
    virtual qint64 uniformInt(qint64 low, qint64 high) = 0;
    // Uniform in [0, 1).
    virtual double uniformReal() = 0;

    // The operating system's source; thread-safe, never seeded.
    static Random& system();
};

// QRandomGenerator::system(). Thread-safe.
class SystemRandom final : public Random {
public:
    qint64 uniformInt(qint64 low, qint64 high) override;
    double uniformReal() override;
};

// A fixed sequence for a seed (the same on every machine). Not thread-safe:
// one owner, one thread at a time.
class SeededRandom final : public Random {
public:
    explicit SeededRandom(quint64 seed) : engine_(seed) {}
    qint64 uniformInt(qint64 low, qint64 high) override;
    double uniformReal() override;

private:
    std::mt19937_64 engine_;
};

}  // namespace tavlo
