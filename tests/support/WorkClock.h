#pragma once

// Waits for the world (another process, a thread the test does not hold, the
// window system) bounded by the work, not by a quiet machine's clock. A
// bound is stated as what the work takes on a quiet machine, generously; the
// wait measures time on a clock that runs slower the busier the machine is
// (the tasks ready to run over the cores), so a loaded machine gets the
// time it needs and a quiet one fails a stuck wait as soon as before.

#include <QElapsedTimer>
#include <chrono>
#include <functional>

namespace tavlo::test {

// How busy the machine is now: the tasks ready to run (the larger of the
// one-minute average and those running this instant) over the cores, never
// below 1.
double machineBusyness();

// Time as a quiet machine would have spent it: each stretch of wall time
// counts divided by how busy the machine was at its end. Look at it often
// (each look closes a stretch).
class WorkClock {
public:
    WorkClock() { restart(); }
    void restart();
    // Quiet-machine milliseconds since the start.
    qint64 elapsedMs();
    bool passed(std::chrono::milliseconds quietBound) { return elapsedMs() > quietBound.count(); }

private:
    QElapsedTimer wall_;
    qint64 lastWallMs_ = 0;
    double quietMs_ = 0;
};

// For a wait that cannot look in between (a condition variable, a
// QSignalSpy, QProcess::waitFor…): `quiet` stretched by how busy the machine
// is as it starts, in milliseconds.
int busyBoundMs(std::chrono::milliseconds quiet);

// Looks at `condition` every `stepMs`, handling the thread's events in
// between, until it holds (true) or `quietBound` has passed on a WorkClock.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds quietBound, int stepMs = 20);

}  // namespace tavlo::test
