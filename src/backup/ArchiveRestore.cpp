#include "backup/CustomTextMerge.h"
#include "backup/ExportArchiveService.h"
#include "backup/RestoreJournal.h"

#include "db/DatabaseError.h"
#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"
#include "db/RelaunchRequired.h"
#include "db/SessionStore.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "model/JsonFields.h"
#include "model/LearnProgress.h"
#include "platform/Files.h"
#include "platform/LocalizedFormat.h"
#include "platform/Log.h"
#include "sync/CloudSyncService.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <sqlite3.h>

TAVLO_DECLARE_LOGGING_CATEGORY(lcExportArchiveService)

namespace tavlo {

namespace {

const QString kRestoreDatabaseName = QStringLiteral("tavlo.db");
const QString kSafetyPrefix = QStringLiteral("tavlo.db.before-restore-");
const QString kIncomingPrefix = QStringLiteral("tavlo.db.incoming-");
const QString kLearnSafetyPrefix = QStringLiteral("learn_progress.before-restore-");
const QString kRestoreStagedSuffix = QStringLiteral(".restore-tmp");
// The live texts a restore replaces, until it is finished.
const QString kTextsAsidePrefix = QStringLiteral("CustomTexts.restore-aside-");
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
    return localized(
        QStringLiteral("db.error.replacedByRestore"),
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
                << QStringLiteral("Archive database is %1 bytes; its manifest declares %2")
                       .arg(size)
                       .arg(*manifest.databaseBytes);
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
    // The rest of the launch's own checks (the quick check ran above): a
    // history the next launch would set aside, or not run on, would leave
    // the user with none.
    if (const auto failure =
            DatabaseManager::columnTypeFailure([&connection](const DatabaseWriter::Body& body) { body(connection); })) {
        qCWarning(lcExportArchiveService).noquote()
            << "Archive database fails the launch's check:" << privatePayload(failure->reason);
        DiagnosticRecorder::record(DiagCategory::db, QStringLiteral("archive_damaged"),
                                   {{QStringLiteral("check"), failure->reason.left(300)}});
        throw ExportError::damagedArchive();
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

qsizetype ExportArchiveService::stageDatabase(const QString& source, const QString& staged) const
{
    try {
        fileOps_.removeTree(staged);
    } catch (const FileError&) {
    }
    try {
        fileOps_.copyFile(source, staged);
        quickCheck(staged);
        opensAsTheLaunchDoes(staged);
        return leaveOutSessionsPastLimits(staged);
    } catch (const ExportError&) {
        removeQuietly(staged);
        throw;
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

void ExportArchiveService::opensAsTheLaunchDoes(const QString& staged) const
{
    // An archive must launch before it is installed: a history whose record
    // of migrations does not match its tables restores "successfully", and
    // then every launch fails on it.
    std::optional<DatabaseManager::Failure> failure;
    {
        DatabasePool pool(staged, ConnectionConfiguration{}, 1);
        failure = DatabaseManager::openingFailure(pool, clock_);
    }
    if (!failure)
        return;
    qCWarning(lcExportArchiveService).noquote()
        << "Archive database would not open at launch:" << privatePayload(failure->reason);
    DiagnosticRecorder::record(DiagCategory::db, QStringLiteral("archive_wont_open"),
                               {{QStringLiteral("check"), failure->reason.left(300)}});
    throw incompatible(localized(QStringLiteral("backup.error.reason.historyWontOpen"),
                                 QStringLiteral("this version of Tavlo can't open the archive's history")));
}

qsizetype ExportArchiveService::leaveOutSessionsPastLimits(const QString& staged) const
{
    // The archive's history may come from any version and any computer: a
    // session with a value past a typist's limits stays out of this one, as
    // it would at a fetch. The package itself is left as it is.
    const SessionStore::LeftOutSessions leftOut =
        DatabasePool(staged, ConnectionConfiguration{}, 1).write([](Connection& c) {
            return SessionStore::leaveOutSessionsPastLimits(c);
        });
    if (leftOut.count > 0) {
        qCWarning(lcExportArchiveService).noquote()
            << QStringLiteral("Left out %1 archived session(s) with a value past its limit; the first: %2")
                   .arg(leftOut.count)
                   .arg(privatePayload(leftOut.firstReason));
    }
    return leftOut.count;
}

void ExportArchiveService::stageLearnFiles(const QString& package, const QString& dataFolder, const QString& stamp,
                                           RestoreJournal& journal, QStringList& notRestored) const
{
    // Every package file is copied beside its destination before anything
    // is replaced: a full disk or a refused file costs nothing of the live
    // progress. The install moves the live files into the safety folder,
    // then the staged ones to their names.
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
    if (!live.isEmpty()) {
        try {
            fileOps_.makeFolder(safety);
        } catch (const std::exception& error) {
            // Without a place for the live progress nothing of it is replaced.
            qCCritical(lcExportArchiveService).noquote()
                << "Learn progress could not be kept aside; it stays as it was:"
                << privatePayload(archiveErrorDescription(error));
            for (const QString& name : std::as_const(staged)) {
                notRestored.append(name);
                removeQuietly(dataFolder + QLatin1Char('/') + name + kRestoreStagedSuffix);
            }
            return;
        }
        journal.staged.append(safety);
    }
    for (const QString& name : live)
        journal.moves.append({dataFolder + QLatin1Char('/') + name, safety + QLatin1Char('/') + name});
    for (const QString& name : std::as_const(staged)) {
        const QString destination = dataFolder + QLatin1Char('/') + name;
        journal.moves.append({destination + kRestoreStagedSuffix, destination});
        journal.staged.append(destination + kRestoreStagedSuffix);
    }
}

void ExportArchiveService::completeRestore(const RestoreJournal& journal, const QString& dataFolder) const
{
    // Once the journal is gone nothing undoes the restore; what it replaced
    // goes after (a kill in between leaves it to the launch's sweep).
    try {
        fileOps_.removeTree(RestoreJournal::path(dataFolder));
    } catch (const FileError& error) {
        qCWarning(lcExportArchiveService).noquote()
            << "The restore's journal could not be removed:" << privatePayload(archiveErrorDescription(error));
    }
    for (const QString& path : journal.finished)
        removeQuietly(path);
}

QString ExportArchiveService::historyMarkerPath(const QString& dataFolder)
{
    return dataFolder + QLatin1Char('/') + QLatin1String(CloudSyncService::kStateFolderName) + QLatin1Char('/')
           + QLatin1String(CloudSyncService::kHistoryRestoredKey) + QStringLiteral(".state");
}

void ExportArchiveService::markHistoryRestored(const QString& dataFolder, const QString& stamp) const
{
    // The session sync's fetch position belongs to the history being
    // replaced; its next boot finds this and fetches the whole zone.
    const QString marker = historyMarkerPath(dataFolder);
    if (!RestoreJournal::staysInside(dataFolder, marker)) {
        throw FileError(FileError::Operation::write, QLatin1String(CloudSyncService::kStateFolderName),
                        QStringLiteral("leads outside the data folder"));
    }
    fileOps_.makeFolder(QFileInfo(marker).path());
    fileOps_.writeFile(marker, stamp.toUtf8());
}

void ExportArchiveService::setAsideJournal(const QString& dataFolder, const QString& refusal) const
{
    // Neither finished nor rolled back: kept for a person to read, and the
    // database layer still puts a moved-aside history back.
    const QString journal = RestoreJournal::path(dataFolder);
    const QString base = journal + QStringLiteral(".set-aside-") + timestamp();
    QString target = base;
    for (int n = 2; FileOps::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    try {
        fileOps_.move(journal, target);
        qCCritical(lcExportArchiveService).noquote()
            << QStringLiteral("An interrupted restore's journal was set aside as %1 (%2)")
                   .arg(QFileInfo(target).fileName(), refusal);
    } catch (const FileError& error) {
        qCCritical(lcExportArchiveService).noquote()
            << QStringLiteral("An interrupted restore's journal (%1) could not be set aside:").arg(refusal)
            << privatePayload(archiveErrorDescription(error));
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
    const qsizetype leftOut = stageDatabase(package + QLatin1Char('/') + kRestoreDatabaseName, staged);

    // From here on nothing may write the old data to the names the restored
    // data takes, before the next launch opens it.
    const auto pool = dbPoolProvider_ ? dbPoolProvider_() : nullptr;
    if (pool)
        pool->suspendWrites(relaunchReason());
    LearnProgress::suspendSaves();
    RelaunchRequired::shared().require();

    // Everything is staged before the first live file moves; the install is
    // renames only, written down first so that a kill is finished or rolled
    // back by the next launch.
    RestoreJournal journal;
    journal.stamp = stamp;
    journal.staged.append(staged);
    for (const char* suffix : kRestoreCompanions) {
        if (FileOps::exists(live + QLatin1String(suffix)))
            journal.moves.append({live + QLatin1String(suffix), safety + QLatin1String(suffix)});
    }
    journal.moves.append({staged, live});
    auto giveUp = [&] {
        journal.undo(fileOps_);
        if (pool)
            pool->resumeWrites();
        LearnProgress::resumeSaves();
        RelaunchRequired::shared().release();
    };
    bool textsMerged = true;
    QStringList textsNotRestored;
    try {
        stageLearnFiles(package, dataFolder, stamp, journal, outcome.notRestored);
        const QString texts = package + QStringLiteral("/CustomTexts");
        const QString library = dataFolder + QStringLiteral("/CustomTexts");
        // Nothing is staged or moved through a link out of the data folder.
        const bool libraryInside = RestoreJournal::staysInside(dataFolder, library + QStringLiteral("/index.json"));
        if (FileOps::exists(texts) && !libraryInside) {
            qCCritical(lcExportArchiveService).noquote()
                << "The custom-text library leads outside the data folder — texts not restored";
            textsMerged = false;
        } else if (FileOps::exists(texts)) {
            try {
                fileOps_.makeFolder(library);
            } catch (const FileError&) {
            }
            const QString aside = dataFolder + QLatin1Char('/') + kTextsAsidePrefix + stamp;
            const CustomTextMerge::StagedMerge merge =
                CustomTextMerge::stageCustomTexts(texts, library, aside, package, fileOps_, clock_, limits_);
            textsMerged = merge.outcome.merged;
            textsNotRestored = merge.outcome.notRestoredIds + merge.outcome.notRestoredFiles;
            journal.moves.append(merge.moves);
            journal.staged.append(merge.staged);
            if (merge.staged.contains(aside))
                journal.finished.append(aside);
        }
        // The session sync's marker is staged with the rest: a restore that
        // could not leave it would bring back a history whose fetch position
        // lies past what other computers sent since. A marker an earlier
        // restore left stays whatever this one does.
        const QString marker = historyMarkerPath(dataFolder);
        const bool markerNew = !FileOps::exists(marker);
        if (markerNew) {
            journal.staged.append(marker);
            if (!FileOps::exists(QFileInfo(marker).path()))
                journal.staged.append(QFileInfo(marker).path());
        }
        // The journal first: a kill before the marker is written leaves the
        // launch to write it.
        journal.write(fileOps_, dataFolder);
        if (markerNew)
            markHistoryRestored(dataFolder, stamp);
    } catch (const FileError& error) {
        giveUp();
        removeQuietly(RestoreJournal::path(dataFolder));
        qCCritical(lcExportArchiveService).noquote()
            << "Restore install failed — rolled back to original DB:" << privatePayload(archiveErrorDescription(error));
        throw incompatible(localized(QStringLiteral("backup.error.reason.installFailed"),
                                     QStringLiteral("failed to install restored database (your original data was "
                                                    "preserved)")));
    }
    if (!textsMerged)
        outcome.notRestored.append(QStringLiteral("CustomTexts"));
    outcome.notRestored.append(textsNotRestored);

    bool undone = true;
    try {
        RestoreJournal::install(fileOps_, journal.moves, &undone);
    } catch (const FileError& error) {
        if (undone) {
            giveUp();
            removeQuietly(RestoreJournal::path(dataFolder));
        } else {
            // Half undone: the next launch puts back the rest.
            journal.rollBack = true;
            try {
                journal.write(fileOps_, dataFolder);
            } catch (const FileError&) {
            }
        }
        qCCritical(lcExportArchiveService).noquote()
            << "Restore install failed — rolled back to original DB:" << privatePayload(archiveErrorDescription(error));
        throw incompatible(localized(QStringLiteral("backup.error.reason.installFailed"),
                                     QStringLiteral("failed to install restored database (your original data was "
                                                    "preserved)")));
    }
    completeRestore(journal, dataFolder);
    outcome.safetyCopy = QFileInfo(safety).fileName();

    try {
        Connection installed(live, Connection::Mode::readOnlyImmutable, ConnectionConfiguration{});
        const auto count = installed.fetchValue(QStringLiteral("SELECT COUNT(*) FROM sessions"));
        outcome.installedSessionCount = count ? count->toInteger() : 0;
        if (*outcome.installedSessionCount != manifest.sessionCount - leftOut) {
            qCCritical(lcExportArchiveService).noquote()
                << QStringLiteral("Restore sessionCount mismatch: manifest claims %1, installed DB has %2")
                       .arg(manifest.sessionCount)
                       .arg(*outcome.installedSessionCount);
        }
    } catch (const std::exception&) {
    }

    pruneSafetyCopies(dataFolder, 2);
    qCInfo(lcExportArchiveService).noquote() << QStringLiteral("Restored archive from %1. Old DB preserved as %2")
                                                    .arg(QFileInfo(package).fileName(), outcome.safetyCopy);
    return outcome;
}

void ExportArchiveService::cleanUpAtLaunch() const
{
    std::lock_guard lock(operationLock());
    const QString dataFolder = workingDirectory_();
    QString refusal;
    if (const auto journal = RestoreJournal::read(dataFolder, &refusal)) {
        bool finished = false;
        if (!journal->rollBack && journal->canFinish()) {
            try {
                // Killed before its marker was written (or by a version that
                // wrote it last): no restore is finished without it.
                if (!FileOps::exists(historyMarkerPath(dataFolder)))
                    markHistoryRestored(dataFolder, journal->stamp);
                journal->finish(fileOps_);
                finished = true;
            } catch (const FileError& error) {
                qCCritical(lcExportArchiveService).noquote()
                    << "An interrupted restore could not be finished; it is rolled back:"
                    << privatePayload(archiveErrorDescription(error));
            }
        }
        if (finished) {
            completeRestore(*journal, dataFolder);
            qCWarning(lcExportArchiveService).noquote() << "Finished a restore that was interrupted";
        } else {
            journal->undo(fileOps_);
            removeQuietly(RestoreJournal::path(dataFolder));
            qCWarning(lcExportArchiveService).noquote() << "Rolled back a restore that was interrupted";
        }
    } else if (!refusal.isEmpty()) {
        setAsideJournal(dataFolder, refusal);
    }

    // What a restore killed before its journal was written (or an older
    // version) left: staged copies, and the folders it was filling.
    auto sweep = [this](const QString& folder, bool dataLevel) {
        QStringList names;
        try {
            names = fileOps_.list(folder);
        } catch (const FileError&) {
            return;
        }
        for (const QString& name : std::as_const(names)) {
            const QString path = folder + QLatin1Char('/') + name;
            if (name.endsWith(kRestoreStagedSuffix)
                || (dataLevel && (name.startsWith(kIncomingPrefix) || name.startsWith(kTextsAsidePrefix)))) {
                removeQuietly(path);
            } else if (dataLevel && name.startsWith(kLearnSafetyPrefix)) {
                // Only an empty one: a kept safety copy has files.
                QDir().rmdir(path);
            }
        }
    };
    sweep(dataFolder, true);
    // Not through a link that leads out of the data folder.
    if (RestoreJournal::staysInside(dataFolder, dataFolder + QStringLiteral("/CustomTexts/index.json")))
        sweep(dataFolder + QStringLiteral("/CustomTexts"), false);
    removeRecordedStaging();
}

}  // namespace tavlo
