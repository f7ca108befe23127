#include "diagnostics/DiagnosticJournal.h"

#include "diagnostics/FileHandles.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cmath>

namespace tavlo {
namespace {

const QString kPrefix = QStringLiteral("events-");
const QString kSuffix = QStringLiteral(".jsonl");
// A day file is at most the cap, the line that crossed it and the cap line;
// anything much larger was not written by the journal.
constexpr qint64 kReadCap = 2 * DiagnosticJournal::kCapBytes;

QString fileName(const QString& dayKey)
{
    return kPrefix + dayKey + kSuffix;
}

}  // namespace

const QByteArray& DiagnosticJournal::capLine()
{
    static const QByteArray line = QByteArrayLiteral("{\"capped\":true}\n");
    return line;
}

DiagnosticJournal::DiagnosticJournal(std::function<QString()> folder, const Clock& clock)
    : folder_(std::move(folder)), clock_(clock)
{
}

DiagnosticJournal::~DiagnosticJournal()
{
    close();
}

QString DiagnosticJournal::dayKey(double t)
{
    const auto seconds = static_cast<qint64>(std::floor(t));
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString DiagnosticJournal::locateFolder() const
{
    const QString folder = folder_ ? folder_() : QString();
    if (!folder.isEmpty())
        AppPaths::ensureDir(folder);  // a failure shows when the file is opened
    return folder;
}

void DiagnosticJournal::close()
{
    diagnostics::closeToDisk(handle_);
}

void DiagnosticJournal::open(const QString& key)
{
    close();
    const QString folder = locateFolder();
    if (folder.isEmpty())
        return;
    const QString path = folder + QLatin1Char('/') + fileName(key);
    dayKey_ = key;
    // A missing file is made here, owner-only from the start. Made only if
    // it is still missing: another running copy (a tool recording on the
    // same data) may have made it a moment ago and be appending to it, and
    // replacing it would lose those lines.
    auto file = std::make_unique<QFile>(path);
    const auto append = QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered;
    const bool opened =
        file->open(append | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file->open(append);
    bytes_ = opened ? file->size() : 0;
    // A file that reached the cap in an earlier run has its cap line already.
    capped_ = bytes_ >= kCapBytes;
    if (opened)
        handle_ = std::move(file);
}

QList<DiagEvent> DiagnosticJournal::readBackToday()
{
    const QString key = dayKey(clock_.now());
    const QString folder = locateFolder();
    if (folder.isEmpty())
        return {};
    QList<DiagEvent> events;
    const Files::CappedRead read = Files::readCapped(folder + QLatin1Char('/') + fileName(key), kReadCap);
    if (read) {
        for (const QByteArray& line : read->split('\n')) {
            if (line.isEmpty())
                continue;
            if (auto event = DiagEvent::fromJson(line))
                events.append(std::move(*event));
        }
    }
    open(key);
    return events;
}

void DiagnosticJournal::write(const DiagEvent& event)
{
    const QString key = dayKey(event.t);
    if (key != dayKey_) {
        open(key);
        prune();
    }
    if (capped_ || !handle_)
        return;
    const QByteArray line = event.toJson() + '\n';
    if (handle_->write(line) != line.size())
        return;
    bytes_ += line.size();
    if (bytes_ >= kCapBytes) {
        capped_ = true;
        handle_->write(capLine());
    }
}

void DiagnosticJournal::prune()
{
    const QString folder = locateFolder();
    if (folder.isEmpty())
        return;
    // Calendar days, not 3 × 24 hours: a day of 23 or 25 hours still counts
    // as one.
    const QDate today =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(clock_.now() * 1000)), Qt::LocalTime).date();
    const QDate cutoff = today.addDays(-3);
    if (!cutoff.isValid())
        return;
    const QString cutoffKey = cutoff.toString(QStringLiteral("yyyy-MM-dd"));
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        if (!name.startsWith(kPrefix) || !name.endsWith(kSuffix))
            continue;
        const QString key = name.mid(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
        if (key < cutoffKey)
            QFile::remove(dir.filePath(name));
    }
}

}  // namespace tavlo
