#pragma once

#include <QtGlobal>
#include <limits>
#include <optional>

namespace tavlo {

// The bests of one practice configuration and the session before. A plain
// record of its own so that the learn records can name it without the store.
struct PracticeBest {
    qint64 wpm = 0;
    double accuracy = 0;
    qint64 typos = std::numeric_limits<qint64>::max();  // the largest value: no best
    std::optional<qint64> previousWpm;
    std::optional<double> previousAccuracy;
    std::optional<qint64> previousTypos;
    std::optional<qint64> previousCorrect;
    std::optional<qint64> previousTyped;  // typos plus correct
    friend bool operator==(const PracticeBest&, const PracticeBest&) = default;
};

}  // namespace tavlo
