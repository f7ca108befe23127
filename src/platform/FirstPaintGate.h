#pragma once

#include <functional>

// Jobs queued at the back of the shared pool (QueueOrder::back: nothing waits
// for them) held from the launch until the first paint of any window, so the
// first frame neither shares the cores with them nor carries their memory.
// A wait for background work opens the gate first (BackgroundTask::wait).
namespace tavlo::FirstPaintGate {

// A launch where nothing paints lets the jobs go after this long.
constexpr int kFallbackMilliseconds = 2000;

// Holds from now until a window paints or `fallbackMilliseconds` pass. On the
// GUI thread, once the application object exists.
void close(int fallbackMilliseconds = kFallbackMilliseconds);
bool isClosed();
// Hands the held jobs to the shared pool, in the order they came. Any thread.
void open();

// Keeps `job` (and leaves it empty) while the gate is closed. Any thread.
bool hold(std::function<void()>& job);

}  // namespace tavlo::FirstPaintGate
