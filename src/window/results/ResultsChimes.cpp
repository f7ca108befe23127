/*
 * Passes chime requests on to two sound players given by reference, checking the pointers first
 * and doing nothing when one it needs is null; warming up needs both at once.
 */
#include "window/results/ResultsChimes.h"

#include "sound/CelebrationSoundPlayer.h"
#include "sound/StarChimeSoundPlayer.h"

namespace tavlo {

PlayerResultsChimes::PlayerResultsChimes(StarChimeSoundPlayer& star, CelebrationSoundPlayer& celebration)
    : star_(&star), celebration_(&celebration)
{
}

void PlayerResultsChimes::warmUp()
{
    if (star_ && celebration_)
        warmUpChimePlayers(*star_, *celebration_);
}

void PlayerResultsChimes::playStar(int star, bool half)
{
    if (star_)
        star_->play(star, half);
}

void PlayerResultsChimes::playCelebration(int chime)
{
    if (celebration_)
        celebration_->play(chime);
}

}  // namespace tavlo
