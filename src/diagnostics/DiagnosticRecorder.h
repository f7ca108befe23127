#pragma once

#include "diagnostics/DiagCategory.h"
#include "diagnostics/DiagEvent.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <mutex>

namespace tavlo {

class Clock;
class DiagnosticLogger;
class SerialQueue;

// The diagnostics journal: structured events (time, category, code, named
// text fields) from every subsystem. Recording redacts the field values,
// appends the event to an in-memory ring of the newest 5,000, queues its
// write to the day file (DiagnosticJournal, on the serial queue
// "com.tavlo.diagnostics.journal") and mirrors it into the live log while
// that runs. Every member may be called from any thread and none fails
// towards its caller.
class DiagnosticRecorder {
public:
    using Fields = DiagFields;
    using Sink = std::function<void(const DiagEvent&)>;
    static constexpr qsizetype kRingCapacity = 5000;

    struct Dependencies {
        // The journal folder, asked anew for every file operation; empty
        // when there is none.
        std::function<QString()> folder;
        const Clock* clock = nullptr;  // the system clock when null
        SerialQueue* queue = nullptr;  // the named journal queue when null
        // The bundle dictionary the launch event reads its version from.
        QVariantMap bundle;
        QString locale;    // the launch event's locale identifier ("en_US")
        QString homePath;  // the process's own home, for redaction
        // Where events are mirrored while it runs; the shared logger when
        // null. Asked only after the recorder's lock is released.
        DiagnosticLogger* logger = nullptr;
    };

    // The process's recorder, made on first use and never destroyed: the
    // journal in <application support>/Diagnostics, the system clock, the
    // app's bundle and locale, the user's home.
    static DiagnosticRecorder& shared();

    explicit DiagnosticRecorder(Dependencies dependencies);
    // Queued journal work that has not run yet does nothing once the
    // recorder is gone.
    ~DiagnosticRecorder();
    DiagnosticRecorder(const DiagnosticRecorder&) = delete;
    DiagnosticRecorder& operator=(const DiagnosticRecorder&) = delete;

    // Records on the shared recorder. A category given as text is recorded
    // as it stands.
    static void record(const QString& category, const QString& code, const Fields& fields = {});
    static void record(DiagCategory category, const QString& code, const Fields& fields = {});

    void recordEvent(const QString& category, const QString& code, const Fields& fields = {});
    // Once per recorder: reads today's journal back in front of the ring,
    // prunes old day files, then records app/launch (version, build, locale).
    void recordLaunch();
    // True on the first call for a key, then on every `every`-th call after
    // it; with `every` below 1 only on the first. Every call counts.
    bool shouldSample(const QString& key, qint64 every);
    // textgen/filtered when words of a practice text were dropped, and a
    // sampled textgen/chunk (one in six, counted under "textgen" with the
    // learn text source). Custom texts ("custom_…") never give their content.
    void recordTextGeneration(const QString& lang, const QString& layout, const QString& wordSet,
                              const QString& generated, const QString& kept, bool drill);
    // The sample a textgen/chunk event shows of a text: without U+200B, line
    // feeds as blanks, its first 120 characters and "…" when it was longer.
    static QString textSample(const QString& text);

    // The ring's events of the clock's local day, oldest first (equal times
    // in ring order).
    QList<DiagEvent> eventsForToday() const;
    QStringList todayLines() const;
    // "[HH:mm:ss] [cat]      code          name=value  name=value" in local
    // time: the category padded to 10, the code to 13.
    static QString formatLine(const DiagEvent& event);
    // Events dropped from the front of the ring since the recorder was made.
    qint64 ringDropped() const;
    QString redact(const QString& value) const;

    // The whole ring, oldest first.
    QList<DiagEvent> ring() const;

    // Test hook: a process-wide function that sees every event of every
    // recorder after redaction. Returns the previous sink once no call of
    // it is running any more (a call from inside that sink on this thread
    // excepted), so its owner may go right after uninstalling it.
    static Sink setSink(Sink sink);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// The text "<domain> <code>" that error fields carry (each error type offers
// its pair, the database's "SQLite" and its result code).
QString errorDomainAndCode(const QString& domain, qint64 code);
inline QString errorDomainAndCode(const std::pair<QString, qint64>& domainAndCode)
{
    return errorDomainAndCode(domainAndCode.first, domainAndCode.second);
}

// Test sink: keeps every event in memory while installed.
class RecordingDiagnosticSink {
public:
    RecordingDiagnosticSink();
    ~RecordingDiagnosticSink();
    QList<DiagEvent> events() const;
    QList<DiagEvent> events(const QString& category) const;
    void clear();

private:
    mutable std::mutex mutex_;
    QList<DiagEvent> events_;
    DiagnosticRecorder::Sink previous_;
};

}  // namespace tavlo
