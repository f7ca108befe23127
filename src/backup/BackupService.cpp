/*
 * Keeps a rolling set of archive exports in a subfolder of a folder the user picks. Requests come
 * from the folder picker, a manual call or the app losing focus, and those that pass their checks
 * meet in run, which exports in a job and ends in finishRun. That step prunes old archives,
 * records the date or the error, and clears the working flag. The flag keeps runs from
 * overlapping, and the stored last date decides when a scheduled run is due. The folder path and
 * the date persist in settings, while the failure time and the pending rerun live only in memory.
 */
#include "backup/BackupService.h"

#include "backup/ExportArchiveService.h"
#include "backup/FileOps.h"
#include "db/DatabaseManager.h"
#include "platform/AppActivation.h"
#include "platform/FileDialogs.h"
#include "platform/LocalizedFormat.h"
#include "platform/Log.h"
#include "platform/Observable.h"
#include "settings/AppSettings.h"
#include "settings/SettingDeclarations.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

TAVLO_LOGGING_CATEGORY(lcBackupService, "com.tavlo.BackupService")

namespace tavlo {

namespace {

// Used both to name new archives and to recognise old ones. If it changes, archives written under
// the former prefix are no longer counted, pruned or offered as the latest.
const QString kBackupPrefix = QStringLiteral("Tavlo-backup-");
// Archives go into this subfolder, not the chosen folder itself, so listing and pruning never
// touch what else the user keeps there.
const QString kBackupSubfolder = QStringLiteral("Tavlo");

// The canonical form of a path, or its cleaned absolute form when it does
// not exist.
QString canonicalOrClean(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool isSameOrInside(const QString& candidate, const QString& folder)
{
    QString prefix = folder;
    // The trailing slash makes the match stop at a whole path component: with folder "/a/data",
    // "/a/data/x" is inside but "/a/database" is not. A root folder already ends in a slash and
    // must not get a second one.
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    return candidate == folder || candidate.startsWith(prefix);
}

bool isRollingBackupName(const QString& name)
{
    // The suffix is the text after the last dot, so "Tavlo-backup-1.tavloarchive" matches while
    // "Tavlo-backup-1.tavloarchive.tmp" does not. Files that fail this test are neither counted
    // nor deleted by prune.
    return name.startsWith(kBackupPrefix) && QFileInfo(name).suffix() == QLatin1String("tavloarchive");
}

qint64 backupModificationKey(const QFileInfo& info)
{
    const QDateTime modified = info.lastModified();
    // A file without a readable date gets the smallest key, so it sorts as the oldest and is the
    // first to go when pruning.
    return modified.isValid() ? modified.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// The rolling backups of a folder in listing order; throws FileError when
// it cannot be listed.
QFileInfoList rollingBackups(FileOps& ops, const QString& target)
{
    QFileInfoList backups;
    for (const QString& name : ops.list(target)) {
        if (isRollingBackupName(name))
            backups.append(QFileInfo(target + QLatin1Char('/') + name));
    }
    return backups;
}

const char* kindWord(BackupService::BackupKind kind)
{
    return kind == BackupService::BackupKind::manual ? "manual" : "scheduled";
}

}  // namespace

QString BackupService::BackupError::errorDescription() const
{
    return localized(QStringLiteral("backup.error.folderInsideAppContainer"),
                     QStringLiteral("Choose a folder outside the app's own data directory."));
}

BackupService& BackupService::shared()
{
    // Allocated once and never deleted, so the service lives until the process ends. The null
    // dialogs argument makes chooseFolder look up the installed dialogs at each call.
    static auto* service =
        new BackupService(Setting::standardStore(), Clock::system(), DatabaseManager::databaseFolder(),
                          ExportArchiveService::standard(), FileOps::real(), nullptr, AppActivation::application());
    return *service;
}

BackupService::BackupService(UserDefaults& defaults, const Clock& clock, const QString& dataFolder,
                             ExportArchiveService& exporter, FileOps& fileOps, FileDialogs* dialogs,
                             AppActivation& activation, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      clock_(clock),
      dataFolder_(dataFolder),
      exporter_(exporter),
      fileOps_(fileOps),
      dialogs_(dialogs)
{
    lastBackupDate_ = AppSettings::lastLocalBackupAt(defaults_, clock_);
    // The remembered folder is a plain path: it resolves when it is still a
    // folder; otherwise local backups are off for this launch and the key
    // stays for the next one.
    if (const auto stored = Setting::value(Setting::backupFolder, defaults_)) {
        const QString path = QString::fromUtf8(*stored);
        const QFileInfo info(path);
        if (!path.isEmpty() && info.isAbsolute() && info.isDir()) {
            backupFolder_ = path;
        } else {
            // Tells a path that exists but is not a folder (ENOTDIR) from one that is gone
            // (ENOENT). An empty stored value also ends up as ENOENT.
            const FileError error =
                FileError::fromErrno(FileError::Operation::read, path, info.exists() ? ENOTDIR : ENOENT);
            qCCritical(lcBackupService).noquote()
                << "Failed to resolve backup folder bookmark:" << privatePayload(error.errorDescription());
        }
    }
    connect(&activation, &AppActivation::didResignActive, this, &BackupService::onResignActive);
}

BackupService::~BackupService() = default;

QString BackupService::backupTargetFolder() const
{
    return backupFolder_ ? *backupFolder_ + QLatin1Char('/') + kBackupSubfolder : QString();
}

bool BackupService::isInsideDataFolder(const QString& path) const
{
    // Both sides go through the same canonical form, so a symlink that leads into the data folder
    // is caught too. For the second test, take data in "/u/Tavlo": picking "/u" is not inside it,
    // but its backup subfolder would be "/u/Tavlo" itself.
    const QString data = canonicalOrClean(dataFolder_);
    // The folder that holds the data folder would put the packages into it.
    return isSameOrInside(canonicalOrClean(path), data)
           || isSameOrInside(canonicalOrClean(path + QLatin1Char('/') + kBackupSubfolder), data);
}

void BackupService::selectBackupFolder(const QString& path)
{
    // Both checks come before anything is stored, so a throw leaves the previous folder in the
    // settings and in memory.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (isInsideDataFolder(absolute))
        throw BackupError(BackupError::folderInsideAppContainer);
    const QFileInfo info(absolute);
    if (!info.isDir())
        throw FileError::fromErrno(FileError::Operation::read, absolute, info.exists() ? ENOTDIR : ENOENT);
    Setting::set(Setting::backupFolder, absolute.toUtf8(), defaults_);
    setBackupFolder(absolute);
    qCInfo(lcBackupService).noquote() << QStringLiteral("Backup folder set: %1").arg(info.fileName());
    // Decided now: the run under way sets the date for the folder it writes
    // into, possibly before the check below, and the new folder would wait a
    // week for its first copy.
    if (isWorking_ && isDue() && runFolder_ != backupFolder_)
        dueAfterRun_ = true;
    // Queued, so the caller gets control back before a backup can start. With this as the context
    // object, the call is dropped if the service is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { backupIfDue(); }, Qt::QueuedConnection);
}

void BackupService::setBackupFolder(const std::optional<QString>& folder)
{
    setIfChanged(this, backupFolder_, folder, &BackupService::backupFolderChanged);
}

void BackupService::chooseFolder(Done done)
{
    FileDialogs* dialogs = dialogs_ ? dialogs_ : FileDialogs::installed();
    if (!dialogs) {
        if (done)
            done();
        return;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const FileDialogTexts texts{
        localized(QStringLiteral("onboarding.backup.panel.title"), QStringLiteral("Choose a backup folder")),
        localized(QStringLiteral("onboarding.backup.panel.message"),
                  QStringLiteral("Tavlo will save weekly snapshots of your history here.")),
        localized(QStringLiteral("onboarding.backup.panel.prompt"), QStringLiteral("Choose")),
    };
    // The dialog may answer after the service is gone. The guarded pointer then reads as null and
    // the choice is ignored, but done still runs, as it does on cancel and on failure.
    QPointer<BackupService> self(this);
    dialogs->chooseFolder(nullptr, texts, documents, [self, done](const std::optional<QString>& path) {
        if (self && path) {
            try {
                self->selectBackupFolder(*path);
            } catch (const std::exception& error) {
                QString description;
                if (const auto* backupError = dynamic_cast<const BackupError*>(&error))
                    description = backupError->errorDescription();
                else
                    description = archiveErrorDescription(error);
                self->setLastBackupError(localizedFormat(QStringLiteral("backup.error.bookmarkFailed"),
                                                         QStringLiteral("Couldn't remember the chosen folder: %@"),
                                                         {description}));
                qCCritical(lcBackupService).noquote() << "setBackupFolder failed:" << privatePayload(description);
            }
        }
        if (done)
            done();
    });
}

bool BackupService::isDue() const
{
    if (!backupFolder_)
        return false;
    // A folder with no recorded backup is due at once.
    if (!lastBackupDate_)
        return true;
    // A date in the future (the clock moved back) is not due.
    return clock_.now() - static_cast<double>(lastBackupDate_->toMSecsSinceEpoch()) / 1000.0 >= kBackupInterval;
}

void BackupService::backupIfDue(Done done)
{
    // done also runs when nothing is started, so it means the request is settled, not that an
    // archive was written.
    if (!isDue() || isWorking_) {
        if (done)
            done();
        return;
    }
    // isDue is true only with a folder set, so the optional holds a value here.
    run(*backupFolder_, BackupKind::scheduled, std::move(done));
}

void BackupService::backUpNow(Done done)
{
    if (!backupFolder_) {
        setLastBackupError(localized(QStringLiteral("backup.error.folderNotConfigured"),
                                     QStringLiteral("Backup folder is not configured")));
        if (done)
            done();
        return;
    }
    if (isWorking_) {
        if (done)
            done();
        return;
    }
    run(*backupFolder_, BackupKind::manual, std::move(done));
}

void BackupService::onResignActive()
{
    if (!isDue())
        return;
    // The pause after a failure applies only to this trigger; without it, each switch away from
    // the app would retry a failing folder. A newly selected folder goes straight to backupIfDue
    // and is tried regardless.
    if (lastScheduledFailureAt_ && clock_.now() - *lastScheduledFailureAt_ < kRetryAfterFailure)
        return;
    backupIfDue();
}

void BackupService::run(const QString& folder, BackupKind kind, Done done)
{
    // Callers must have checked that no run is active. The flag is set before the first step that
    // can fail, because finishRun is what clears it on every path.
    setIsWorking(true);
    runFolder_ = folder;
    const QString target = folder + QLatin1Char('/') + kBackupSubfolder;
    const QString destination =
        target + QLatin1Char('/') + kBackupPrefix + exporter_.timestamp() + QStringLiteral(".tavloarchive");
    try {
        // One level only: a chosen folder on a drive that is not mounted
        // must not be re-created on the mount point.
        fileOps_.makeFolder(target);
    } catch (const FileError& error) {
        // On this path done is called before run returns, not later from a job.
        finishRun(kind, error.errorDescription(), target, std::move(done));
        return;
    }
    ExportArchiveService* exporter = &exporter_;
    // The archive is written even when the service goes meanwhile; a quit
    // takes in a run that ends within its bound, so its date is kept.
    jobs_.start(
        QStringLiteral("backup"), {.runsToEnd = true},
        [exporter, destination]() -> std::optional<QString> {
            try {
                exporter->exportArchive(destination);
                return std::nullopt;
            } catch (const std::exception& error) {
                return archiveErrorDescription(error);
            } catch (...) {
                return QStringLiteral("unknown error");
            }
        },
        [this, kind, target, done = std::move(done)](std::optional<QString> error) mutable {
            finishRun(kind, error, target, std::move(done));
        });
}

void BackupService::finishRun(BackupKind kind, const std::optional<QString>& exportError, const QString& target,
                              Done done)
{
    std::optional<QString> error = exportError;
    // Pruning happens only after a successful export, so a failed run never costs an older
    // archive. If the folder can't be listed the whole run counts as failed and the date is not
    // moved.
    if (!error) {
        try {
            prune(target);
        } catch (const FileError& pruneError) {
            error = pruneError.errorDescription();
        }
    }
    if (error) {
        fail(kind, *error);
    } else {
        const QDateTime now = clock_.nowDate();
        setLastBackupDate(now);
        AppSettings::setLastLocalBackupAt(now, defaults_);
        setLastBackupError(std::nullopt);
        if (kind == BackupKind::scheduled)
            lastScheduledFailureAt_.reset();
        qCInfo(lcBackupService).noquote()
            << QStringLiteral("Rolling backup complete (%1)").arg(QLatin1String(kindWord(kind)));
    }
    // Taken and cleared before the flag drops, because a listener or done may start a new run that
    // sets runFolder_ again.
    const std::optional<QString> written = std::exchange(runFolder_, std::nullopt);
    setIsWorking(false);
    if (done)
        done();
    // Say folder B was picked while a due run wrote to A. That run has just set the date, so isDue
    // would now refuse B; this starts it directly. If the user went back to A meanwhile, the
    // folders match and nothing runs. The flag is cleared either way, and isWorking_ is checked
    // again because done may have begun a run.
    if (std::exchange(dueAfterRun_, false) && !isWorking_ && backupFolder_ && backupFolder_ != written)
        run(*backupFolder_, BackupKind::scheduled, {});
}

void BackupService::fail(BackupKind kind, const QString& description)
{
    setLastBackupError(description);
    qCCritical(lcBackupService).noquote() << "Rolling backup failed:" << privatePayload(description);
    // A failed manual run leaves this alone, so it does not hold back the scheduled ones.
    if (kind == BackupKind::scheduled)
        lastScheduledFailureAt_ = clock_.now();
}

void BackupService::prune(const QString& target)
{
    QFileInfoList backups = rollingBackups(fileOps_, target);
    if (backups.size() <= kKeptBackups)
        return;
    // Newest first. The sort is stable, so among equal dates the earlier in the listing is kept,
    // the same one latestBackupURL prefers.
    std::stable_sort(backups.begin(), backups.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return backupModificationKey(a) > backupModificationKey(b);
    });
    // The first kKeptBackups entries stay: if the limit were 3, five archives would lose indexes 3
    // and 4.
    for (qsizetype i = kKeptBackups; i < backups.size(); ++i) {
        try {
            fileOps_.removeTree(backups[i].filePath());
            qCDebug(lcBackupService).noquote() << QStringLiteral("Pruned old backup %1").arg(backups[i].fileName());
        } catch (const FileError& error) {
            // One archive that can't be removed does not stop the others or fail the run. It stays
            // in the listing, so the next prune tries it again.
            qCCritical(lcBackupService).noquote() << QStringLiteral("Failed to prune %1:").arg(backups[i].fileName())
                                                  << privatePayload(error.errorDescription());
        }
    }
}

void BackupService::latestBackupURL(std::function<void(std::optional<QString>)> callback)
{
    if (!backupFolder_) {
        // Without a folder the answer comes before this method returns; otherwise it comes when
        // the job is done.
        callback(std::nullopt);
        return;
    }
    FileOps* ops = &fileOps_;
    // Each ask gets its answer.
    jobs_.start(
        jobs_.uniqueSlot(QStringLiteral("latest backup")), {},
        [ops, target = backupTargetFolder()]() -> std::optional<QString> {
            QFileInfoList backups;
            try {
                backups = rollingBackups(*ops, target);
            } catch (const FileError&) {
                // A folder that can't be listed gives the same answer as one with no backups.
                return std::nullopt;
            }
            if (backups.isEmpty())
                return std::nullopt;
            // The newest; among equal dates the first in the listing.
            const QFileInfo* newest = &backups.first();
            for (const QFileInfo& info : backups) {
                if (backupModificationKey(info) > backupModificationKey(*newest))
                    newest = &info;
            }
            return newest->filePath();
        },
        std::move(callback));
}

void BackupService::setLastBackupDate(const std::optional<QDateTime>& date)
{
    setIfChanged(this, lastBackupDate_, date, &BackupService::lastBackupDateChanged);
}

void BackupService::setLastBackupError(const std::optional<QString>& error)
{
    setIfChanged(this, lastBackupError_, error, &BackupService::lastBackupErrorChanged);
}

void BackupService::setIsWorking(bool working)
{
    setIfChanged(this, isWorking_, working, &BackupService::isWorkingChanged);
}

}  // namespace tavlo
