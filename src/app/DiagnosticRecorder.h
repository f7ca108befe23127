#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <utility>

namespace tavlo {

// Structured diagnostics events (time, category, code, string fields), called
// from every subsystem. Events go to a replaceable sink; with none installed
// they are dropped. The journal that writes them to disk installs its sink.
class DiagnosticRecorder {
public:
    // The string fields of an event, in the order the caller gave them (the
    // journal writes them so).
    class Fields {
    public:
        using Field = std::pair<QString, QString>;
        Fields() = default;
        Fields(std::initializer_list<Field> fields) : fields_(fields) {}

        // The first field with this key, or `fallback`.
        QString value(const QString& key, const QString& fallback = {}) const;
        bool contains(const QString& key) const;
        QStringList keys() const;
        qsizetype size() const { return fields_.size(); }
        bool isEmpty() const { return fields_.isEmpty(); }
        QList<Field>::const_iterator begin() const { return fields_.cbegin(); }
        QList<Field>::const_iterator end() const { return fields_.cend(); }

        friend bool operator==(const Fields&, const Fields&) = default;

    private:
        QList<Field> fields_;
    };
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
