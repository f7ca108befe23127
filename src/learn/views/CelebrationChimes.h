#pragma once

#include <memory>

namespace tavlo {

class CelebrationSoundPlayer;

// What the course-complete and graduation screens ask of their chime
// player: chime `index` (0 … 4), played only when the player has it.
class CelebrationChimes {
public:
    virtual ~CelebrationChimes() = default;
    virtual void play(int index) = 0;
};

// A screen's own CelebrationSoundPlayer, made with the screen and gone with
// it (a new one on the shared mixer unless one is given).
class OwnCelebrationChimes final : public CelebrationChimes {
public:
    OwnCelebrationChimes();
    explicit OwnCelebrationChimes(std::unique_ptr<CelebrationSoundPlayer> player);
    ~OwnCelebrationChimes() override;
    void play(int index) override;

    CelebrationSoundPlayer& player() const { return *player_; }

private:
    std::unique_ptr<CelebrationSoundPlayer> player_;
};

}  // namespace tavlo
