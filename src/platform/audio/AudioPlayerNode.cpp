#include "platform/audio/AudioPlayerNode.h"

#include "platform/audio/AudioEngine.h"

namespace tavlo {

AudioPlayerNode::AudioPlayerNode(std::shared_ptr<AudioEngine> engine) : engine_(std::move(engine))
{
    engine_->mixer().attach(voice_, engine_->bus_);
}

AudioPlayerNode::~AudioPlayerNode()
{
    // Unlinked under the graph lock, so a block being rendered never sees
    // the node half gone.
    engine_->mixer().detach(voice_);
}

void AudioPlayerNode::scheduleBuffer(const AudioBufferPtr& buffer, Schedule how)
{
    if (!buffer || buffer->frameCount() == 0)
        return;
    engine_->mixer().schedule(voice_, buffer, how);
}

void AudioPlayerNode::play()
{
    engine_->mixer().play(voice_);
}

void AudioPlayerNode::stop()
{
    engine_->mixer().stop(voice_);
}

bool AudioPlayerNode::isPlaying() const
{
    return voice_.playing.load();
}

}  // namespace tavlo
