#pragma once

#include "platform/audio/AudioDevice.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tavlo {

// An output made and opened on a thread of its own, so that no caller waits
// for it: starting the platform's audio can block for as long as the
// desktop's services take (SDL's start once hung on a D-Bus read), and the
// window must never wait for it. start() returns at once and sound begins
// when the output is ready. The thread brings the output to the state asked
// for last (running, paused or closed): a pause and then a close asked for
// while it opens come to one close. A device that cannot be made stands in
// as the null device, and an output that fails to open is logged (an output
// change tries again).
//
// The calls come under the mixer's control lock, as for any device. close()
// waits a little for the thread, so that normally no block renders once it
// returns, but never for an open that hangs.
class BackgroundAudioDevice final : public AudioDevice {
public:
    using Maker = std::function<std::unique_ptr<AudioDevice>()>;

    // `make` runs on the device's thread at the first start.
    explicit BackgroundAudioDevice(Maker make);
    // Closes the output and joins the thread (an open under way ends first).
    ~BackgroundAudioDevice() override;

    std::optional<QString> start() override;
    void pause() override;
    void close() override;

    // Waits up to `milliseconds` for the thread to have carried out every
    // call; true when it has. For tests and quitting.
    bool waitUntilSettled(int milliseconds);

private:
    enum class State { closed, paused, running };

    void run();
    void want(State state);

    Maker make_;
    std::mutex mutex_;
    std::condition_variable changed_;
    State wanted_ = State::closed;         // mutex_
    State applied_ = State::closed;        // mutex_
    bool busy_ = false;                    // mutex_: the thread is working on the device
    bool stopping_ = false;                // mutex_
    std::unique_ptr<AudioDevice> device_;  // the thread's alone
    std::thread thread_;
};

}  // namespace tavlo
