#pragma once

#include "diagnostics/DiagnosticSnapshot.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QFile;
class QObject;

namespace tavlo {

class Clock;
class DiagnosticLogger;
class DiagnosticRecorder;

// The live log's window as the logger sees it. The UI layer implements it;
// GUI thread only.
class DiagnosticLogView {
public:
    virtual ~DiagnosticLogView() = default;
    // Appends text that ends in a line feed, one colour per line.
    virtual void appendToLogView(const QString& text) = 0;
    virtual QString logViewText() const = 0;
    virtual void bringToFront() = 0;
    // Closes the window; it reports the close like any other.
    virtual void closeLogView() = 0;
};

// Builds the window of one live log. The window calls
// `DiagnosticLogger::windowWillClose` when it closes, however it closes.
class DiagnosticLogWindowMaker {
public:
    virtual ~DiagnosticLogWindowMaker() = default;
    virtual DiagnosticLogView* makeLogWindow(DiagnosticLogger& logger, const QStringList& lines) = 0;
};

// Asks where to save the diagnostics report. GUI thread, modal.
class SaveLocationChooser {
public:
    virtual ~SaveLocationChooser() = default;
    // The chosen path, none when cancelled.
    virtual std::optional<QString> chooseSaveLocation(const QString& proposedName, const QString& message) = 0;
};

// The colour class of a log line; the window maps each to a colour.
enum class LogLineColor { plain, green, red, orange, grey, cyan };

// The live, anonymised diagnostic log. Off until `startLiveLog`; while on,
// `log` lines (from any thread) get the seconds since the start, go to the
// file "Tavlo-Diagnostic-Log.txt" in the data folder (rotated at 5 MiB to
// ".old.txt") and to the window. The window and the report's save dialog
// come from the UI layer through the two interfaces it installs.
// Lock order: the logger's lock, then the recorder's, never the reverse.
class DiagnosticLogger {
public:
    static constexpr qint64 kRotateBytes = 5'242'880;
    static const QString& todayMarker();
    static const QString& liveMarker();

    struct Dependencies {
        // The folder the log file lies in, asked at each start; empty when
        // there is none.
        std::function<QString()> folder;
        const Clock* clock = nullptr;            // the system clock when null
        DiagnosticRecorder* recorder = nullptr;  // the shared recorder when null
        // The header seeded at each start (DiagnosticSnapshot's when empty).
        std::function<QString()> systemHeader;
        // The report's snapshot (DiagnosticSnapshot::current when empty).
        std::function<DiagnosticSnapshot()> snapshot;
        // The mask: the user's own home and "/Users/" + login name.
        QString homePath;
        QString userName;
    };

    // Made on first use and never destroyed; the data folder, the user's
    // home and login name.
    static DiagnosticLogger& shared();

    explicit DiagnosticLogger(Dependencies dependencies);
    ~DiagnosticLogger();
    DiagnosticLogger(const DiagnosticLogger&) = delete;
    DiagnosticLogger& operator=(const DiagnosticLogger&) = delete;

    // UI layer, at start: where windows and the save dialog come from.
    void setWindowMaker(DiagnosticLogWindowMaker* maker) { windowMaker_ = maker; }
    void setSaveLocationChooser(SaveLocationChooser* chooser) { chooser_ = chooser; }

    // A hint readable from any thread without the lock; `log` decides under
    // it.
    bool isActive() const { return isActive_.load(std::memory_order_relaxed); }
    // Appends "[+s.mmms] " and the masked message while the live log runs;
    // any thread.
    void log(const QString& message);
    // Starts the live log (header, today's events between the two markers,
    // a new file, a new window), or brings the window forward when it runs.
    // GUI thread.
    void startLiveLog();
    // Every line since the last start, seeded ones first.
    QStringList logLines() const;
    QString mask(const QString& text) const;

    // The window's actions; GUI thread. Copy returns whether there was a
    // window to copy from.
    bool copyAllLog();
    void saveReport();
    void cancelWindow();
    void windowWillClose(DiagnosticLogView* view);

    // Asks for a place, writes the report there (UTF-8, atomically) and
    // returns its path; none when cancelled or the write failed. GUI thread.
    std::optional<QString> saveDiagnosticsReport(const QString& message = {}, bool revealInFinder = false);

    static LogLineColor logLineColor(const QString& line);

private:
    DiagnosticRecorder& recorder() const;
    void postToGui(std::function<void()> work);
    void showLogWindow();
    void appendToLogView(const QString& text, quint64 serial);
    // With `lock_` held:
    void openLogFile();
    void closeLogFile();
    void appendToLogFile(const QString& text);
    void rotateLogFile();

    Dependencies deps_;
    const Clock& clock_;
    std::atomic<bool> isActive_{false};
    mutable std::mutex lock_;
    double startTime_ = 0;
    QStringList logLines_;
    // Counts every line put into logLines_, so a line the window was built
    // with is not appended to it a second time.
    quint64 lineSerial_ = 0;
    std::unique_ptr<QFile> file_;
    QString filePath_;
    qint64 bytesWritten_ = 0;

    // GUI thread only.
    DiagnosticLogView* window_ = nullptr;
    quint64 shownSerial_ = 0;
    DiagnosticLogWindowMaker* windowMaker_ = nullptr;
    SaveLocationChooser* chooser_ = nullptr;
    // What is handed to the GUI thread runs in this object's turn there,
    // and goes with it.
    std::unique_ptr<QObject> guiContext_;
};

}  // namespace tavlo
