/*
 * Settles where each figure on the results screen comes from: the learn context first, then the
 * practice results and, for the star value alone, the stored session's stars.
 */
#include "window/results/ResultsInputs.h"

namespace tavlo {

// A present learn context supplies its delta whole: a figure absent from it stays absent and is
// not filled in from the practice delta.
LearnSessionDelta ResultsInputs::effectiveDelta() const
{
    if (learn)
        return learn->delta;
    return practice.delta.value_or(LearnSessionDelta{});
}

double ResultsInputs::starValue() const
{
    if (learn && learn->sessionStars)
        return *learn->sessionStars;
    if (practice.stars)
        return *practice.stars;
    return historicalStars.value_or(0);
}

std::optional<qint64> ResultsInputs::bestSpeed() const
{
    if (learn && learn->pbWpm)
        return learn->pbWpm;
    return practice.pbWpm;
}

std::optional<double> ResultsInputs::bestAccuracy() const
{
    if (learn && learn->pbAccuracy)
        return learn->pbAccuracy;
    return practice.pbAccuracy;
}

std::optional<qint64> ResultsInputs::fewestTypos() const
{
    if (learn && learn->pbTypos)
        return learn->pbTypos;
    return practice.pbTypos;
}

std::optional<double> ResultsInputs::accuracyStars() const
{
    if (learn && learn->sessionStars)
        return learn->sessionStars;
    return practice.stars;
}

bool setsPersonalBest(const LearnSessionDelta& delta)
{
    // Fewer typos is better, so that delta counts when negative; an absent or zero delta sets
    // nothing.
    return (delta.pbWpm && *delta.pbWpm >= 1) || (delta.pbAcc && *delta.pbAcc > 0)
           || (delta.pbTypos && *delta.pbTypos < 0);
}

}  // namespace tavlo
