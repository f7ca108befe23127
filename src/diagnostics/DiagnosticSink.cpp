#include "diagnostics/DiagnosticSink.h"

#include "diagnostics/DiagnosticRecorder.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <vector>

namespace tavlo {
namespace {

// The installed sink and how many calls of it are running, so replacing it
// can wait until none is.
struct Installed {
    DiagnosticRecorder::Sink sink;
    int running = 0;
};

struct SinkSlot {
    std::mutex mutex;
    std::condition_variable idle;
    std::shared_ptr<Installed> current;
};

SinkSlot& slot()
{
    static SinkSlot s;
    return s;
}

// Sinks this thread is inside of, so a sink that replaces itself does not
// wait for its own call.
thread_local std::vector<const Installed*> tInside;

}  // namespace

void detail::callDiagnosticSink(const DiagEvent& event)
{
    SinkSlot& s = slot();
    std::shared_ptr<Installed> installed;
    {
        std::lock_guard lock(s.mutex);
        if (!s.current || !s.current->sink)
            return;
        installed = s.current;
        ++installed->running;
    }
    tInside.push_back(installed.get());
    struct Done {
        SinkSlot& s;
        Installed& installed;
        ~Done()
        {
            tInside.pop_back();
            std::lock_guard lock(s.mutex);
            if (--installed.running == 0)
                s.idle.notify_all();
        }
    } done{s, *installed};
    installed->sink(event);
}

DiagnosticRecorder::Sink DiagnosticRecorder::setSink(Sink sink)
{
    SinkSlot& s = slot();
    std::unique_lock lock(s.mutex);
    std::shared_ptr<Installed> previous =
        std::exchange(s.current, std::make_shared<Installed>(Installed{std::move(sink)}));
    if (!previous)
        return {};
    // Whoever uninstalls a sink may destroy what it captured: no call of it
    // may still be running when this returns.
    const auto own = static_cast<int>(std::count(tInside.begin(), tInside.end(), previous.get()));
    s.idle.wait(lock, [&] { return previous->running <= own; });
    return std::move(previous->sink);
}

RecordingDiagnosticSink::RecordingDiagnosticSink()
{
    previous_ = DiagnosticRecorder::setSink([this](const DiagEvent& event) {
        std::lock_guard lock(mutex_);
        events_.append(event);
    });
}

RecordingDiagnosticSink::~RecordingDiagnosticSink()
{
    DiagnosticRecorder::setSink(std::move(previous_));
}

QList<DiagEvent> RecordingDiagnosticSink::events() const
{
    std::lock_guard lock(mutex_);
    return events_;
}

QList<DiagEvent> RecordingDiagnosticSink::events(const QString& category) const
{
    std::lock_guard lock(mutex_);
    QList<DiagEvent> out;
    for (const auto& e : events_)
        if (e.cat == category)
            out.append(e);
    return out;
}

void RecordingDiagnosticSink::clear()
{
    std::lock_guard lock(mutex_);
    events_.clear();
}

}  // namespace tavlo
