#pragma once

#include "platform/audio/AudioBuffer.h"
#include "platform/audio/AudioMixer.h"

#include <memory>

namespace tavlo {

class AudioEngine;

// Plays buffers on an engine. Commands take effect at the start of the next
// rendered block, from its first frame. Any thread; each command takes the
// graph lock once.
class AudioPlayerNode {
public:
    using Schedule = AudioSchedule;

    explicit AudioPlayerNode(std::shared_ptr<AudioEngine> engine);
    ~AudioPlayerNode();
    AudioPlayerNode(const AudioPlayerNode&) = delete;
    AudioPlayerNode& operator=(const AudioPlayerNode&) = delete;

    AudioEngine& engine() const { return *engine_; }

    // An empty or missing buffer is ignored.
    void scheduleBuffer(const AudioBufferPtr& buffer, Schedule how = Schedule::append);
    // Starts rendering the queue; does nothing while the engine is stopped.
    void play();
    // Drops the queue and stops rendering.
    void stop();
    // Played and not stopped since: a node whose queue ran dry still counts
    // as playing, and so does one whose engine was stopped.
    bool isPlaying() const;

private:
    std::shared_ptr<AudioEngine> engine_;
    audio_detail::Voice voice_;
};

}  // namespace tavlo
