/*
 * Pulls one character's figures into range in place.
 */
#include "model/LetterMastery.h"

#include "model/MasteryDomain.h"

namespace tavlo {

QStringList LetterMastery::keepWithinDomain()
{
    QStringList outside;
    // Runs total first: correct 5 with total -7 becomes 0 of 0, reported as two texts.
    MasteryDomain::counts(correct, total, outside);
    MasteryDomain::atLeastZero("drillSessions", drillSessions, outside);
    MasteryDomain::atLeastZero("watchRemaining", watchRemaining, outside);
    MasteryDomain::atLeastZero("avgTimeMs", avgTimeMs, outside);
    MasteryDomain::within("recentAccuracy", recentAccuracy, 0.0, 100.0, outside);
    return outside;
}

}  // namespace tavlo
