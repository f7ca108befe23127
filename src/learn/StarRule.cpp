#include "learn/LearnEngine.h"

namespace tavlo {

double LearnEngine::stars(qint64 wpm, double accuracy)
{
    // Bands from the top; a NaN accuracy fails every comparison and lands at
    // the bottom. The speed bonus never lifts a band above the next one.
    struct Band {
        double minAccuracy;
        double slow;
        double fast;
    };
    static constexpr Band bands[] = {
        {100, 5.0, 5.0}, {98, 4.0, 4.5}, {96, 3.5, 4.0}, {95, 3.0, 3.5}, {92, 2.0, 2.5}, {90, 1.5, 2.0},
    };
    const bool fast = wpm >= 50;
    for (const Band& band : bands) {
        if (accuracy >= band.minAccuracy)
            return fast ? band.fast : band.slow;
    }
    return fast ? 1.5 : 1.0;
}

double LearnEngine::sessionStars(qint64 wpm, double accuracy)
{
    return stars(wpm, accuracy);
}

}  // namespace tavlo
