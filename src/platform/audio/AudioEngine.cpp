/*
 * Passes an owner's start, stop and volume to its bus, which is linked into the mixer from
 * construction to destruction.
 */
#include "platform/audio/AudioEngine.h"

#include <algorithm>
#include <cmath>

namespace tavlo {

AudioEngine::AudioEngine(AudioMixer& mixer) : mixer_(mixer)
{
    mixer_.attach(bus_);
    connect(&mixer_, &AudioMixer::configurationChanged, this, &AudioEngine::configurationChanged);
}

AudioEngine::~AudioEngine()
{
    // Also stops a running bus, so the mixer's engine count stays right.
    mixer_.detach(bus_);
}

std::optional<QString> AudioEngine::start()
{
    return mixer_.start(bus_);
}

void AudioEngine::stop()
{
    mixer_.stop(bus_);
}

bool AudioEngine::isRunning() const
{
    return bus_.running.load();
}

float AudioEngine::outputVolume() const
{
    return bus_.volume.load();
}

void AudioEngine::setOutputVolume(float volume)
{
    // std::clamp() would let a NaN through, and it would spread into the mix.
    bus_.volume.store(std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f));
}

}  // namespace tavlo
