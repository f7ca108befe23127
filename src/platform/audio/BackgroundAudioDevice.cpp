/*
 * Turns the calls on an audio output into one wanted state that a worker thread carries out.
 * Callers overwrite wanted_ under the mutex and wake the thread; run() works on the inner device
 * with the mutex released, then publishes applied_ and wakes whoever waits in waitUntilSettled().
 * Only the latest wish is kept, so one overtaken while the thread is busy is never carried out.
 */
#include "platform/audio/BackgroundAudioDevice.h"

#include "platform/Log.h"

#include <chrono>

TAVLO_LOGGING_CATEGORY(lcBackgroundAudio, "com.tavlo.BackgroundAudioDevice")

namespace tavlo {
namespace {

// How long close() waits for the thread: an output closes in milliseconds,
// an open that hangs is not waited for.
constexpr int kCloseWaitMs = 2000;

}  // namespace

// thread_ is declared last, so the mutex, the condition and the states exist before run() first
// touches them.
BackgroundAudioDevice::BackgroundAudioDevice(Maker make) : make_(std::move(make)), thread_([this] { run(); }) {}

BackgroundAudioDevice::~BackgroundAudioDevice()
{
    {
        std::lock_guard lock(mutex_);
        wanted_ = State::closed;
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

std::optional<QString> BackgroundAudioDevice::start()
{
    want(State::running);
    // Reports no error, since the open has not happened yet; run() logs a failure later.
    return std::nullopt;
}

void BackgroundAudioDevice::pause()
{
    want(State::paused);
}

void BackgroundAudioDevice::close()
{
    want(State::closed);
    if (!waitUntilSettled(kCloseWaitMs))
        qCWarning(lcBackgroundAudio) << "the audio output is still opening; it closes once the open returns";
}

bool BackgroundAudioDevice::waitUntilSettled(int milliseconds)
{
    std::unique_lock lock(mutex_);
    // Equal states alone prove nothing: a close asked for during the first open makes wanted_ and
    // applied_ both closed while the thread is still inside start(). busy_ tells the two apart.
    return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                             [this] { return !busy_ && applied_ == wanted_; });
}

void BackgroundAudioDevice::want(State state)
{
    {
        std::lock_guard lock(mutex_);
        wanted_ = state;
    }
    changed_.notify_all();
}

void BackgroundAudioDevice::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return wanted_ != applied_ || stopping_; });
        // Stopping ends the loop only once the states agree, so the destructor's close is carried
        // out before the thread exits.
        if (wanted_ == applied_)
            return;  // stopping, and nothing left to carry out
        const State target = wanted_;
        busy_ = true;
        lock.unlock();

        if (!device_ && target != State::closed) {
            device_ = make_ ? make_() : nullptr;
            if (!device_)
                device_ = std::make_unique<NullAudioDevice>();
            if (mixer_)
                device_->attach(*mixer_);
        }
        if (device_) {
            switch (target) {
            case State::running:
                if (const std::optional<QString> error = device_->start())
                    qCWarning(lcBackgroundAudio).noquote() << "The audio output did not open:" << *error;
                break;
            case State::paused:
                device_->pause();
                break;
            case State::closed:
                device_->close();
                break;
            }
        }

        lock.lock();
        // Records target, not wanted_, which may have changed while unlocked; the difference then
        // sends the loop round again. A failed start counts as applied too, so the thread does not
        // retry it endlessly.
        applied_ = target;
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace tavlo
