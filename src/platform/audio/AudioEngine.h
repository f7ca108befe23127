#pragma once

#include "platform/audio/AudioMixer.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace tavlo {

// One sound owner's bus of the mixer: a running flag, an output volume that
// scales every node on it, and the nodes themselves. Each owner (the key
// clicks, the timer tick, each chime player) has an engine of its own.
//
// start(), stop(), isRunning() and the volume are thread-safe; nodes are
// made and destroyed on the owner's thread. Hold engines in a shared_ptr:
// nodes keep theirs alive, and work handed to other threads may hold a weak
// reference.
class AudioEngine : public QObject {
    Q_OBJECT
public:
    explicit AudioEngine(AudioMixer& mixer = AudioMixer::shared());
    ~AudioEngine() override;

    static std::shared_ptr<AudioEngine> create(AudioMixer& mixer = AudioMixer::shared())
    {
        return std::make_shared<AudioEngine>(mixer);
    }

    AudioMixer& mixer() const { return mixer_; }

    // Starts the engine, opening or resuming the output; the error text when
    // the output cannot be opened. Starting a running engine succeeds and
    // does nothing.
    std::optional<QString> start();
    // Stops rendering this engine's nodes; their queues stay as they are.
    void stop();
    bool isRunning() const;

    // 0 to 1, applied from the next block; a value outside is clamped and a
    // NaN is 0. Starts at 1.
    float outputVolume() const;
    void setOutputVolume(float volume);

    // The rate sounds for this engine are made at: the mix rate. Tests
    // replace it to reach the paths of an output that reports no rate.
    virtual double outputSampleRate() const { return AudioMixer::kSampleRate; }

Q_SIGNALS:
    // The output changed; the device was closed. An owner whose engine runs
    // restarts it (stop, then start), which opens the new output. Emitted
    // on the GUI thread.
    void configurationChanged();

private:
    friend class AudioPlayerNode;
    AudioMixer& mixer_;
    audio_detail::Bus bus_;
};

// An engine that reports a rate of its choosing: offline renders at another
// rate, and tests of outputs that report none (0) or nonsense.
class FixedRateAudioEngine final : public AudioEngine {
public:
    FixedRateAudioEngine(AudioMixer& mixer, double rate) : AudioEngine(mixer), rate_(rate) {}
    double outputSampleRate() const override { return rate_; }

private:
    double rate_;
};

}  // namespace tavlo
