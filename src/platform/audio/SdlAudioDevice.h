#pragma once

#include "platform/audio/AudioDevice.h"
#include "platform/audio/SdlLibrary.h"

#include <QPointer>
#include <QTimer>
#include <memory>

namespace tavlo {

// The app's output: an SDL2 callback device in the mix format with a
// buffer of AudioMixer::kDeviceBufferFrames frames that SDL may not change
// (SDL converts to whatever the hardware wants). SDL runs no event loop
// here, so a timer on the GUI thread polls for outputs added and removed
// and reports them to the mixer.
class SdlAudioDevice final : public AudioDevice {
public:
    // Starts SDL's audio and events subsystems; none (logged) when SDL cannot
    // be loaded or they cannot start. The first loads the process's SDL.
    static std::unique_ptr<SdlAudioDevice> create();
    static std::unique_ptr<SdlAudioDevice> create(const SdlLibrary::Loaded& sdl);
    ~SdlAudioDevice() override;

    void attach(AudioMixer& mixer) override;
    std::optional<QString> start() override;
    void pause() override;
    void close() override;

    // Frames per callback of the open output, as SDL granted them.
    int bufferFrames() const { return obtainedFrames_; }
    // Reports every output added or removed since the last poll.
    void pollOutputChanges();

private:
    explicit SdlAudioDevice(std::shared_ptr<const SdlLibrary> sdl) : sdl_(std::move(sdl)) {}

    std::shared_ptr<const SdlLibrary> sdl_;
    quint32 device_ = 0;
    int obtainedFrames_ = 0;
    QPointer<QTimer> poller_;
};

}  // namespace tavlo
