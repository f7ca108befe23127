#pragma once

// Every process a test starts goes with the test, however the test ends:
// - it runs in a process group of its own, stopped whole (its own children
//   too) when the test lets it go;
// - the kernel kills it when the test process dies, whatever kills that (a
//   crash, an abort, ctest's timeout): PR_SET_PDEATHSIG, set in the child;
// - at the test binary's exit, and on SIGTERM, SIGINT, SIGHUP or SIGABRT,
//   every group still running is killed.

#include <QProcess>
#include <sys/types.h>

namespace tavlo::test {

// Makes `process` start as the test's own: call before `start`. Its group
// is stopped by `stopChild` or, failing that, at the binary's exit.
void adoptChild(QProcess& process);
// Kills the process group of `process` and waits for the process to end.
void stopChild(QProcess& process);

// For a child made with fork(): call first thing in the child, with the
// test process's pid taken before the fork (async-signal-safe).
void becomeChild(pid_t testProcess);

// A child made with fork(), killed with its group and reaped when the guard
// goes (a failed assertion, an exception), unless `reaped` says the test
// already did.
class ForkedChild {
public:
    explicit ForkedChild(pid_t pid);
    ~ForkedChild();
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;
    pid_t pid() const { return pid_; }
    // Kills the group and reaps the child; its wait status.
    int stop();
    void reaped();

private:
    pid_t pid_;
};

}  // namespace tavlo::test
