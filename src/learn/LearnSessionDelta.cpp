#include "db/PracticeBest.h"
#include "learn/LearnRecords.h"
#include "model/SessionResult.h"

#include <limits>

namespace tavlo {
namespace {

template <typename T>
std::optional<T> minus(T value, const std::optional<T>& previous)
{
    if (!previous)
        return std::nullopt;
    return value - *previous;
}

}  // namespace

LearnSessionDelta::LearnSessionDelta(const SessionResult& result, const PracticeBest& best)
{
    wpm = minus(result.wpm, best.previousWpm);
    typos = minus(result.incorrectChars, best.previousTypos);
    accuracy = minus(result.accuracy, best.previousAccuracy);
    typed = minus(result.correctChars + result.incorrectChars, best.previousTyped);
    correct = minus(result.correctChars, best.previousCorrect);
    incorrect = typos;
    // A configuration without sessions has the best 0, 0 and the largest
    // typo count: none of them is a best to beat.
    if (best.wpm >= 1 && result.wpm > best.wpm)
        pbWpm = result.wpm - best.wpm;
    if (best.accuracy > 0 && result.accuracy > best.accuracy)
        pbAcc = result.accuracy - best.accuracy;
    if (best.typos != std::numeric_limits<qint64>::max() && result.incorrectChars < best.typos)
        pbTypos = result.incorrectChars - best.typos;
}

}  // namespace tavlo
