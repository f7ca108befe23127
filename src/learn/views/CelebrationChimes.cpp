/*
 * Forwards chime requests to an owned sound player, created and destroyed here because the header
 * only forward-declares its type.
 */
#include "learn/views/CelebrationChimes.h"

#include "sound/CelebrationSoundPlayer.h"

namespace tavlo {

OwnCelebrationChimes::OwnCelebrationChimes() : OwnCelebrationChimes(nullptr) {}

// A null argument gets a default player.
OwnCelebrationChimes::OwnCelebrationChimes(std::unique_ptr<CelebrationSoundPlayer> player)
    : player_(player ? std::move(player) : std::make_unique<CelebrationSoundPlayer>())
{
}

OwnCelebrationChimes::~OwnCelebrationChimes() = default;

void OwnCelebrationChimes::play(int index)
{
    player_->play(index);
}

}  // namespace tavlo
