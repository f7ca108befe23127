#pragma once

#include "sound/ChimeSoundPlayer.h"

namespace tavlo {

// One short bell note per star of a five-star rating, at full and at half
// strength, synthesised once, soon after creation, at the engine's output
// rate. Star k plays on node k - 1.
class StarChimeSoundPlayer final : public ChimeSoundPlayer {
    Q_OBJECT
public:
    static constexpr int kStarCount = 5;

    // Without a usable format (logged once) the player stays silent.
    StarChimeSoundPlayer(Scheduler& scheduler, std::shared_ptr<AudioEngine> engine);
    // The GUI scheduler and an engine on the shared mixer.
    StarChimeSoundPlayer();

    // Stars 1 to 5 at positions 0 to 4; none when silent. Made
    // kBuildDelaySeconds after construction, or at the first use.
    std::vector<AudioBufferPtr> fullBuffers() const { return notesAt(false); }
    std::vector<AudioBufferPtr> halfBuffers() const { return notesAt(true); }

    // Stars 1 to 5; any other star does nothing. A half star plays the
    // note at half strength.
    void play(int star, bool half);

    // The notes at `rate` (greater than 0): stars 1 to 5 at full strength,
    // then stars 1 to 5 at half.
    static std::vector<AudioBufferPtr> buildBuffers(double rate);

private:
    // Where a strength's five notes start among the made ones.
    static size_t firstNote(bool half) { return half ? kStarCount : 0; }
    std::vector<AudioBufferPtr> notesAt(bool half) const;
    static AudioBufferPtr synthesizeNote(double rate, int star, float amplitude);
};

}  // namespace tavlo
