/*
 * Plays the mixer's blocks through an SDL output, calling SDL by the function pointers of a
 * library loaded at run time. create() starts the subsystems before the object exists, so the
 * destructor has exactly one start to undo. attach() must come before start(), which hands the
 * mixer to SDL as the callback's user data. From then on SDL pulls blocks through
 * renderCallback(), while a timer on the application's thread looks for output changes.
 */
#include "platform/audio/SdlAudioDevice.h"

#include "platform/Log.h"
#include "platform/audio/AudioMixer.h"

#include <QCoreApplication>
#include <QThread>
#include <SDL.h>

TAVLO_LOGGING_CATEGORY(lcSdlAudio, "com.tavlo.SdlAudioDevice")

namespace tavlo {
namespace {

constexpr Uint32 kSubsystems = SDL_INIT_AUDIO | SDL_INIT_EVENTS;
constexpr int kPollIntervalMs = 500;

void SDLCALL renderCallback(void* mixer, Uint8* stream, int length)
{
    // SDL gives the length in bytes: 4096 bytes at 4 bytes a sample and 2 channels are 512 frames.
    const qsizetype frames = length / static_cast<int>(sizeof(float) * AudioMixer::kChannelCount);
    static_cast<AudioMixer*>(mixer)->render(reinterpret_cast<float*>(stream), frames);
}

}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::create()
{
    return create(SdlLibrary::shared());
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::create(const SdlLibrary::Loaded& loaded)
{
    if (!loaded.library) {
        qCWarning(lcSdlAudio).noquote() << "SDL audio could not start:" << loaded.error;
        return nullptr;
    }
    const SdlLibrary& sdl = *loaded.library;
    // The app quits on SIGINT and SIGTERM itself.
    sdl.setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The events subsystem is needed beside audio because added and removed outputs are read from
    // SDL's event queue.
    if (sdl.initSubSystem(kSubsystems) != 0) {
        qCWarning(lcSdlAudio).noquote() << "SDL audio could not start:" << sdl.getError();
        return nullptr;
    }
    // The outputs present at start-up are announced as added; they are no change.
    sdl.flushEvents(SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED);
    return std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice(loaded.library));
}

SdlAudioDevice::~SdlAudioDevice()
{
    // Closed before the subsystems quit, so that no callback is still rendering from the mixer
    // when SDL's audio goes down.
    close();
    if (poller_) {
        // A QTimer has to be destroyed on the thread it lives in; from another thread the deletion
        // is posted to that thread's event loop.
        if (poller_->thread() == QThread::currentThread())
            delete poller_.data();
        else
            poller_->deleteLater();
    }
    sdl_->quitSubSystem(kSubsystems);
}

void SdlAudioDevice::attach(AudioMixer& mixer)
{
    AudioDevice::attach(mixer);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;  // no event loop to poll on: output changes go unnoticed
    // This may run on a thread without an event loop, so the timer is moved to the application's
    // thread. It can only be started from there, hence the queued call, and it has no parent
    // because Qt refuses to move an object that has one.
    auto* timer = new QTimer;
    timer->setInterval(kPollIntervalMs);
    timer->moveToThread(app->thread());
    QObject::connect(timer, &QTimer::timeout, timer, [this] { pollOutputChanges(); });
    QMetaObject::invokeMethod(timer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
    poller_ = timer;
}

std::optional<QString> SdlAudioDevice::start()
{
    // An output that was merely paused is still open and skips to the unpause below.
    if (device_ == 0) {
        SDL_AudioSpec wanted{};
        wanted.freq = static_cast<int>(AudioMixer::kSampleRate);
        wanted.format = AUDIO_F32SYS;
        wanted.channels = AudioMixer::kChannelCount;
        wanted.samples = AudioMixer::kDeviceBufferFrames;
        wanted.callback = &renderCallback;
        wanted.userdata = mixer_;
        SDL_AudioSpec obtained{};
        // No allowed changes: SDL converts to the hardware's format and keeps
        // our buffer size, so a request waits at most one buffer.
        device_ = sdl_->openAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (device_ == 0)
            return QString::fromUtf8(sdl_->getError());
        obtainedFrames_ = obtained.samples;
    }
    // Needed after a fresh open too: SDL opens devices paused.
    sdl_->pauseAudioDevice(device_, 0);
    return std::nullopt;
}

void SdlAudioDevice::pause()
{
    if (device_ != 0)
        sdl_->pauseAudioDevice(device_, 1);
}

void SdlAudioDevice::close()
{
    if (device_ != 0) {
        sdl_->closeAudioDevice(device_);
        // Zero is never a valid id from SDL, so it marks the output as closed: a second close does
        // nothing and the next start() opens anew.
        device_ = 0;
    }
}

void SdlAudioDevice::pollOutputChanges()
{
    bool changed = false;
    SDL_Event events[8];
    int count;
    // Takes up to eight events at a time until none are left. Recording devices are passed over,
    // and however many outputs changed, the mixer is told once per poll.
    while ((count = sdl_->peepEvents(events, 8, SDL_GETEVENT, SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED)) > 0) {
        for (int i = 0; i < count; ++i)
            changed = changed || events[i].adevice.iscapture == 0;
    }
    // Nothing else is read from SDL's queue; keep it from filling.
    sdl_->flushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (changed && mixer_) {
        qCInfo(lcSdlAudio) << "audio outputs changed";
        mixer_->outputConfigurationChanged();
    }
}

}  // namespace tavlo
