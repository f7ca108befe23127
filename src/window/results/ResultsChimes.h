#pragma once

#include <QPointer>

namespace tavlo {

class CelebrationSoundPlayer;
class StarChimeSoundPlayer;

// What the results screen asks of the two chime players: the warm-up at its
// first show, star n's chime (full or half) and celebration chime k. The
// players hold the checks of which chimes exist. GUI thread.
class ResultsChimes {
public:
    virtual ~ResultsChimes() = default;
    virtual void warmUp() = 0;
    virtual void playStar(int star, bool half) = 0;
    virtual void playCelebration(int chime) = 0;
};

// The results model's two players; a player that is gone plays nothing.
class PlayerResultsChimes final : public ResultsChimes {
public:
    PlayerResultsChimes(StarChimeSoundPlayer& star, CelebrationSoundPlayer& celebration);

    void warmUp() override;
    void playStar(int star, bool half) override;
    void playCelebration(int chime) override;

private:
    QPointer<StarChimeSoundPlayer> star_;
    QPointer<CelebrationSoundPlayer> celebration_;
};

}  // namespace tavlo
