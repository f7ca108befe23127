#include "backup/CustomTextMerge.h"
#include "backup/ExportArchiveService.h"

#include "db/DatabaseError.h"
#include "db/DatabaseManager.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "model/JsonFields.h"
#include "model/LearnProgress.h"
#include "platform/Files.h"
#include "platform/LocalizedFormat.h"
#include "platform/Log.h"

#include <QDir>
#include <sqlite3.h>
#include <QFileInfo>
#include <algorithm>
#include <limits>

TAVLO_DECLARE_LOGGING_CATEGORY(lcExportArchiveService)

namespace tavlo {

namespace {

const QString kRestoreDatabaseName = QStringLiteral("tavlo.db");
const QString kSafetyPrefix = QStringLiteral("tavlo.db.before-restore-");
const QString kIncomingPrefix = QStringLiteral("tavlo.db.incoming-");
const QString kLearnSafetyPrefix = QStringLiteral("learn_progress.before-restore-");
const QString kRestoreStagedSuffix = QStringLiteral(".restore-tmp");
const char* const kRestoreCompanions[] = {"", "-wal", "-shm"};

bool isRestoredLearnFile(const QString& name)
{
    return name.startsWith(QLatin1String("learn_progress")) && name.endsWith(QLatin1String(".json"));
}

ExportError incompatible(const QString& reason)
{
    return ExportError::incompatibleArchive(reason);
}

QString relaunchReason()
{
    return localized(QStringLiteral("db.error.replacedByRestore"),
                     QStringLiteral("The history database was replaced by a restore. Quit and reopen Tavlo to use it."));
}

// Learn-progress file names of a folder, hidden ones left out; with
// `regularOnly` the live folder's regular files, else every such entry of a
// package (the item check refuses and names what is no regular file).
QStringList learnFilesIn(FileOps& ops, const QString& folder, bool regularOnly)
{
    QStringList names;
    try {
        for (const QString& name : ops.list(folder)) {
            if (!isRestoredLearnFile(name))
                continue;
            const auto path = Files::childPath(folder, name);
            if (path && (!regularOnly || ops.entryInfo(*path).type == FileOps::EntryInfo::Type::regular))
                names.append(name);
        }
    } catch (const FileError&) {
    }
    return names;
}

qint64 restoreModificationKey(const QFileInfo& info)
{
    const QDateTime modified = info.lastModified();
    return modified.isValid() ? modified.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

}  // namespace

void ExportArchiveService::quickCheck(const QString& path)
{
    QString answer;
    try {
        Connection connection(path, Connection::Mode::readOnlyImmutable, ConnectionConfiguration{});
        answer = DatabaseManager::quickCheck(connection);
    } catch (const DatabaseError& error) {
        // A file that is no database, or a cut one, is as damaged as one
        // whose check fails; a lock or an I/O error is not the archive's.
        if (error.resultCode() != SQLITE_NOTADB && error.resultCode() != SQLITE_CORRUPT)
            throw;
        answer = error.description();
    }
    if (answer == QLatin1String("ok"))
        return;
    // The check's answer can be a hundred lines of page numbers: the user
    // reads one sentence, the log keeps the lines.
    qCWarning(lcExportArchiveService).noquote()
        << "Archive database failed its check:" << QFileInfo(path).fileName() << answer;
    DiagnosticRecorder::record(DiagCategory::db, QStringLiteral("archive_damaged"),
                               {{QStringLiteral("check"), answer.section(QLatin1Char('\n'), 0, 1).left(300)}});
    throw ExportError::damagedArchive();
}

void ExportArchiveService::pruneSafetyCopies(const QString& folder, int keep)
{
    DatabaseManager::pruneRestoreSafetyCopies(folder, keep);
    QFileInfoList folders;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot)) {
        if (info.fileName().startsWith(kLearnSafetyPrefix))
            folders.append(info);
    }
    if (folders.size() <= keep)
        return;
    std::stable_sort(folders.begin(), folders.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return restoreModificationKey(a) > restoreModificationKey(b);
    });
    for (qsizetype i = std::max(keep, 0); i < folders.size(); ++i) {
        try {
            FileOps::real().removeTree(folders[i].filePath());
        } catch (const FileError&) {
        }
    }
}

ExportArchiveService::Manifest ExportArchiveService::checkPackage(const QString& package) const
{
    Manifest manifest;
    try {
        const QString path = package + QStringLiteral("/manifest.json");
        validateArchiveItem(path, package, limits_.manifest);
        const auto bytes = Files::readCapped(path, limits_.manifest);
        if (!bytes)
            throw FileError(FileError::Operation::read, QStringLiteral("manifest.json"), QStringLiteral("unreadable"));
        manifest = Manifest::fromJson(*bytes);
    } catch (...) {
        throw incompatible(localized(QStringLiteral("backup.error.reason.missingManifest"),
                                     QStringLiteral("missing or unreadable manifest")));
    }
    if (manifest.format != QLatin1String(kFormat)) {
        throw incompatible(localizedFormat(QStringLiteral("backup.error.reason.unrecognisedFormat"),
                                           QStringLiteral("unrecognised format \"%@\""), {manifest.format}));
    }
    if (manifest.schemaVersion < 1 || manifest.schemaVersion > kSchemaVersion) {
        throw incompatible(localizedFormat(QStringLiteral("backup.error.reason.schemaOutOfRange"),
                                           QStringLiteral("schema version %lld is outside supported range (1...%lld)"),
                                           {manifest.schemaVersion, kSchemaVersion}));
    }
    const QString database = package + QLatin1Char('/') + kRestoreDatabaseName;
    if (!FileOps::exists(database))
        throw ExportError::missingDatabaseInArchive();
    validateArchiveItem(database, package, limits_.database);
    if (manifest.databaseBytes) {
        const qint64 size = fileOps_.entryInfo(database).size;
        if (size != *manifest.databaseBytes) {
            qCWarning(lcExportArchiveService).noquote()
                << QStringLiteral("Archive database is %1 bytes; its manifest declares %2").arg(size).arg(*manifest.databaseBytes);
            throw ExportError::damagedArchive();
        }
    }
    quickCheck(database);
    // An empty file is a valid empty database and passes the check, but it
    // is no history to replace the user's with.
    Connection connection(database, Connection::Mode::readOnlyImmutable, ConnectionConfiguration{});
    if (!connection.tableExists(QStringLiteral("sessions"))) {
        throw incompatible(localized(QStringLiteral("backup.error.reason.notHistoryDatabase"),
                                     QStringLiteral("the archive's database holds no session history")));
    }
    return manifest;
}

QString ExportArchiveService::freeRestoreStamp(const QString& dataFolder) const
{
    const QString base = timestamp();
    auto taken = [&dataFolder](const QString& stamp) {
        if (FileOps::exists(dataFolder + QLatin1Char('/') + kIncomingPrefix + stamp)
            || FileOps::exists(dataFolder + QLatin1Char('/') + kLearnSafetyPrefix + stamp))
            return true;
        for (const char* suffix : kRestoreCompanions) {
            if (FileOps::exists(dataFolder + QLatin1Char('/') + kSafetyPrefix + stamp + QLatin1String(suffix)))
                return true;
        }
        return false;
    };
    QString stamp = base;
    for (int n = 2; taken(stamp); ++n)
        stamp = base + QLatin1Char('-') + QString::number(n);
    return stamp;
}

void ExportArchiveService::stageDatabase(const QString& source, const QString& staged) const
{
    try {
        fileOps_.removeTree(staged);
    } catch (const FileError&) {
    }
    try {
        fileOps_.copyFile(source, staged);
        quickCheck(staged);
    } catch (const std::exception& error) {
        try {
            fileOps_.removeTree(staged);
        } catch (const FileError&) {
        }
        throw incompatible(localizedFormat(QStringLiteral("backup.error.reason.stageFailed"),
                                           QStringLiteral("failed to stage archive database: %@"),
                                           {archiveErrorDescription(error)}));
    }
}

void ExportArchiveService::installDatabase(const QString& live, const QString& safety, const QString& staged) const
{
    QList<std::pair<QString, QString>> moved;
    try {
        for (const char* suffix : kRestoreCompanions) {
            const QString from = live + QLatin1String(suffix);
            if (!FileOps::exists(from))
                continue;
            const QString to = safety + QLatin1String(suffix);
            fileOps_.move(from, to);
            moved.append({from, to});
        }
        fileOps_.move(staged, live);
    } catch (const std::exception& error) {
        for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
            try {
                fileOps_.move(it->second, it->first);
            } catch (const FileError&) {
            }
        }
        try {
            fileOps_.removeTree(staged);
        } catch (const FileError&) {
        }
        qCCritical(lcExportArchiveService).noquote()
            << "Restore install failed — rolled back to original DB:" << privatePayload(archiveErrorDescription(error));
        throw incompatible(localized(QStringLiteral("backup.error.reason.installFailed"),
                                     QStringLiteral("failed to install restored database (your original data was "
                                                    "preserved)")));
    }
}

QStringList ExportArchiveService::stageLearnFiles(const QString& package, const QString& dataFolder,
                                                 const QString& stamp, QStringList& notRestored) const
{
    // Every package file is copied beside its destination, and the live
    // files into the safety folder, before anything is replaced: a full disk
    // or a refused file costs nothing of the live progress, and what is left
    // after the database is installed is renames only.
    QStringList staged;
    for (const QString& name : learnFilesIn(fileOps_, package, false)) {
        const QString temporary = dataFolder + QLatin1Char('/') + name + kRestoreStagedSuffix;
        try {
            validateArchiveItem(package + QLatin1Char('/') + name, package, limits_.learnFile);
            try {
                fileOps_.removeTree(temporary);
            } catch (const FileError&) {
            }
            fileOps_.copyFile(package + QLatin1Char('/') + name, temporary);
            staged.append(name);
        } catch (const std::exception& error) {
            qCCritical(lcExportArchiveService).noquote()
                << QStringLiteral("Skipping archived %1: %2").arg(name, archiveErrorDescription(error));
            notRestored.append(name);
            removeQuietly(temporary);
        }
    }

    const QString safety = dataFolder + QLatin1Char('/') + kLearnSafetyPrefix + stamp;
    const QStringList live = learnFilesIn(fileOps_, dataFolder, true);
    if (live.isEmpty())
        return staged;
    try {
        fileOps_.makeFolder(safety);
        for (const QString& name : live)
            fileOps_.copyFile(dataFolder + QLatin1Char('/') + name, safety + QLatin1Char('/') + name);
    } catch (const std::exception& error) {
        // Without a copy of the live progress nothing of it is replaced.
        qCCritical(lcExportArchiveService).noquote()
            << "Learn progress could not be kept aside; it stays as it was:"
            << privatePayload(archiveErrorDescription(error));
        removeQuietly(safety);
        for (const QString& name : std::as_const(staged)) {
            notRestored.append(name);
            removeQuietly(dataFolder + QLatin1Char('/') + name + kRestoreStagedSuffix);
        }
        return {};
    }
    return staged;
}

void ExportArchiveService::installLearnFiles(const QString& dataFolder, const QStringList& staged,
                                             QStringList& notRestored) const
{
    // Each file is replaced by one rename: at any moment it is whole, old or
    // new.
    const QStringList live = learnFilesIn(fileOps_, dataFolder, true);
    for (const QString& name : staged) {
        const QString destination = dataFolder + QLatin1Char('/') + name;
        try {
            fileOps_.replace(destination + kRestoreStagedSuffix, destination);
        } catch (const std::exception& error) {
            qCCritical(lcExportArchiveService).noquote()
                << QStringLiteral("Skipping archived %1: %2").arg(name, archiveErrorDescription(error));
            notRestored.append(name);
            removeQuietly(destination + kRestoreStagedSuffix);
        }
    }
    for (const QString& name : live) {
        if (!staged.contains(name))
            removeQuietly(dataFolder + QLatin1Char('/') + name);
    }
}

void ExportArchiveService::removeQuietly(const QString& path) const
{
    try {
        fileOps_.removeTree(path);
    } catch (const FileError&) {
    }
}

ExportArchiveService::RestoreOutcome ExportArchiveService::restore(const QString& packagePath) const
{
    std::lock_guard lock(operationLock());
    const QString package = QFileInfo(packagePath).absoluteFilePath();
    const QString dataFolder = workingDirectory_();

    const Manifest manifest = checkPackage(package);

    RestoreOutcome outcome;
    const QString stamp = freeRestoreStamp(dataFolder);
    const QString live = dataFolder + QLatin1Char('/') + kRestoreDatabaseName;
    const QString safety = dataFolder + QLatin1Char('/') + kSafetyPrefix + stamp;
    const QString staged = dataFolder + QLatin1Char('/') + kIncomingPrefix + stamp;
    requireSpace(dataFolder, fileOps_.entryInfo(package + QLatin1Char('/') + kRestoreDatabaseName).size);
    stageDatabase(package + QLatin1Char('/') + kRestoreDatabaseName, staged);

    // From here on nothing may write the old data to the names the restored
    // data takes, before the next launch opens it.
    const auto pool = dbPoolProvider_ ? dbPoolProvider_() : nullptr;
    if (pool)
        pool->suspendWrites(relaunchReason());
    LearnProgress::suspendSaves();
    const QStringList learnFiles = stageLearnFiles(package, dataFolder, stamp, outcome.notRestored);
    try {
        installDatabase(live, safety, staged);
    } catch (...) {
        for (const QString& name : learnFiles)
            removeQuietly(dataFolder + QLatin1Char('/') + name + kRestoreStagedSuffix);
        removeQuietly(dataFolder + QLatin1Char('/') + kLearnSafetyPrefix + stamp);
        if (pool)
            pool->resumeWrites();
        LearnProgress::resumeSaves();
        throw;
    }
    outcome.safetyCopy = QFileInfo(safety).fileName();

    try {
        Connection installed(live, Connection::Mode::readOnlyImmutable, ConnectionConfiguration{});
        const auto count = installed.fetchValue(QStringLiteral("SELECT COUNT(*) FROM sessions"));
        outcome.installedSessionCount = count ? count->toInteger() : 0;
        if (*outcome.installedSessionCount != manifest.sessionCount) {
            qCCritical(lcExportArchiveService).noquote()
                << QStringLiteral("Restore sessionCount mismatch: manifest claims %1, installed DB has %2")
                       .arg(manifest.sessionCount)
                       .arg(*outcome.installedSessionCount);
        }
    } catch (const std::exception&) {
    }

    installLearnFiles(dataFolder, learnFiles, outcome.notRestored);

    const QString texts = package + QStringLiteral("/CustomTexts");
    if (FileOps::exists(texts)) {
        const QString library = dataFolder + QStringLiteral("/CustomTexts");
        try {
            fileOps_.makeFolder(library);
        } catch (const FileError&) {
        }
        const MergeOutcome merge = CustomTextMerge::mergeCustomTexts(texts, library, package, fileOps_, clock_, limits_);
        if (!merge.merged)
            outcome.notRestored.append(QStringLiteral("CustomTexts"));
        outcome.notRestored.append(merge.notRestoredIds);
        outcome.notRestored.append(merge.notRestoredFiles);
    }

    pruneSafetyCopies(dataFolder, 2);
    qCInfo(lcExportArchiveService).noquote()
        << QStringLiteral("Restored archive from %1. Old DB preserved as %2")
               .arg(QFileInfo(package).fileName(), outcome.safetyCopy);
    return outcome;
}

}  // namespace tavlo
