#pragma once

#include "platform/audio/AudioBuffer.h"
#include "platform/audio/AudioDevice.h"

#include <QObject>
#include <atomic>
#include <memory>
#include <mutex>

namespace tavlo {

// How a node takes a new buffer.
enum class AudioSchedule {
    append,     // after whatever the queue holds
    interrupt,  // drops the queue, the sound in progress included
    loop,       // appended, then repeated without a gap until stopped
};

namespace audio_detail {

// One scheduled buffer in a node's queue. Made by the thread that schedules
// it and freed there too (or by the next command after the render thread
// retired it), so the render thread never allocates, frees or drops the
// last reference to a buffer.
struct QueuedBuffer {
    AudioBufferPtr buffer;
    bool loops = false;
    QueuedBuffer* next = nullptr;
};

struct Bus;

// A player node's state in the graph; guarded by the mixer's graph lock.
struct Voice {
    Bus* bus = nullptr;
    Voice* prev = nullptr;
    Voice* next = nullptr;
    QueuedBuffer* head = nullptr;  // the buffer playing, or next to play
    QueuedBuffer* tail = nullptr;
    qsizetype position = 0;  // frames of `head` already played
    std::atomic<bool> playing{false};
};

// An engine's state in the graph; guarded by the mixer's graph lock.
struct Bus {
    Bus* prev = nullptr;
    Bus* next = nullptr;
    Voice* voices = nullptr;
    std::atomic<bool> running{false};
    std::atomic<float> volume{1.0f};
};

}  // namespace audio_detail

// Mixes every running engine's playing nodes into one fixed format and
// hands the blocks to one output device. One mixer serves the whole process
// (shared()); tests make their own over a null device and call render().
//
// Two locks: the graph lock, taken once per block by render() and briefly by
// every node command (pointer moves only, nothing allocated or freed under
// it), and the control lock, which orders engine starts and stops and every
// call into the device; render() never takes the control lock, so a device
// may be opened, paused or closed while its thread waits in render().
class AudioMixer : public QObject {
    Q_OBJECT
public:
    static constexpr double kSampleRate = 48'000;
    static constexpr int kChannelCount = 2;
    // Frames per device callback: 10.7 ms at the mix rate. A sound asked for
    // between two callbacks starts at frame 0 of the next one.
    static constexpr int kDeviceBufferFrames = 512;
    static AudioFormat format() { return {kSampleRate, kChannelCount}; }

    // Over `device`, or the null device when none is given.
    explicit AudioMixer(std::unique_ptr<AudioDevice> device = nullptr);
    ~AudioMixer() override;

    // The process mixer over the SDL output, made and opened in the
    // background (BackgroundAudioDevice), or over the null device when SDL's
    // audio cannot start at all. Created on first use (on the GUI thread,
    // which polls for output changes) and never destroyed.
    static AudioMixer& shared();
    // Closes the shared mixer's device for good, if the mixer was ever
    // made; called once when the app quits, after background work is done.
    static void closeSharedDevice();

    // Closes the device; afterwards engines fail to start. Any thread.
    void closeDevice();

    // Mixes `frames` interleaved stereo frames into `out`, replacing its
    // contents. Called by the device's thread, or by tests and offline
    // renderers. Never allocates, frees, logs or waits for anything but the
    // graph lock.
    void render(float* out, qsizetype frames);

    // For benchmarks and device tests: called on the rendering thread at the
    // end of every block, under the graph lock, with the finished block. The
    // observer must not block or allocate. None (nullptr) removes it.
    using RenderObserver = void (*)(void* context, const float* block, qsizetype frames);
    void setRenderObserver(RenderObserver observer, void* context);

    // The output changed (a device added or removed). Closes the device, so
    // an engine that restarts opens it anew, and tells every engine; engines
    // left running afterwards get the device reopened. GUI thread.
    void outputConfigurationChanged();

    int runningEngineCount() const;

Q_SIGNALS:
    // Relayed by every engine as its own configurationChanged().
    void configurationChanged();

private:
    friend class AudioEngine;
    friend class AudioPlayerNode;
    using QueuedBuffer = audio_detail::QueuedBuffer;
    using Voice = audio_detail::Voice;
    using Bus = audio_detail::Bus;

    void attach(Bus& bus);
    void detach(Bus& bus);
    std::optional<QString> start(Bus& bus);
    void stop(Bus& bus);

    void attach(Voice& voice, Bus& bus);
    void detach(Voice& voice);
    void schedule(Voice& voice, AudioBufferPtr buffer, AudioSchedule how);
    void play(Voice& voice);
    void stop(Voice& voice);

    // Takes what the render thread retired; call under the graph lock and
    // free the result after unlocking.
    QueuedBuffer* takeRetiredLocked();
    static void freeChain(QueuedBuffer* chain);
    void renderVoice(Voice& voice, float* out, qsizetype frames, float gain);

    mutable std::mutex controlMutex_;
    std::unique_ptr<AudioDevice> device_;
    bool deviceRunning_ = false;  // control lock
    bool closed_ = false;         // control lock
    int runningEngines_ = 0;      // control lock

    mutable std::mutex graphMutex_;
    Bus* buses_ = nullptr;             // graph lock
    QueuedBuffer* retired_ = nullptr;  // graph lock
    RenderObserver observer_ = nullptr;
    void* observerContext_ = nullptr;
};

}  // namespace tavlo
