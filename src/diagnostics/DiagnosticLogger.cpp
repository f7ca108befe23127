/*
 * Runs a live log that feeds a file, a list in memory and a window, and writes the diagnostics
 * report on request. Starting seeds the list and opens the file under lock_, then posts the
 * window's creation to the GUI thread; later lines follow the same route, each with a serial
 * number that shows whether the window already has it. The list, the file and changes of the
 * active flag are guarded by lock_, while the window pointer is left to the GUI thread.
 */
#include "diagnostics/DiagnosticLogger.h"

#include "diagnostics/DiagnosticRecorder.h"
#include "diagnostics/FileHandles.h"
#include "diagnostics/Redaction.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/RevealFile.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <pwd.h>
#include <unistd.h>

namespace tavlo {
namespace {

const QString kFileName = QStringLiteral("Tavlo-Diagnostic-Log.txt");
const QString kOldFileName = QStringLiteral("Tavlo-Diagnostic-Log.old.txt");

QString loginName()
{
    // The environment comes first, then the password database entry of the real user id. An empty
    // result makes mask() skip the login name.
    const QString user = qEnvironmentVariable("USER");
    if (!user.isEmpty())
        return user;
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

// An empty file at 0600, open for appending; none when either step fails.
std::unique_ptr<QFile> createEmptyFile(const QString& path)
{
    if (!Files::writeAtomically(path, {}))
        return nullptr;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto file = std::make_unique<QFile>(path);
    // Unbuffered, so each line is handed to the system at once and a crash of the process does not
    // lose lines already written.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return nullptr;
    return file;
}

}  // namespace

const QString& DiagnosticLogger::todayMarker()
{
    static const QString marker = QStringLiteral("---------- today so far (from recorder) ----------");
    return marker;
}

const QString& DiagnosticLogger::liveMarker()
{
    static const QString marker = QStringLiteral("---------- live ----------");
    return marker;
}

DiagnosticLogger& DiagnosticLogger::shared()
{
    static DiagnosticLogger* logger = [] {
        Dependencies d;
        d.folder = [] { return AppPaths::applicationSupportDir(); };
        d.homePath = QDir::homePath();
        d.userName = loginName();
        // Never destroyed: any thread may log until the process ends.
        return new DiagnosticLogger(std::move(d));
    }();
    return *logger;
}

// clock_ is chosen from deps_, because the parameter has been moved from by then. This relies on
// deps_ being declared before clock_ in the class.
DiagnosticLogger::DiagnosticLogger(Dependencies dependencies)
    : deps_(std::move(dependencies)),
      clock_(deps_.clock ? *deps_.clock : Clock::system()),
      guiContext_(std::make_unique<QObject>())
{
    // The shared logger may be made by the first thread that logs; what it
    // hands to the window still belongs to the GUI thread.
    if (QCoreApplication* app = QCoreApplication::instance(); app && guiContext_->thread() != app->thread())
        guiContext_->moveToThread(app->thread());
}

DiagnosticLogger::~DiagnosticLogger()
{
    // window_ is cleared before the close because closing calls windowWillClose, which would
    // otherwise find it still set. This must also come before lock_ is taken: windowWillClose
    // locks the same non-recursive mutex and would deadlock.
    if (window_)
        std::exchange(window_, nullptr)->closeLogView();
    std::lock_guard guard(lock_);
    closeLogFile();
}

DiagnosticRecorder& DiagnosticLogger::recorder() const
{
    return deps_.recorder ? *deps_.recorder : DiagnosticRecorder::shared();
}

void DiagnosticLogger::postToGui(std::function<void()> work)
{
    // Without an application object there is no event loop to post to; lines then reach just the
    // list and the file.
    if (!QCoreApplication::instance())
        return;
    // Dropped with the context when the logger goes first.
    QMetaObject::invokeMethod(guiContext_.get(), std::move(work), Qt::QueuedConnection);
}

QString DiagnosticLogger::mask(const QString& text) const
{
    QString out = diagnostics::maskOwnHome(text, deps_.homePath);
    // An empty name would turn the pattern into a bare "/Users/" and change "/Users/bob" into
    // "/Users/~userbob".
    if (!deps_.userName.isEmpty())
        out.replace(QStringLiteral("/Users/") + deps_.userName, QStringLiteral("/Users/~user"));
    return out;
}

void DiagnosticLogger::log(const QString& message)
{
    QString line;
    quint64 serial = 0;
    {
        std::lock_guard guard(lock_);
        // Decided under the lock, so a line cannot slip in after a stop has closed the file.
        if (!isActive_.load())
            return;
        // Masked before it is stored, so the list, the file and the window share the same text. A
        // start at 100.0 and a call at 101.5 give "[+1.500s] ".
        line = QString::asprintf("[+%.3fs] ", clock_.monotonic() - startTime_) + mask(message);
        logLines_.append(line);
        serial = ++lineSerial_;
        appendToLogFile(line + QLatin1Char('\n'));
    }
    // Queued even when the caller is on the GUI thread, so the window's code does not run inside
    // log().
    postToGui([this, line, serial] { appendToLogView(line + QLatin1Char('\n'), serial); });
}

void DiagnosticLogger::startLiveLog()
{
    {
        std::unique_lock guard(lock_);
        if (isActive_.load()) {
            guard.unlock();
            postToGui([this] {
                if (window_)
                    window_->bringToFront();
            });
            return;
        }
        // Other threads may see the flag at once, but their log() calls wait for the lock, so
        // their lines land after the seeded ones.
        isActive_.store(true);
        logLines_.clear();
        startTime_ = clock_.monotonic();
        closeLogFile();
        openLogFile();
        const QString header = deps_.systemHeader ? deps_.systemHeader() : DiagnosticSnapshot::makeSystemHeader();
        logLines_.append(header);
        appendToLogFile(header + QLatin1Char('\n'));
        // The journal's lock is taken inside ours, never the other way round.
        logLines_.append(todayMarker());
        // The markers and today's events go into the list for the window; of the seeded text, only
        // the header is written to the file.
        logLines_.append(recorder().todayLines());
        logLines_.append(liveMarker());
        // Added to, not restarted, so that leftovers of an earlier run stay behind: if that run
        // ended at 40 and 10 entries are seeded, the count is 50, and a line still queued with 40
        // is not shown in the new window.
        lineSerial_ += static_cast<quint64>(logLines_.size());
    }
    postToGui([this] { showLogWindow(); });
}

QStringList DiagnosticLogger::logLines() const
{
    std::lock_guard guard(lock_);
    return logLines_;
}

void DiagnosticLogger::showLogWindow()
{
    if (window_) {
        window_->bringToFront();
        return;
    }
    // With no maker installed the log still runs, without a window.
    if (!windowMaker_)
        return;
    QStringList lines;
    {
        std::lock_guard guard(lock_);
        lines = logLines_;
        shownSerial_ = lineSerial_;
    }
    window_ = windowMaker_->makeLogWindow(*this, lines);
}

void DiagnosticLogger::appendToLogView(const QString& text, quint64 serial)
{
    // Lines logged before the window was built are in it already.
    if (!window_ || serial <= shownSerial_)
        return;
    window_->appendToLogView(text);
}

void DiagnosticLogger::openLogFile()
{
    const QString folder = deps_.folder ? deps_.folder() : QString();
    if (folder.isEmpty())
        return;
    AppPaths::ensureDir(folder);
    const QString path = folder + QLatin1Char('/') + kFileName;
    file_ = createEmptyFile(path);
    filePath_ = file_ ? path : QString();
    bytesWritten_ = 0;
}

void DiagnosticLogger::closeLogFile()
{
    diagnostics::closeToDisk(file_);
}

void DiagnosticLogger::appendToLogFile(const QString& text)
{
    if (!file_)
        return;
    // The rotation limit counts UTF-8 bytes, not characters.
    const QByteArray bytes = text.toUtf8();
    if (file_->write(bytes) != bytes.size())
        return;  // dropped from the file, not counted; the next write tries again
    bytesWritten_ += bytes.size();
    // Tested after the write, so a file can pass the limit by part of its last line: 5,242,870
    // bytes plus a line of 20 makes 5,242,890, and then it rotates.
    if (bytesWritten_ >= kRotateBytes)
        rotateLogFile();
}

void DiagnosticLogger::rotateLogFile()
{
    if (filePath_.isEmpty())
        return;
    closeLogFile();
    const QString old = QFileInfo(filePath_).absolutePath() + QLatin1Char('/') + kOldFileName;
    // QFile::rename does not replace an existing file, so the previous old log has to go first.
    // One older file is kept at most.
    QFile::remove(old);
    QFile::rename(filePath_, old);
    // The new file starts without the header.
    file_ = createEmptyFile(filePath_);
    bytesWritten_ = 0;
}

bool DiagnosticLogger::copyAllLog()
{
    if (!window_)
        return false;
    auto* mime = new QMimeData;
    // Masked once more, since the text comes from the window and not from the list.
    mime->setText(mask(window_->logViewText()));
    // Clipboard managers: neither keep nor show it.
    mime->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    mime->setData(QStringLiteral("org.nspasteboard.TransientType"), QByteArrayLiteral("1"));
    mime->setData(QStringLiteral("org.nspasteboard.ConcealedType"), QByteArrayLiteral("1"));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // The clipboard takes ownership of mime, so it is not deleted here.
    clipboard->setMimeData(mime);
    return true;
}

void DiagnosticLogger::saveReport()
{
    saveDiagnosticsReport();
}

void DiagnosticLogger::cancelWindow()
{
    {
        std::lock_guard guard(lock_);
        // Stops new lines before the file is closed. The list is kept, so logLines() still answers
        // until the next start.
        isActive_.store(false);
        closeLogFile();
    }
    if (window_)
        std::exchange(window_, nullptr)->closeLogView();
}

void DiagnosticLogger::windowWillClose(DiagnosticLogView* view)
{
    {
        std::lock_guard guard(lock_);
        isActive_.store(false);
        closeLogFile();
    }
    // Already null when cancelWindow or the destructor began the close.
    if (window_ == view)
        window_ = nullptr;
}

std::optional<QString> DiagnosticLogger::saveDiagnosticsReport(const QString& message, bool revealInFinder)
{
    // Snapshot and events are collected before the dialog opens, so the report shows the moment of
    // the request, however long the user takes to choose. The live log need not be running.
    const DiagnosticSnapshot snapshot = deps_.snapshot ? deps_.snapshot() : DiagnosticSnapshot::current();
    const QList<DiagEvent> events = recorder().eventsForToday();
    const qint64 dropped = recorder().ringDropped();
    const QString report = DiagnosticSnapshot::reportText(snapshot, events, dropped);
    if (!chooser_)
        return std::nullopt;
    const QString today = clock_.nowDate().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    const std::optional<QString> path =
        chooser_->chooseSaveLocation(QStringLiteral("Tavlo-Diagnostics-") + today + QStringLiteral(".txt"), message);
    if (!path || path->isEmpty())
        return std::nullopt;
    if (!Files::writeAtomically(*path, report.toUtf8()))
        return std::nullopt;
    if (revealInFinder)
        RevealFile::reveal(*path);
    return path;
}

LogLineColor DiagnosticLogger::logLineColor(const QString& line)
{
    // The first match wins, so a line with both "success" and "error" is green. Upper-casing makes
    // the word tests ignore case.
    const QString upper = line.toUpper();
    if (upper.startsWith(QLatin1String("[PASS]")) || upper.contains(QLatin1String("SUCCESS"))
        || upper.contains(QChar(0x2705)))
        return LogLineColor::green;
    // "Done, errors=0" is not red through the ERROR test, but "failed, errors=0" is, through
    // FAILED.
    if (upper.contains(QChar(0x274C)) || upper.contains(QLatin1String("FAILED"))
        || upper.startsWith(QLatin1String("[FAIL"))
        || (upper.contains(QLatin1String("ERROR")) && !upper.contains(QLatin1String("ERRORS=0"))))
        return LogLineColor::red;
    if (upper.contains(QLatin1String("WARNING")) || upper.contains(QStringLiteral("\u26A0\uFE0F")))
        return LogLineColor::orange;
    if (upper.startsWith(QLatin1String("[SKIP")))
        return LogLineColor::grey;
    // Only the ruler test below ignores blanks at the ends; the prefix tests above see the line as
    // it is, so " [PASS]" with a leading space does not match there.
    qsizetype begin = 0;
    qsizetype end = line.size();
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && isBlank(line[begin]))
        ++begin;
    while (end > begin && isBlank(line[end - 1]))
        --end;
    const QStringView trimmed = QStringView(line).mid(begin, end - begin);
    // A ruler starts with at least five equals signs and holds nothing but those and spaces:
    // "===== =====" is cyan, "===== Title =====" stays plain.
    if (trimmed.startsWith(QLatin1String("=====")) && std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) {
            return c == QLatin1Char('=') || c == QLatin1Char(' ');
        }))
        return LogLineColor::cyan;
    return LogLineColor::plain;
}

}  // namespace tavlo
