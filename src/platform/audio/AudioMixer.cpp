/*
 * Mixes the queued buffers of running buses into stereo blocks and opens, pauses and closes the
 * output to match. controlMutex_ covers the device and the count of running engines; graphMutex_
 * covers the lists of buses, voices and queued buffers that render() walks. Starting or stopping a
 * bus needs both and takes controlMutex_ first. render() frees no entries: it puts finished ones
 * on retired_ for a later voice command to collect.
 */
#include "platform/audio/AudioMixer.h"

#include "platform/Log.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/BackgroundAudioDevice.h"
#include "platform/audio/SdlAudioDevice.h"

#include <algorithm>

TAVLO_LOGGING_CATEGORY(lcAudioMixer, "com.tavlo.AudioMixer")

namespace tavlo {
namespace {
// Null until shared() has made the mixer, so closeSharedDevice() can close the output without
// creating one just for that.
std::atomic<AudioMixer*> gShared{nullptr};
}  // namespace

AudioMixer::AudioMixer(std::unique_ptr<AudioDevice> device)
    : device_(device ? std::move(device) : std::make_unique<NullAudioDevice>())
{
    device_->attach(*this);
}

AudioMixer::~AudioMixer()
{
    // Engines and nodes are gone by now (they hold a reference to the mixer).
    closeDevice();
    std::lock_guard lock(graphMutex_);
    freeChain(takeRetiredLocked());
}

AudioMixer& AudioMixer::shared()
{
    static AudioMixer* const mixer = [] {
        // Never destroyed: a callback may still run while statics go, until
        // closeSharedDevice() has closed the output.
        // SDL starts and opens its output on a thread of its own: that can
        // block on the desktop's services, and the window never waits for it.
        auto* made = new AudioMixer(std::make_unique<BackgroundAudioDevice>(
            []() -> std::unique_ptr<AudioDevice> { return SdlAudioDevice::create(); }));
        gShared.store(made);
        return made;
    }();
    return *mixer;
}

void AudioMixer::closeSharedDevice()
{
    if (AudioMixer* mixer = gShared.load())
        mixer->closeDevice();
}

void AudioMixer::closeDevice()
{
    std::lock_guard lock(controlMutex_);
    if (closed_)
        return;
    device_->close();
    deviceRunning_ = false;
    // Closing is final: start() then refuses a stopped bus and outputConfigurationChanged()
    // returns early.
    closed_ = true;
}

int AudioMixer::runningEngineCount() const
{
    std::lock_guard lock(controlMutex_);
    return runningEngines_;
}

void AudioMixer::setRenderObserver(RenderObserver observer, void* context)
{
    std::lock_guard lock(graphMutex_);
    observer_ = observer;
    observerContext_ = context;
}

void AudioMixer::outputConfigurationChanged()
{
    {
        std::lock_guard lock(controlMutex_);
        if (closed_)
            return;
        device_->close();
        deviceRunning_ = false;
    }
    // Emitted without controlMutex_, because owners answer with stop() and start(), which take it.
    Q_EMIT configurationChanged();
    std::lock_guard lock(controlMutex_);
    // Read again, since the handlers may have closed the mixer, reopened the output or stopped the
    // last engine.
    if (closed_ || deviceRunning_ || runningEngines_ == 0)
        return;
    // An owner that did not restart its engine still expects to be heard.
    if (auto error = device_->start())
        qCWarning(lcAudioMixer).noquote() << "Audio output did not reopen:" << *error;
    else
        deviceRunning_ = true;
}

void AudioMixer::attach(Bus& bus)
{
    std::lock_guard lock(graphMutex_);
    bus.next = buses_;
    if (buses_)
        buses_->prev = &bus;
    buses_ = &bus;
}

void AudioMixer::detach(Bus& bus)
{
    stop(bus);
    std::lock_guard lock(graphMutex_);
    if (bus.prev)
        bus.prev->next = bus.next;
    else
        buses_ = bus.next;
    if (bus.next)
        bus.next->prev = bus.prev;
    bus.prev = bus.next = nullptr;
}

std::optional<QString> AudioMixer::start(Bus& bus)
{
    std::lock_guard control(controlMutex_);
    if (bus.running.load())
        return std::nullopt;
    if (closed_)
        return QStringLiteral("The audio output is closed.");
    if (!deviceRunning_) {
        // A failure returns before the flag and the count change, so the bus stays stopped and
        // start() can be tried again.
        if (auto error = device_->start())
            return error;
        deviceRunning_ = true;
    }
    {
        // render() holds the same lock for a whole block, so a bus joins or leaves only between
        // blocks.
        std::lock_guard graph(graphMutex_);
        bus.running.store(true);
    }
    ++runningEngines_;
    return std::nullopt;
}

void AudioMixer::stop(Bus& bus)
{
    std::lock_guard control(controlMutex_);
    if (!bus.running.load())
        return;
    {
        std::lock_guard graph(graphMutex_);
        bus.running.store(false);
    }
    // With two engines running, the first stop leaves 1 and the output goes on; the second reaches
    // 0 and pauses it.
    if (--runningEngines_ == 0 && deviceRunning_) {
        device_->pause();
        deviceRunning_ = false;
    }
}

void AudioMixer::attach(Voice& voice, Bus& bus)
{
    std::lock_guard lock(graphMutex_);
    voice.bus = &bus;
    voice.next = bus.voices;
    if (bus.voices)
        bus.voices->prev = &voice;
    bus.voices = &voice;
}

void AudioMixer::detach(Voice& voice)
{
    // Both chains are taken under the lock and freed once it is released, so the rendering thread
    // waits only for pointer changes, not for the allocator.
    QueuedBuffer* dropped;
    QueuedBuffer* retired;
    {
        std::lock_guard lock(graphMutex_);
        if (voice.prev)
            voice.prev->next = voice.next;
        else
            voice.bus->voices = voice.next;
        if (voice.next)
            voice.next->prev = voice.prev;
        voice.prev = voice.next = nullptr;
        dropped = voice.head;
        voice.head = voice.tail = nullptr;
        voice.playing.store(false);
        retired = takeRetiredLocked();
    }
    freeChain(dropped);
    freeChain(retired);
}

void AudioMixer::schedule(Voice& voice, AudioBufferPtr buffer, AudioSchedule how)
{
    auto* entry = new QueuedBuffer{std::move(buffer), how == AudioSchedule::loop};
    QueuedBuffer* dropped = nullptr;
    QueuedBuffer* retired;
    {
        std::lock_guard lock(graphMutex_);
        // An interrupt replaces the whole queue and starts the new buffer at frame 0. Otherwise
        // the entry goes to the end and `position` stays, as it belongs to the head. An entry
        // behind a looping one is not reached, since the loop never leaves the head by itself.
        if (how == AudioSchedule::interrupt) {
            dropped = voice.head;
            voice.head = voice.tail = entry;
            voice.position = 0;
        } else {
            if (voice.tail)
                voice.tail->next = entry;
            else
                voice.head = entry;
            voice.tail = entry;
        }
        retired = takeRetiredLocked();
    }
    freeChain(dropped);
    freeChain(retired);
}

void AudioMixer::play(Voice& voice)
{
    std::lock_guard lock(graphMutex_);
    // Ignored while the bus is stopped, so play() must follow a successful start() of the engine.
    if (voice.bus->running.load())
        voice.playing.store(true);
}

void AudioMixer::stop(Voice& voice)
{
    QueuedBuffer* dropped;
    QueuedBuffer* retired;
    {
        std::lock_guard lock(graphMutex_);
        dropped = voice.head;
        voice.head = voice.tail = nullptr;
        voice.position = 0;
        voice.playing.store(false);
        retired = takeRetiredLocked();
    }
    freeChain(dropped);
    freeChain(retired);
}

AudioMixer::QueuedBuffer* AudioMixer::takeRetiredLocked()
{
    return std::exchange(retired_, nullptr);
}

void AudioMixer::freeChain(QueuedBuffer* chain)
{
    while (chain)
        delete std::exchange(chain, chain->next);
}

void AudioMixer::render(float* out, qsizetype frames)
{
    std::fill_n(out, frames * kChannelCount, 0.0f);
    std::lock_guard lock(graphMutex_);
    for (Bus* bus = buses_; bus; bus = bus->next) {
        if (!bus->running.load(std::memory_order_relaxed))
            continue;
        const float gain = bus->volume.load(std::memory_order_relaxed);
        for (Voice* voice = bus->voices; voice; voice = voice->next) {
            // A silent voice still moves on: a fade from 0 hears the loop
            // where time has brought it.
            if (voice->playing.load(std::memory_order_relaxed))
                renderVoice(*voice, out, frames, gain);
        }
    }
    // Clamped after the voices are added: two samples of 0.75 make 1.5, which leaves as 1.
    for (qsizetype i = 0; i < frames * kChannelCount; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    if (observer_)
        observer_(observerContext_, out, frames);
}

// Adds a voice's queue to the block, crossing buffer ends without a gap. With a looping buffer of
// 100 frames at position 80 and a block of 50, the first pass takes 20 and rewinds, the second
// takes 30 and leaves the position at 30. If the queue runs out, the rest of the block is left as
// it was and `playing` stays set, so a buffer scheduled later is heard without another play().
void AudioMixer::renderVoice(Voice& voice, float* out, qsizetype frames, float gain)
{
    qsizetype done = 0;
    while (done < frames && voice.head) {
        QueuedBuffer* entry = voice.head;
        const AudioBuffer& buffer = *entry->buffer;
        const qsizetype take = std::min(frames - done, buffer.frameCount() - voice.position);
        const float* from = buffer.samples().data() + voice.position * buffer.channelCount();
        float* to = out + done * kChannelCount;
        if (buffer.channelCount() == 1) {
            for (qsizetype i = 0; i < take; ++i) {
                const float sample = from[i] * gain;
                to[2 * i] += sample;
                to[2 * i + 1] += sample;
            }
        } else {
            for (qsizetype i = 0; i < take * 2; ++i)
                to[i] += from[i] * gain;
        }
        done += take;
        voice.position += take;
        if (voice.position < buffer.frameCount())
            continue;
        voice.position = 0;
        if (entry->loops)
            continue;
        // The head moves on before `next` is reused to link the entry into retired_.
        voice.head = entry->next;
        // A tail left behind would make schedule() append to a retired entry.
        if (!voice.head)
            voice.tail = nullptr;
        // Freed by the next command, off this thread.
        entry->next = retired_;
        retired_ = entry;
    }
}

}  // namespace tavlo
