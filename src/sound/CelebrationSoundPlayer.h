#pragma once

#include "sound/ChimeSoundPlayer.h"

namespace tavlo {

// The five celebration chimes, synthesised once, soon after creation, at the
// engine's output rate: three short arpeggios (0 to 2), a triad with a held
// chord (3) and a ten-note run (4). Chime i plays on node i; asking for a
// chime that still sounds queues it behind itself.
class CelebrationSoundPlayer final : public ChimeSoundPlayer {
    Q_OBJECT
public:
    static constexpr int kChimeCount = 5;

    // Without a usable format (logged once) the player stays silent.
    CelebrationSoundPlayer(Scheduler& scheduler, std::shared_ptr<AudioEngine> engine);
    // The GUI scheduler and an engine on the shared mixer.
    CelebrationSoundPlayer();

    // Chimes 0 to 4 in order, mono at the output rate; none when silent.
    // Made kBuildDelaySeconds after construction, or at the first use.
    const std::vector<AudioBufferPtr>& buffers() const { return made(); }

    // Does nothing unless the chime exists.
    void play(int chime);

    // The five chimes at `rate` (greater than 0).
    static std::vector<AudioBufferPtr> buildBuffers(double rate);

private:
    // Notes struck 0.055 s apart, each ringing to the end of the buffer.
    static void synthesizeArpeggio(std::vector<float>& samples, double rate, std::initializer_list<double> notes,
                                   float amplitude);
    static void synthesizeTriadAndChord(std::vector<float>& samples, double rate);
    static void applyTailFade(std::vector<float>& samples, double rate);
};

}  // namespace tavlo
