/*
 * Hands events from any thread to one process-wide sink, guarded by a mutex, and provides a sink
 * that collects them in memory under a mutex of its own.
 */
#include "app/DiagnosticRecorder.h"

#include "platform/Clock.h"

namespace tavlo {
namespace {

std::mutex& sinkMutex()
{
    static std::mutex m;
    return m;
}

// Read or replace this only while holding sinkMutex().
DiagnosticRecorder::Sink& currentSink()
{
    static DiagnosticRecorder::Sink sink;
    return sink;
}

}  // namespace

void DiagnosticRecorder::record(const QString& category, const QString& code, const Fields& fields)
{
    Sink sink;
    {
        std::lock_guard lock(sinkMutex());
        sink = currentSink();
    }
    // Calling an empty std::function would throw, and the clock is read only when there is a sink.
    if (sink)
        sink(Event{Clock::system().now(), category, code, fields});
}

DiagnosticRecorder::Sink DiagnosticRecorder::setSink(Sink sink)
{
    std::lock_guard lock(sinkMutex());
    Sink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

RecordingDiagnosticSink::RecordingDiagnosticSink()
{
    // The previous sink is kept for the destructor but gets no events meanwhile.
    previous_ = DiagnosticRecorder::setSink([this](const DiagnosticRecorder::Event& event) {
        std::lock_guard lock(mutex_);
        events_.append(event);
    });
}

// Puts back the sink found at construction, so nested recorders must be destroyed in reverse
// order.
RecordingDiagnosticSink::~RecordingDiagnosticSink()
{
    DiagnosticRecorder::setSink(std::move(previous_));
}

QList<DiagnosticRecorder::Event> RecordingDiagnosticSink::events() const
{
    std::lock_guard lock(mutex_);
    return events_;
}

QList<DiagnosticRecorder::Event> RecordingDiagnosticSink::events(const QString& category) const
{
    std::lock_guard lock(mutex_);
    QList<DiagnosticRecorder::Event> out;
    for (const auto& e : events_)
        if (e.category == category)
            out.append(e);
    return out;
}

void RecordingDiagnosticSink::clear()
{
    std::lock_guard lock(mutex_);
    events_.clear();
}

}  // namespace tavlo
