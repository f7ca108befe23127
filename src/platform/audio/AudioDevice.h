#pragma once

#include <QString>
#include <optional>

namespace tavlo {

class AudioMixer;

// An output that pulls blocks from one mixer in the mix format. The mixer
// calls these under its own control lock, so a device needs no lock for
// them; its pulling thread calls only AudioMixer::render.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // The mixer that owns the device; called once, before anything else.
    virtual void attach(AudioMixer& mixer) { mixer_ = &mixer; }
    // Opens the output when it is closed and lets it pull blocks. The error
    // text when it cannot be opened.
    virtual std::optional<QString> start() = 0;
    // Stops pulling; the output stays open.
    virtual void pause() = 0;
    // Closes the output; the next start() opens it again. Once this returns
    // no block is being rendered.
    virtual void close() = 0;

protected:
    AudioMixer* mixer_ = nullptr;
};

// The output of tests and of a machine where no audio output can start:
// it opens without error and pulls nothing; whoever wants blocks calls
// AudioMixer::render.
class NullAudioDevice final : public AudioDevice {
public:
    std::optional<QString> start() override { return std::nullopt; }
    void pause() override {}
    void close() override {}
};

}  // namespace tavlo
