#pragma once

#include "diagnostics/DiagEvent.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QFile;

namespace tavlo {

class Clock;

// The day files of the diagnostics journal: "events-<yyyy-MM-dd>.jsonl",
// one JSON line per event, local days, each file capped at 8 MiB and kept
// for today and the three days before. Not thread-safe: the recorder runs
// every call on its journal queue. Every file error is swallowed.
class DiagnosticJournal {
public:
    static constexpr qint64 kCapBytes = 8'388'608;
    static const QByteArray& capLine();  // {"capped":true} and a line feed

    // `folder` is asked anew each time and created when asked for; an
    // empty answer means there is no folder and nothing is read or written.
    DiagnosticJournal(std::function<QString()> folder, const Clock& clock);
    ~DiagnosticJournal();
    DiagnosticJournal(const DiagnosticJournal&) = delete;
    DiagnosticJournal& operator=(const DiagnosticJournal&) = delete;

    // The day key of a wall time in the local zone.
    static QString dayKey(double t);

    // The events of today's file in file order, undecodable lines skipped;
    // then today's file is opened for writing.
    QList<DiagEvent> readBackToday();
    // Appends one event to its day's file, switching files (and pruning)
    // when the event's day differs from the open one.
    void write(const DiagEvent& event);
    // Deletes the day files older than three calendar days before today.
    void prune();

private:
    QString locateFolder() const;
    void open(const QString& dayKey);
    void close();

    std::function<QString()> folder_;
    const Clock& clock_;
    std::unique_ptr<QFile> handle_;
    QString dayKey_;
    qint64 bytes_ = 0;
    bool capped_ = false;
};

}  // namespace tavlo
