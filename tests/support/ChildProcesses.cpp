#include "support/ChildProcesses.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavlo::test {
namespace {

// The groups still running, read by the exit and signal handlers: a fixed
// table of atomics, since a handler may neither lock nor allocate.
constexpr int kMostGroups = 256;
std::atomic<pid_t> groups[kMostGroups];

void killGroups()
{
    for (std::atomic<pid_t>& group : groups) {
        const pid_t pgid = group.exchange(0);
        if (pgid > 0)
            ::kill(-pgid, SIGKILL);
    }
}

void onSignal(int signal)
{
    killGroups();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void installOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit(killGroups);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGABRT}) {
            struct sigaction action = {};
            ::sigaction(signal, nullptr, &action);
            // A handler someone installed stays theirs.
            if (action.sa_handler != SIG_DFL)
                continue;
            action.sa_handler = onSignal;
            ::sigemptyset(&action.sa_mask);
            action.sa_flags = 0;
            ::sigaction(signal, &action, nullptr);
        }
    });
}

void remember(pid_t pgid)
{
    installOnce();
    for (std::atomic<pid_t>& group : groups) {
        pid_t none = 0;
        if (group.compare_exchange_strong(none, pgid))
            return;
    }
}

void forget(pid_t pgid)
{
    for (std::atomic<pid_t>& group : groups) {
        pid_t expected = pgid;
        if (group.compare_exchange_strong(expected, 0))
            return;
    }
}

}  // namespace

void becomeChild(pid_t testProcess)
{
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The test process died before the line above: nobody would end this.
    if (::getppid() != testProcess)
        ::_exit(127);
}

void adoptChild(QProcess& process)
{
    installOnce();
    const pid_t self = ::getpid();
    process.setChildProcessModifier([self] { becomeChild(self); });
    QObject::connect(&process, &QProcess::started, &process, [&process] { remember(pid_t(process.processId())); });
}

void stopChild(QProcess& process)
{
    const auto pid = pid_t(process.processId());
    if (pid > 0) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        forget(pid);
    }
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(-1);
}

ForkedChild::ForkedChild(pid_t pid) : pid_(pid)
{
    if (pid_ <= 0)
        return;
    // Here too: the group exists before anything may kill it.
    ::setpgid(pid_, pid_);
    remember(pid_);
}

ForkedChild::~ForkedChild()
{
    if (pid_ > 0)
        stop();
}

int ForkedChild::stop()
{
    int status = 0;
    if (pid_ <= 0)
        return status;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    forget(pid_);
    pid_ = 0;
    return status;
}

void ForkedChild::reaped()
{
    forget(pid_);
    pid_ = 0;
}

}  // namespace tavlo::test
