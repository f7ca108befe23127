#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <mutex>

namespace tavlo {

// Structured diagnostics events (time, category, code, string fields), called
// from every subsystem. Events go to a replaceable sink; with none installed
// they are dropped. The journal that writes them to disk installs its sink.
class DiagnosticRecorder {
public:
    using Fields = QMap<QString, QString>;
    struct Event {
        double time = 0;  // wall seconds since 1970
        QString category;
        QString code;
        Fields fields;
    };
    using Sink = std::function<void(const Event&)>;

    static void record(const QString& category, const QString& code, const Fields& fields = {});
    // Returns the previous sink once no call of it is running any more (a
    // call from inside that sink on this thread excepted), so its owner may
    // go right after uninstalling it.
    static Sink setSink(Sink sink);
};

// Test sink: keeps every event in memory while installed.
class RecordingDiagnosticSink {
public:
    RecordingDiagnosticSink();
    ~RecordingDiagnosticSink();
    QList<DiagnosticRecorder::Event> events() const;
    QList<DiagnosticRecorder::Event> events(const QString& category) const;
    void clear();

private:
    mutable std::mutex mutex_;
    QList<DiagnosticRecorder::Event> events_;
    DiagnosticRecorder::Sink previous_;
};

}  // namespace tavlo
